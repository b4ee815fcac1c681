// The listening side of a loopback test server: a TCP socket on 127.0.0.1 at a free port, and a
// stop signal (a pipe) that the server's thread polls beside it so that stopping wakes it at
// once. Its interface uses no socket names, so a server's header can hold one next to the Win32
// headers.
//
// Threads: made and closed by the test's thread; the serving thread polls `listener` and
// `stopSignal`; `requestStop` from any thread.
#pragma once

#include <cstdint>

namespace testsupport {

class LoopbackServerSocket {
public:
    // Listens with the backlog; when no port can be had, listening() is false.
    explicit LoopbackServerSocket(int backlog);
    ~LoopbackServerSocket();
    LoopbackServerSocket(const LoopbackServerSocket&) = delete;
    LoopbackServerSocket& operator=(const LoopbackServerSocket&) = delete;

    bool listening() const { return m_port != 0; }
    std::uint16_t port() const { return m_port; }
    int listener() const { return m_listener; }
    // Readable once requestStop was called.
    int stopSignal() const { return m_stopPipe[0]; }
    void requestStop();
    // Closes the socket and the pipe: later connections are refused. Join the serving thread
    // first.
    void close();

private:
    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    std::uint16_t m_port = 0;
};

}  // namespace testsupport
