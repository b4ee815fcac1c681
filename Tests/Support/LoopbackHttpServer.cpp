#include "Support/LoopbackHttpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` is readable or the stop pipe speaks; false on stop or deadline.
bool readable(int fd, int stop, Clock::time_point deadline) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    return ::poll(entries, 2, remainingMs(deadline)) > 0 && entries[1].revents == 0 && entries[0].revents != 0;
}

std::size_t announcedLength(const std::string& header) {
    for (const char* key : {"Content-Length:", "Content-length:", "content-length:"}) {
        const std::size_t at = header.find(key);
        if (at != std::string::npos)
            return static_cast<std::size_t>(std::strtoul(header.c_str() + at + 15, nullptr, 10));
    }
    return 0;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<Reply> replies, int timeLimitMs) {
    if (!m_socket.listening()) return;
    m_thread = std::thread([this, replies = std::move(replies), timeLimitMs]() mutable {
        std::size_t at = 0;
        serve(
            [&](const std::string* request, Reply& reply) {
                if (!request) return at < replies.size();
                reply = replies[at++];
                return true;
            },
            timeLimitMs);
    });
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, int timeLimitMs) {
    if (!m_socket.listening()) return;
    m_thread = std::thread([this, handler = std::move(handler), timeLimitMs] {
        serve(
            [&](const std::string* request, Reply& reply) {
                if (request) reply = handler(*request);
                return true;
            },
            timeLimitMs);
    });
}

void LoopbackHttpServer::stop() {
    m_socket.requestStop();
    if (m_thread.joinable()) m_thread.join();
    m_socket.close();
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

std::vector<std::string> LoopbackHttpServer::requests() const {
    std::lock_guard guard(m_lock);
    return m_requests;
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, int milliseconds) const {
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                              [&] { return m_requests.size() >= count; });
}

LoopbackHttpServer::Reply LoopbackHttpServer::answer(const std::string& status, const std::string& headers,
                                                     const std::string& body) {
    return Reply{"HTTP/1.0 " + status + "\r\n" + headers + "\r\n" + body};
}

LoopbackHttpServer::Reply LoopbackHttpServer::withLength(const std::string& status, const std::string& body) {
    return answer(status, "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

void LoopbackHttpServer::serve(const std::function<bool(const std::string*, Reply&)>& next, int timeLimitMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    Reply probe;
    // next(nullptr, reply) only asks whether another reply is due.
    while (next(nullptr, probe)) {
        if (!readable(m_socket.listener(), m_socket.stopSignal(), deadline)) return;
        const int connection = ::accept4(m_socket.listener(), nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        // The request: up to its blank line, then the body it announces (bounded).
        std::string request;
        std::size_t end = std::string::npos;
        while ((end == std::string::npos || request.size() < end + 4 + announcedLength(request.substr(0, end))) &&
               request.size() < (1 << 20) && readable(connection, m_socket.stopSignal(), deadline)) {
            char buffer[4096];
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
            end = request.find("\r\n\r\n");
        }
        Reply reply;
        next(&request, reply);
        {
            std::lock_guard guard(m_lock);
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        if (reply.delayMs) {
            pollfd stop{m_socket.stopSignal(), POLLIN, 0};
            if (::poll(&stop, 1, reply.delayMs) > 0) {
                ::close(connection);
                return;
            }
        }
        const std::size_t piece = reply.piece ? reply.piece : reply.bytes.size();
        for (std::size_t at = 0; at < reply.bytes.size(); at += piece) {
            if (at && reply.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
            (void)::send(connection, reply.bytes.data() + at, std::min(piece, reply.bytes.size() - at), MSG_NOSIGNAL);
        }
        if (reply.hold) {
            char c;
            while (readable(connection, m_socket.stopSignal(), deadline) && ::recv(connection, &c, 1, 0) > 0) {}
        }
        ::close(connection);
    }
}

}  // namespace testsupport
