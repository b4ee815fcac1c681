/*
 * Opens a loopback TCP listener and a stop pipe, and shuts both through one close() that the
 * destructor shares.
 */
#include "Support/LoopbackServerSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <initializer_list>

namespace testsupport {

LoopbackServerSocket::LoopbackServerSocket(int backlog) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0, so the system picks a free port; getsockname then writes that port back
    // into address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, backlog) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        return;
    }
    // Set last, so a failure in any step above leaves it 0 and listening() false.
    m_port = ntohs(address.sin_port);
}

LoopbackServerSocket::~LoopbackServerSocket() { close(); }

void LoopbackServerSocket::requestStop() {
    if (m_stopPipe[1] >= 0) (void)::write(m_stopPipe[1], "s", 1);
}

void LoopbackServerSocket::close() {
    // Each descriptor becomes -1, so a second close() does nothing.
    for (int* fd : {&m_listener, &m_stopPipe[0], &m_stopPipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

}  // namespace testsupport
