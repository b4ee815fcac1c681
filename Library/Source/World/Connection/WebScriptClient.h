// WebScriptClient: the wire layer of the world web service. It turns each web request into an
// HTTP GET of "<server>/cgi-bin/<script>.cgi?<parameters>&checksum=<digest>" (one HTTP client
// per request), or a form POST of the request's data and parameters to "<server>/cgi-bin/<script>.cgi", sends the requests one at a time in the order they came, and hands the network
// events of each exchange back to its request. Downloads are saved into the data folder under
// a temporary name (see ResourceDownload).
//
// Nothing of a query is logged but the script and the parameter names; the values of
// "password", "oldPassword", "newPassword" and "sessionID" never appear in a log line.
//
// Threads: every operation runs on the thread that drives the world connection (the
// application thread, where the network events arrive as jobs). No locks.
#pragma once

#include "Network/FHttpConnection.h"
#include "Utilities/FBase.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "World/Records/WorldSettings.h"
#include "World/Requests/WorldRequest.h"

#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <vector>

class WebScriptClient : public FBase {
public:
    explicit WebScriptClient(WorldSettings settings = readWorldSettings());
    ~WebScriptClient();
    WebScriptClient(const WebScriptClient&) = delete;
    WebScriptClient& operator=(const WebScriptClient&) = delete;

    // Queues a request of kind 1 and sends it when nothing else is in flight. A request that
    // cannot be sent completes at once: status 2 without a network service or when the world is
    // not configured, 4 for a download whose path would leave the data folder.
    void submit(const FSharedPtr<WorldRequest>& request);

    // The network events of an exchange, by the id of its client. An event of a client that is
    // not the one in flight is ignored (false or a null handle). The three completions return
    // the completed request.
    bool onNetworkError(std::int32_t connection, std::int32_t code);
    FSharedPtr<WorldRequest> onDataReceived(std::int32_t connection, const std::string& body);
    FSharedPtr<WorldRequest> onFileReceived(std::int32_t connection);
    FSharedPtr<WorldRequest> onPostSent(std::int32_t connection);
    void onFinished(std::int32_t connection);

    void setServerBaseAddress(const FString& host) { m_settings.host = host; }
    // How long an exchange may wait for the server (milliseconds; 30 s unless set).
    void setTimeOut(std::int32_t milliseconds) { m_timeOut = milliseconds; }
    void setSessionId(const FString& session) { m_sessionId = session; }
    // The data folder downloads go into: a full path ending with a separator.
    void setDataFolder(const FString& folder) { m_dataFolder = folder; }

    const WorldSettings& settings() const { return m_settings; }
    std::size_t pendingCount() const { return m_pending.size(); }
    std::size_t finishedCount() const { return m_finished.size(); }

    // The path and query of a GET: "/cgi-bin/<script>.cgi" and the query.
    FString scriptPath(const WorldWebRequest& request) const;
    // "?k1=v1&k2=v2&checksum=<digest>", values encoded, keys as they are; empty without
    // parameters.
    FString buildQuery(const std::vector<WorldWebRequest::Parameter>& parameters) const;
    // The text part of a POST: "key=value" and CR LF per parameter, in order, keys and values as
    // they are; none when a key or value holds CR or LF (it would add lines of its own, such as
    // a second session id).
    static std::optional<FString> buildPostText(const std::vector<WorldWebRequest::Parameter>& parameters);
    // The parameters a request is sent with: the session id first when it asks for it.
    std::vector<WorldWebRequest::Parameter> parametersOf(const WorldWebRequest& request) const;

private:
    struct Entry {
        FSharedPtr<FHttpConnection> connection;
        FSharedPtr<WorldRequest> request;
    };

    void sendFront();
    // False (and the request completed) when the data cannot be read or a parameter holds a
    // line break.
    bool post(Entry& entry);
    // False (and the request completed) when the download may not be written.
    bool download(Entry& entry);
    void popAndSendNext();
    bool inFlight(std::int32_t connection) const;
    // Ends the front request without (or after) an exchange: a network code, or a status.
    void failFront(std::int32_t code);
    void refuseFront(std::int32_t status);

    WorldSettings m_settings;
    FString m_sessionId;
    FString m_dataFolder;
    std::int32_t m_timeOut = 30000;
    std::deque<Entry> m_pending;
    std::list<Entry> m_finished;
};

// A value as the web service reads it: digits and ASCII letters as they are, every other unit
// up to 255 as "%" and two upper-case hexadecimal digits of the unit (Latin-1), units above 255
// as the %XX of each of their UTF-8 bytes.
FString encodeWorldValue(const FString& text);
// A download's folder prefix in its address: as it is, but for what cannot stand in a request
// line's path (controls, blanks, "%", "?", "#" and every unit outside ASCII), encoded as
// encodeWorldValue encodes it.
FString encodeWorldPath(const FString& text);
// "k1=v1 k2=v2" for log lines, with the values of secret parameters as "***".
FString redactedParameters(const std::vector<WorldWebRequest::Parameter>& parameters);
