// A stand-in for the world web service on the loopback HTTP test server. It answers the web
// scripts a test sets up from fixture state ("<root><error>0</error>" and the script's own
// elements), serves downloads from a fixture tree, checks every request's checksum (with the
// test's salts) and session id, logs every request for assertions, and injects faults per script
// or download path. Its interface uses no engine names, and it computes its digests with the
// crypto library itself, independently of the engine.
#pragma once

#include "Support/LoopbackHttpServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class LoopbackWorldWebService {
public:
    // Salts as the checksum uses them (ASCII). Answers to a bad checksum or a wrong session id
    // carry these error numbers.
    static constexpr int k_badChecksum = 900;
    static constexpr int k_badSession = 901;

    struct Request {
        std::string script;  // "dim_items_getItem"; empty for downloads
        std::string path;  // the path without the query
        std::vector<std::pair<std::string, std::string>> parameters;  // decoded, in order, without the checksum
        std::string checksum;
        bool checksumValid = false;
        bool checksumLast = false;  // "checksum" was the last parameter
        std::string rawQuery;
        std::string method;  // "GET", "POST"
        std::string contentType;  // as announced; empty without
        std::string body;  // what follows the header
        std::string parameter(const std::string& key) const;
    };

    struct Fault {
        enum Kind {
            k_errorNumber,  // "error" holds `value`
            k_httpStatus,  // the status line holds `value` (404, 500)
            k_delay,  // the answer comes after `value` ms
            k_truncated,  // the body stops halfway; Content-Length announces all of it
            k_wrongLength,  // Content-Length announces `value` bytes
            k_malformedXml,  // the body is not XML
            k_missingElement,  // the element `element` is left out ("root" or "error" too)
            k_nonNumeric,  // the text of `element` becomes "x1"
            k_wrongBytes,  // a download's bytes are replaced by `element`
        };
        Fault(Kind k, int v = 0, std::string e = {}) : kind(k), value(v), element(std::move(e)) {}
        Kind kind;
        int value = 0;
        std::string element;
    };

    LoopbackWorldWebService(std::string leadSalt, std::string trailSalt, std::string sessionId);
    ~LoopbackWorldWebService();

    std::uint16_t port() const { return m_server.port(); }
    // Closes the port: later connections are refused.
    void stop() { m_server.stop(); }

    // The script's own answer elements.
    void setAnswer(const std::string& script, std::string elements);
    void setHandler(const std::string& script, std::function<std::string(const Request&)> handler);
    // A file under its remote path ("/data/avatars/x.png").
    void addFile(const std::string& path, std::string bytes);
    // A fault for every later request of a script (or remote path), until cleared.
    void injectFault(const std::string& scriptOrPath, Fault fault);
    void clearFaults();

    std::vector<Request> log() const;
    // Waits until `count` requests came since the start, logged (at most `milliseconds`): a POST
    // completes for its client once sent, before the service has read it.
    bool waitForRequests(std::size_t count, int milliseconds) const {
        return m_server.waitForRequests(count, milliseconds);
    }
    void clearLog();
    // The scripts of the logged requests, in order (downloads as their path).
    std::vector<std::string> scripts() const;

    // Digests as the peer computes them.
    static std::string checksumOf(const std::string& leadSalt, const std::vector<std::string>& asciiValues,
                                  const std::string& trailSalt);
    static std::string md5Hex(const std::string& bytes);
    // The request's values as the checksum sees them: one byte per character of the decoded
    // text, "-" for every character outside ASCII.
    static std::string checksumText(const std::string& decodedValue);

private:
    LoopbackHttpServer::Reply handle(const std::string& raw);
    LoopbackHttpServer::Reply answerScript(const Request& request, const std::optional<Fault>& fault);
    LoopbackHttpServer::Reply answerFile(const Request& request, const std::optional<Fault>& fault);

    std::string m_leadSalt, m_trailSalt, m_sessionId;
    mutable std::mutex m_lock;
    std::map<std::string, std::function<std::string(const Request&)>> m_handlers;
    std::map<std::string, std::string> m_files;
    std::map<std::string, Fault> m_faults;
    std::vector<Request> m_log;
    LoopbackHttpServer m_server;
};

}  // namespace testsupport
