// Reading and writing a whole block through a descriptor: the calls are repeated until every
// byte has moved, again after a signal interrupted one; false when the descriptor reaches its end
// or fails first. For pipes (read, write) and connected sockets (recv, send without the broken-
// pipe signal). Used by the platform layer and by the content builder's speaker and its client.
//
// Threads: any.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace posix {

// `step(at, count)` moves up to `count` bytes at `at` and answers how many (as read or write do).
template <class Byte, class Step>
bool transferWhole(Byte* data, std::size_t size, Step step) {
    while (size > 0) {
        const ssize_t n = step(data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool readAll(int fd, void* data, std::size_t size) {
    return transferWhole(static_cast<char*>(data), size, [fd](char* at, std::size_t n) { return ::read(fd, at, n); });
}

inline bool writeAll(int fd, const void* data, std::size_t size) {
    return transferWhole(static_cast<const char*>(data), size,
                         [fd](const char* at, std::size_t n) { return ::write(fd, at, n); });
}

inline bool receiveAll(int socket, void* data, std::size_t size) {
    return transferWhole(static_cast<char*>(data), size,
                         [socket](char* at, std::size_t n) { return ::recv(socket, at, n, 0); });
}

inline bool sendAll(int socket, const void* data, std::size_t size) {
    return transferWhole(static_cast<const char*>(data), size,
                         [socket](const char* at, std::size_t n) { return ::send(socket, at, n, MSG_NOSIGNAL); });
}

}  // namespace posix
