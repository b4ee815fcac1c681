/*
 * Wraps the C library's IPv4 socket calls and name lookup in plain integers and small structs,
 * turning caller flags and options into system constants on the way in. The functions share no
 * state: the descriptor is the link between them, from opening through bind or connect to transfer
 * and close. Addresses and ports pass through in network order without being swapped. Failed
 * socket calls copy errno into `error` at once and leave it alone on success, so the return value
 * has to be checked first.
 */
#include "Win32/WinSockPosix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace win32::posixsock {

namespace {

// Starts from MSG_NOSIGNAL so that sending to a closed peer gives EPIPE instead of a signal that
// would end the process. Bits outside the three known flags are dropped: 3 becomes MSG_NOSIGNAL,
// MSG_OOB and MSG_PEEK.
int osFlags(int flags) {
    int result = MSG_NOSIGNAL;
    if (flags & k_outOfBand) result |= MSG_OOB;
    if (flags & k_peek) result |= MSG_PEEK;
    if (flags & k_dontRoute) result |= MSG_DONTROUTE;
    return result;
}

bool optionName(Option option, int& level, int& name) {
    // Everything here lives at the socket level except NoDelay, which replaces the level with
    // TCP's own.
    level = SOL_SOCKET;
    switch (option) {
        case Option::ReuseAddress:
            name = SO_REUSEADDR;
            return true;
        case Option::KeepAlive:
            name = SO_KEEPALIVE;
            return true;
        case Option::Broadcast:
            name = SO_BROADCAST;
            return true;
        case Option::SendBuffer:
            name = SO_SNDBUF;
            return true;
        case Option::ReceiveBuffer:
            name = SO_RCVBUF;
            return true;
        case Option::Type:
            name = SO_TYPE;
            return true;
        case Option::PendingError:
            name = SO_ERROR;
            return true;
        case Option::NoDelay:
            level = IPPROTO_TCP;
            name = TCP_NODELAY;
            return true;
    }
    return false;
}

ResolveError resolveError(int code) {
    switch (code) {
        case 0:
            return ResolveError::None;
        case EAI_AGAIN:
            return ResolveError::TryAgain;
        case EAI_NONAME:
            return ResolveError::NotFound;
#ifdef EAI_NODATA
        case EAI_NODATA:
            return ResolveError::NoData;
#endif
        case EAI_SERVICE:
            return ResolveError::Service;
        case EAI_MEMORY:
            return ResolveError::Memory;
        case EAI_BADFLAGS:
            return ResolveError::BadFlags;
        // Codes without a counterpart, EAI_SYSTEM among them, end up here.
        default:
            return ResolveError::Failure;
    }
}

}  // namespace

int openSocket(int type, int protocol, int& error) {
    // Setting close-on-exec in the same call leaves no gap in which another thread could fork and
    // exec with the descriptor still inheritable.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) error = errno;
    return fd;
}

void closeSocket(int fd) { ::close(fd); }

bool shutdownSocket(int fd, int how, int& error) {
    // Anything other than 0 or 1 shuts both directions.
    const int osHow = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(fd, osHow) == 0) return true;
    error = errno;
    return false;
}

int connectIpv4(int fd, std::uint32_t address, std::uint16_t port, int& error) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // No htons here: port 80 must already arrive as the bytes 00 50.
    target.sin_port = port;
    target.sin_addr.s_addr = address;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return 0;
    error = errno;
    // A non-blocking connect leaves here with EINPROGRESS; the wait below is for interrupted
    // calls.
    if (error != EINTR) return -1;
    // An interrupted blocking connect goes on in the background: wait for its outcome.
    pollfd entry{fd, POLLOUT, 0};
    // Calling connect again would report an attempt already in progress, so the code waits for the
    // socket to become writable, which happens on success and on failure alike.
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {}
    // Writability does not tell which of the two it was. SO_ERROR does: 0 means connected, while a
    // refused attempt gives ECONNREFUSED.
    int pending = 0;
    socklen_t size = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) pending = errno;
    if (pending == 0) return 0;
    error = pending;
    return -1;
}

bool bindIpv4(int fd, std::uint32_t address, std::uint16_t port, int& error) {
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = port;
    name.sin_addr.s_addr = address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&name), sizeof name) == 0) return true;
    error = errno;
    return false;
}

bool listenSocket(int fd, int backlog, int& error) {
    if (::listen(fd, backlog) == 0) return true;
    error = errno;
    return false;
}

int acceptIpv4(int fd, std::uint32_t& address, std::uint16_t& port, int& error) {
    for (;;) {
        sockaddr_in peer{};
        // `size` goes in as the room available and comes out as the length written, so it is set
        // afresh for each attempt.
        socklen_t size = sizeof peer;
        const int accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (accepted >= 0) {
            address = peer.sin_addr.s_addr;
            port = peer.sin_port;
            return accepted;
        }
        if (errno == EINTR) continue;
        error = errno;
        return -1;
    }
}

bool socketName(int fd, bool peer, std::uint32_t& address, std::uint16_t& port, int& error) {
    sockaddr_in name{};
    socklen_t size = sizeof name;
    const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&name), &size)
                            : ::getsockname(fd, reinterpret_cast<sockaddr*>(&name), &size);
    if (result != 0) {
        error = errno;
        return false;
    }
    address = name.sin_addr.s_addr;
    port = name.sin_port;
    return true;
}

// `sent` is both the running total and the offset of the next byte. The loop body runs before the
// length is tested, so a zero-length call still reaches send, which matters for empty datagrams.
long sendBytes(int fd, const char* data, std::size_t length, int flags, bool whole, int& error) {
    std::size_t sent = 0;
    do {
        const ssize_t n = ::send(fd, data + sent, length - sent, osFlags(flags));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            // Bytes already queued outrank the failure: if 600 of 1000 went out before an error,
            // the result is 600 with `error` set, and -1 is kept for the case where nothing was
            // sent.
            if (sent == 0) return -1;
            break;
        }
        sent += static_cast<std::size_t>(n);
    } while (whole && sent < length);
    return static_cast<long>(sent);
}

long receiveBytes(int fd, char* data, std::size_t length, int flags, int& error) {
    for (;;) {
        // MSG_NOSIGNAL has a meaning for sending only, so it is taken out again for recv.
        const ssize_t n = ::recv(fd, data, length, osFlags(flags) & ~MSG_NOSIGNAL);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

bool setNonBlocking(int fd, bool nonBlocking, int& error) {
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0) {
        error = errno;
        return false;
    }
    return true;
}

bool bytesReadable(int fd, int& count, int& error) {
    if (::ioctl(fd, FIONREAD, &count) == 0) return true;
    error = errno;
    return false;
}

bool setOption(int fd, Option option, int value, int& error) {
    int level = 0, name = 0;
    // Type and PendingError have system names but can only be read, so setting them is refused
    // before the system is asked.
    if (!optionName(option, level, name) || option == Option::Type || option == Option::PendingError) {
        error = ENOPROTOOPT;
        return false;
    }
    if (::setsockopt(fd, level, name, &value, sizeof value) == 0) return true;
    error = errno;
    return false;
}

bool getOption(int fd, Option option, int& value, int& error) {
    int level = 0, name = 0;
    if (!optionName(option, level, name)) {
        error = ENOPROTOOPT;
        return false;
    }
    socklen_t size = sizeof value;
    if (::getsockopt(fd, level, name, &value, &size) != 0) {
        error = errno;
        return false;
    }
    return true;
}

int pollSockets(std::vector<PollEntry>& entries, int milliseconds, int& error) {
    std::vector<pollfd> fds(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // `fds` and `entries` share indexes, which is how results find their way back. poll skips
        // a negative descriptor, so an entry left at -1 reports nothing.
        fds[i].fd = entries[i].fd;
        fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0) |
                                           (entries[i].wantUrgent ? POLLPRI : 0));
    }
    using Clock = std::chrono::steady_clock;
    // A fixed deadline on the steady clock keeps repeated interruptions from stretching the wait.
    // With no limit it goes unused.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    int wait = milliseconds;
    int ready = 0;
    while ((ready = ::poll(fds.data(), fds.size(), wait)) < 0) {
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
        if (milliseconds >= 0) {
            // A 500 ms wait interrupted after 180 ms resumes with 320. Once the deadline has
            // passed the wait is 0, which still checks the sockets one last time.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // POLLERR and POLLHUP are reported without being requested, so `failed` and `hungUp` can
        // be set on an entry that wanted nothing.
        const short got = fds[i].revents;
        entries[i].readable = (got & POLLIN) != 0;
        entries[i].writable = (got & POLLOUT) != 0;
        entries[i].urgent = (got & POLLPRI) != 0;
        entries[i].failed = (got & POLLERR) != 0;
        entries[i].hungUp = (got & POLLHUP) != 0;
    }
    return ready;
}

ResolveError resolveIpv4(const char* node, const char* service, bool passive, bool numericHost, bool wantCanonical,
                         int type, int protocol, std::vector<ResolvedAddress>& out, std::string& canonicalName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = type;
    hints.ai_protocol = protocol;
    hints.ai_flags =
        (passive ? AI_PASSIVE : 0) | (numericHost ? AI_NUMERICHOST : 0) | (wantCanonical ? AI_CANONNAME : 0);
    addrinfo* list = nullptr;
    const int code = ::getaddrinfo(node, service, &hints, &list);
    // On failure there is no list to free, and `out` and `canonicalName` stay as they were.
    if (code != 0) return resolveError(code);
    for (const addrinfo* item = list; item; item = item->ai_next) {
        if (item->ai_family != AF_INET || !item->ai_addr) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(item->ai_addr);
        // Results are appended, and the closing test looks at the whole vector, so `out` should be
        // empty on entry.
        out.push_back({address->sin_addr.s_addr, address->sin_port, item->ai_socktype, item->ai_protocol});
    }
    // getaddrinfo puts the canonical name on the first entry alone. It has to be copied before the
    // list is freed.
    if (wantCanonical && list && list->ai_canonname) canonicalName = list->ai_canonname;
    ::freeaddrinfo(list);
    return out.empty() ? ResolveError::NoData : ResolveError::None;
}

bool parseDottedAddress(const char* text, std::uint32_t& address) {
    in_addr parsed{};
    if (!text || ::inet_aton(text, &parsed) == 0) return false;
    address = parsed.s_addr;
    return true;
}

}  // namespace win32::posixsock
