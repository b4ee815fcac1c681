// A real web server of the distribution (lighttpd, installed by scripts/setup) on a loopback port
// of its own, for the tests that talk to an HTTP/1.1 server as players' machines meet one: it
// keeps each connection open after its answer and sends a CGI script's answer chunked as the
// script writes it. Its configuration, files and scripts live in a temporary folder. It runs as
// an unprivileged user (started as root, it drops to "nobody" itself), listens on a socket the
// test made (so no other program can take the port first), and ends with the object or, should
// the test program die, with it: a watching shell ends it when the test's end of a pipe closes.
// A test may add configuration: the server then also stands as a reverse proxy before a server
// of the test's (mod_proxy), adding fields to the answers it passes on (mod_setenv).
//
// Threads: the test's thread.
#pragma once

#include "Support/LoopbackServerSocket.h"
#include "Support/TestEnvironment.h"

#include <cstdint>
#include <string>

namespace nettesting {

class LocalWebServer {
public:
    // `configuration`: lines added to the server's own (its proxy and header modules are loaded).
    explicit LocalWebServer(const std::string& configuration = std::string());
    ~LocalWebServer();
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    // Empty once the server answers; else what went wrong, with the server's log.
    const std::string& error() const { return m_error; }
    std::uint16_t port() const { return m_socket.port(); }

    // A file under the document root ("ready.txt"), served as it is.
    void addFile(const std::string& name, const std::string& bytes) const;
    // A CGI script "/cgi-bin/<name>": a shell script's text, run for each request with the query
    // in QUERY_STRING. What it writes after its header reaches the client chunked, one chunk per
    // write that the server finds waiting.
    void addScript(const std::string& name, const std::string& text) const;

    // The server's answer to `request` as it came, up to and including `until` (or what came in
    // ten seconds: a bound so that a broken server cannot hang the test; the callers check the
    // bytes, never the time they took).
    std::string fetch(const std::string& request, const std::string& until) const;
    // What the server wrote to its log.
    std::string log() const;

private:
    testsupport::TempDir m_root;
    testsupport::LoopbackServerSocket m_socket{16};
    int m_watcher = -1;
    std::string m_error;
};

}  // namespace nettesting
