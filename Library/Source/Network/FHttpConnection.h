// FHttpConnection: the HTTP client, one exchange at a time over its own buffered stream
// connection. A GET runs on the network module's thread (FNetworkService::postGet); a POST runs
// on the caller's thread and reads no response. Results arrive as events of the network-event
// listener, each naming the client by its id rather than its address (a client released at its
// last event frees the address for the next one): error (1000 connecting or sending failed, 1001
// closing failed, 1002 time-out or the peer closed early, 1003 a response this client refuses:
// a header or a trailer over k_headerCap, a Content-Length that is no decimal number (read as a
// number, "x" would pass as an empty body and "-5" as a negative one) or over the cap, a body
// over the cap, a transfer coding other than chunked; 1004 a chunked body whose framing is
// broken; 1005 a download whose body could not be stored: no file could be made, or a write or
// the last flush fell short; any other code is the HTTP status of a final response other than
// 200), request sent, body received (in memory or into a file), post sent, finished.
//
// A response is read as HTTP/1.1 servers and the proxies before them send it (see
// FHttpArrivals): complete as soon as its header and body are here, without waiting for the
// server to close. Header field names are matched without regard to case, as whole names at a
// line's start, and the blanks or tabs around a value are not part of it. The body is read up to
// its Content-Length, in chunks under "Transfer-Encoding: chunked", or, with neither, until the
// server closes. Every 1xx answer but 101 (100 Continue, 103 Early Hints, ...) is interim: the
// final one after it counts; 101 would switch the connection to another protocol, which this
// client never asks for, so it fails the exchange as any other status. Header bytes are decoded
// leniently. The caller must not touch a client while its exchange runs.
#pragma once

#include "Modules/Core/FApplicationService.h"
#include "Network/FSmartRawConnection.h"
#include "Utilities/FOutStreambuf.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class FHttpConnection : public FBase {
public:
    enum Error : std::int32_t {
        k_errorSend = 1000,
        k_errorClose = 1001,
        k_errorTimeOut = 1002,
        k_errorBadResponse = 1003,
        k_errorBadChunk = 1004,
        k_errorStore = 1005
    };
    // Largest body kept in memory and largest download.
    static constexpr std::int64_t k_memoryBodyCap = 16 * 1024 * 1024;
    static constexpr std::int64_t k_fileBodyCap = 268435455;
    // Largest header of an answer (each interim one alike) and largest trailer section, blank
    // line included: 64 KiB, Squid's default limit on an answer header it takes from a server
    // (reply_header_max_size), also the default of .NET's HTTP client. It is the largest of the
    // common defaults (nginx forwards an answer header of one 4 or 8 KiB buffer, Apache fields of
    // 8 KiB, HAProxy 16 KiB, Varnish 32 KiB), so whatever a server or proxy in its defaults sends
    // on, cookies and security fields included, is read whole.
    static constexpr std::int32_t k_headerCap = 64 * 1024;

    // `versionFlag` 0 asks for HTTP/1.0, 1 for HTTP/1.1, any other value for no version.
    // `connection` replaces the client's own stream connection (tests and the fuzzer).
    FHttpConnection(std::int32_t versionFlag, std::int32_t port,
                    std::unique_ptr<FSmartRawConnection> connection = nullptr);
    virtual ~FHttpConnection();

    virtual bool close();
    // Posts the GET exchange to the network module.
    virtual void startGet(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path);
    virtual void get(const FSharedPtr<FString>& url);
    // POSTs run here and now; true when the message was sent. A content type holding CR or LF
    // is refused (error 1000, nothing sent).
    virtual bool postForm(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path, const void* data,
                          std::int32_t length, const char* contentType, const FSharedPtr<FString>& text);
    virtual bool postForm(const FSharedPtr<FString>& url, const void* data, std::int32_t length,
                          const char* contentType, const FSharedPtr<FString>& text);
    virtual bool postData(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path, const void* data,
                          std::int32_t length, const char* contentType);
    virtual bool postData(const FSharedPtr<FString>& url, const void* data, std::int32_t length,
                          const char* contentType);
    // Reads a response within `budget` ms for its header; false after an error event.
    virtual bool receive(std::int32_t budget);
    virtual bool receive() { return receive(m_timeOut); }

    // The body of the next GET goes to the file `name` under the current folder (caller's thread).
    void downloadToFile(const FSharedPtr<FString>& url, const FString& name);
    // The same into a stream the caller opened; the file event names `name`. The client lets go
    // of the stream before that event.
    void downloadTo(const FSharedPtr<FString>& url, const FSharedPtr<FOutStreambuf>& output, const FString& name);
    void resetResponse();

    // The whole GET exchange (network thread): connect, send, receive, close, with its events.
    void runGet(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path);

    // True from startGet until runGet has returned.
    bool exchangeRunning() const { return m_running.load(); }

    // The holder of the handle the network service made the client in (null for other
    // clients). A GET exchange keeps a reference on it until it has returned, so a caller may
    // release its handle at any event, the last one included.
    FSharedPtrHolder* m_ownHolder = nullptr;

    std::int32_t id() const { return m_id; }
    std::int32_t port() const { return m_port; }
    std::int32_t status() const { return m_status; }
    // The Content-Length of the last response, -1 without one.
    std::int64_t contentLength() const { return m_contentLength; }
    const FString& reason() const { return *m_reason; }
    FSmartRawConnection& connection() { return *m_connection; }

    // The whole exchange's time in ms: the look-up, the connect and the answer come out of it.
    std::int32_t m_timeOut = 30000;

    // Events of this client go to `listener` instead of the engine's network-event listener;
    // null goes back to that one. Set it before the request; it must outlive the exchange.
    void setListener(FNetworkListener* listener) { m_listener = listener; }

private:
    // Hands a report to the client's own listener or else to the engine's network-event
    // listener, held while it runs.
    template <class Report>
    void tell(const Report& report) const;
    void reportError(std::int32_t code);
    // What is left of the time-out of an exchange that began at `start` (the network clock).
    std::int32_t timeLeft(std::uint32_t start) const;
    // Connects to host:port; false (error 1000 raised) when that fails.
    void exchange(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path);
    bool connectTo(const FSharedPtr<FString>& host, std::uint32_t start);
    bool sendPost(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path, const std::string& body,
                  const char* contentType);
    // Reads the status line; false (error event) unless the status is 200 or an interim one.
    bool parseStatusLine(const std::string& header);
    bool refuse();
    bool timeOut();
    // A chunked body whose framing is broken: error 1004 and a log line saying `what`.
    bool damaged(const char* what);
    void deliver(const char* bytes, std::size_t count);

    bool m_open = false;
    std::unique_ptr<FSmartRawConnection> m_connection;
    std::int32_t m_port;
    std::int32_t m_versionFlag;
    std::int32_t m_status = 200;
    FSharedPtr<FString> m_reason;
    bool m_fileMode = false;
    bool m_storeFailed = false;  // a byte of this download did not reach its stream
    FString m_fileName;
    std::int64_t m_contentLength = 0;
    std::int64_t m_bodyReceived = 0;
    std::shared_ptr<std::string> m_body;
    FSharedPtr<FOutStreambuf> m_output;
    std::int32_t m_id;
    std::atomic<bool> m_running{false};
    FNetworkListener* m_listener = nullptr;
};

// "http://" is dropped; the host is the text before the first "/", the path the rest with its
// "/" (empty without one). A ":port" stays part of the host.
void parseUrl(const FString& url, FString& host, FString& path);
// "GET <path><version>\r\nHost: <host>[:<port> when not 80]\r\n\r\n" in ASCII.
std::string httpGetRequest(const FString& host, const FString& path, std::int32_t port, std::int32_t versionFlag);
// The status code and reason of a response header (atoi semantics; the reason runs to the line
// end, CR included, or is "No error description given by server.").
void httpStatusLine(const std::string& header, std::int32_t& status, std::string& reason);
// The value of the field "Content-Length" (found as httpHeaderField finds it): none when absent;
// -1 when it is not a decimal number.
std::optional<std::int64_t> httpContentLength(const std::string& header);
// Whether a status is that of an interim answer: 1xx, but 101.
bool httpInterimStatus(std::int32_t status);
// The value of the header field `name` (its whole name compared without case, at a line's start
// after the status line), without the blanks and tabs around it; none when absent. The first
// such field counts.
std::optional<std::string> httpHeaderField(const std::string& header, std::string_view name);
// Whether two ASCII texts are equal without regard to case.
bool httpEqualsNoCase(std::string_view a, std::string_view b);

// Id of the client or connection an event names.
std::int32_t nextNetworkConnectionId();
