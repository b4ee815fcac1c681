#include "Support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

bool waitReadable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    int result = 0;
    while ((result = ::poll(&entry, 1, milliseconds)) < 0 && errno == EINTR) {}
    return result > 0;
}

}  // namespace

LoopbackListener::LoopbackListener(std::uint16_t port, int backlog) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        m_error = std::strerror(errno);
        return;
    }
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, backlog) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        m_error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    closeConnection();
    if (m_listener >= 0) ::close(m_listener);
}

bool LoopbackListener::accept(int milliseconds) {
    closeConnection();
    if (m_listener < 0 || !waitReadable(m_listener, milliseconds)) return false;
    m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_connection >= 0;
}

std::string LoopbackListener::readUntilClosed(int milliseconds, std::size_t limit) {
    std::string bytes;
    char buffer[4096];
    while (m_connection >= 0 && bytes.size() < limit && waitReadable(m_connection, milliseconds)) {
        const ssize_t n = ::recv(m_connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

bool LoopbackListener::send(std::string_view bytes) {
    while (m_connection >= 0 && !bytes.empty()) {
        const ssize_t n = ::send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return m_connection >= 0;
}

void LoopbackListener::closeConnection() {
    if (m_connection >= 0) ::close(m_connection);
    m_connection = -1;
}

std::uint16_t LoopbackListener::unusedPort() {
    LoopbackListener probe;
    return probe.port();
}

}  // namespace testsupport
