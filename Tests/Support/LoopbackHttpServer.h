// A loopback HTTP/1.0 server for network tests: listens on 127.0.0.1 only, takes one request at a
// time on its own thread, records it (header and any body its Content-Length announces) and
// answers with the next scripted reply, then closes the connection. It is bounded: it stops
// after the scripted replies or `maxRequests`, and never waits longer than `timeLimitMs` in all.
// Its interface uses no socket names, so a test can use it next to the Win32 headers.
#pragma once

#include "Support/LoopbackServerSocket.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackHttpServer {
public:
    struct Reply {
        std::string bytes;  // sent as they are, in pieces of `piece` bytes (0: at once)
        std::size_t piece = 0;
        int pauseMs = 0;  // between pieces
        bool hold = false;  // after sending, keep the connection open until the client closes it
        int delayMs = 0;  // before sending
    };
    // Makes the reply to one request (the bytes the client sent).
    using Handler = std::function<Reply(const std::string& request)>;

    explicit LoopbackHttpServer(std::vector<Reply> replies, int timeLimitMs = 20000);
    // A server that answers every request through `handler` until it is stopped or destroyed.
    explicit LoopbackHttpServer(Handler handler, int timeLimitMs = 60000);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return m_socket.port(); }
    // Stops serving and closes the port: later connections are refused.
    void stop();
    // The requests received so far, each as the bytes the client sent.
    std::vector<std::string> requests() const;
    // Waits until `count` requests came (at most `milliseconds`).
    bool waitForRequests(std::size_t count, int milliseconds) const;

    // A complete reply: status line, the headers given, a blank line and the body.
    static Reply answer(const std::string& status, const std::string& headers, const std::string& body);
    // The same with "Content-Length" of the body.
    static Reply withLength(const std::string& status, const std::string& body);

private:
    void serve(const std::function<bool(const std::string*, Reply&)>& next, int timeLimitMs);

    LoopbackServerSocket m_socket{8};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

}  // namespace testsupport
