// The WinSock subset over the C library's sockets (reached through WinSockPosix.h). Each SOCKET
// names an entry of one table that holds the descriptor and what WinSock remembers about it.

#include "Win32/WinSock.h"

#include "Win32/WinSockPosix.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace posix = win32::posixsock;

struct SocketState {
    int fd = -1;
    bool nonBlocking = false;
    bool connecting = false;  // a non-blocking connect is under way
    int connectError = 0;  // errno of a connect that failed while under way, until read
};

struct Sockets {
    std::mutex lock;
    int startups = 0;
    SOCKET nextId = 0x100;
    std::map<SOCKET, SocketState> table;
};

Sockets& sockets() {
    static Sockets* s = new Sockets;
    return *s;
}

int fromErrno(int error) {
    switch (error) {
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAENOTSOCK;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        case EAGAIN:
        case EINPROGRESS:
            return WSAEWOULDBLOCK;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            return WSAEINVAL;
    }
}

int fromResolveError(posix::ResolveError error) {
    switch (error) {
        case posix::ResolveError::None:
            return 0;
        case posix::ResolveError::NotFound:
            return WSAHOST_NOT_FOUND;
        case posix::ResolveError::TryAgain:
            return WSATRY_AGAIN;
        case posix::ResolveError::NoData:
            return WSANO_DATA;
        case posix::ResolveError::Service:
            return WSATYPE_NOT_FOUND;
        case posix::ResolveError::Memory:
            return WSA_NOT_ENOUGH_MEMORY;
        case posix::ResolveError::BadFlags:
            return WSAEINVAL;
        case posix::ResolveError::Failure:
            break;
    }
    return WSANO_RECOVERY;
}

template <typename T>
T fail(int error, T result) {
    WSASetLastError(error);
    return result;
}

void logUnsupported(const std::string& what) {
    const std::string line = "winsock: " + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

bool started() {
    std::lock_guard guard(sockets().lock);
    return sockets().startups > 0;
}

// A new entry for a descriptor: its handle.
SOCKET registerSocket(int fd) {
    Sockets& all = sockets();
    std::lock_guard guard(all.lock);
    const SOCKET id = all.nextId;
    all.nextId += 4;
    all.table[id].fd = fd;
    return id;
}

// A copy of the socket's entry; false (WSAENOTSOCK set) when it is not open.
bool lookup(SOCKET s, SocketState& state) {
    Sockets& all = sockets();
    std::lock_guard guard(all.lock);
    const auto it = all.table.find(s);
    if (it == all.table.end()) return fail(all.startups ? WSAENOTSOCK : WSANOTINITIALISED, false);
    state = it->second;
    return true;
}

template <typename Change>
void update(SOCKET s, Change change) {
    Sockets& all = sockets();
    std::lock_guard guard(all.lock);
    const auto it = all.table.find(s);
    if (it != all.table.end()) change(it->second);
}

std::uint16_t swapToNetwork(std::uint16_t value) {
    return std::endian::native == std::endian::big ? value : __builtin_bswap16(value);
}
std::uint32_t swapToNetwork(std::uint32_t value) {
    return std::endian::native == std::endian::big ? value : __builtin_bswap32(value);
}

// One entry of a getaddrinfo list: the record followed by its address, in one block.
struct AddressEntry {
    addrinfo info;
    sockaddr_in address;
};

}  // namespace

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (!data) return WSAEFAULT;
    const BYTE major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof *data);
    data->wHighVersion = MAKEWORD(2, 2);
    data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
    std::strcpy(data->szDescription, "WinSock 2.2");
    std::strcpy(data->szSystemStatus, "Running");
    std::lock_guard guard(sockets().lock);
    ++sockets().startups;
    return 0;
}

int WSACleanup() {
    std::vector<int> toClose;
    {
        Sockets& all = sockets();
        std::lock_guard guard(all.lock);
        if (all.startups == 0) return fail(WSANOTINITIALISED, SOCKET_ERROR);
        if (--all.startups == 0) {
            for (const auto& [id, state] : all.table) toClose.push_back(state.fd);
            all.table.clear();
        }
    }
    for (const int fd : toClose) posix::closeSocket(fd);
    return 0;
}

u_short htons(u_short value) { return swapToNetwork(value); }
u_short ntohs(u_short value) { return swapToNetwork(value); }
std::uint32_t htonl(std::uint32_t value) { return swapToNetwork(value); }
std::uint32_t ntohl(std::uint32_t value) { return swapToNetwork(value); }

unsigned long inet_addr(const char* text) {
    std::uint32_t address = 0;
    return posix::parseDottedAddress(text, address) ? address : INADDR_NONE;
}

// ---------------------------------------------------------------------------------------------
// Name resolution

hostent* gethostbyname(const char* name) {
    struct Record {
        std::string name;
        std::vector<std::uint32_t> addresses;
        std::vector<char*> addressPointers;
        char* aliases[1] = {nullptr};
        hostent entry{};
    };
    thread_local Record record;

    if (!started()) return fail(WSANOTINITIALISED, static_cast<hostent*>(nullptr));
    if (!name) return fail(WSAEFAULT, static_cast<hostent*>(nullptr));
    std::vector<posix::ResolvedAddress> found;
    std::string canonical;
    const posix::ResolveError error =
        posix::resolveIpv4(name, nullptr, false, false, true, SOCK_STREAM, 0, found, canonical);
    if (error != posix::ResolveError::None) return fail(fromResolveError(error), static_cast<hostent*>(nullptr));

    record.name = canonical.empty() ? name : canonical;
    record.addresses.clear();
    for (const auto& item : found) record.addresses.push_back(item.address);
    record.addressPointers.clear();
    for (auto& address : record.addresses) record.addressPointers.push_back(reinterpret_cast<char*>(&address));
    record.addressPointers.push_back(nullptr);
    record.entry.h_name = record.name.data();
    record.entry.h_aliases = record.aliases;
    record.entry.h_addrtype = AF_INET;
    record.entry.h_length = 4;
    record.entry.h_addr_list = record.addressPointers.data();
    return &record.entry;
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    if (!result) return fail(WSAEINVAL, WSAEINVAL);
    *result = nullptr;
    if (!started()) return fail(WSANOTINITIALISED, WSANOTINITIALISED);
    if (!node && !service) return fail(WSAHOST_NOT_FOUND, WSAHOST_NOT_FOUND);
    const int family = hints ? hints->ai_family : AF_UNSPEC;
    if (family != AF_UNSPEC && family != AF_INET) {
        logUnsupported("getaddrinfo: only IPv4 addresses are provided (family " + std::to_string(family) + ")");
        return fail(WSAEAFNOSUPPORT, WSAEAFNOSUPPORT);
    }
    const int flags = hints ? hints->ai_flags : 0;
    std::vector<posix::ResolvedAddress> found;
    std::string canonical;
    const posix::ResolveError error =
        posix::resolveIpv4(node, service, flags & AI_PASSIVE, flags & AI_NUMERICHOST, flags & AI_CANONNAME,
                           hints ? hints->ai_socktype : 0, hints ? hints->ai_protocol : 0, found, canonical);
    if (error != posix::ResolveError::None) {
        const int code = fromResolveError(error);
        return fail(code, code);
    }

    addrinfo** tail = result;
    for (const auto& item : found) {
        auto* entry = new AddressEntry{};
        entry->address.sin_family = AF_INET;
        entry->address.sin_port = item.port;
        entry->address.sin_addr.s_addr = item.address;
        entry->info.ai_family = AF_INET;
        entry->info.ai_socktype = item.type;
        entry->info.ai_protocol = item.protocol;
        entry->info.ai_addrlen = sizeof(sockaddr_in);
        entry->info.ai_addr = reinterpret_cast<sockaddr*>(&entry->address);
        if (tail == result && (flags & AI_CANONNAME) && !canonical.empty()) {
            entry->info.ai_canonname = new char[canonical.size() + 1];
            std::memcpy(entry->info.ai_canonname, canonical.c_str(), canonical.size() + 1);
        }
        *tail = &entry->info;
        tail = &entry->info.ai_next;
    }
    return 0;
}

void freeaddrinfo(addrinfo* list) {
    while (list) {
        addrinfo* next = list->ai_next;
        delete[] list->ai_canonname;
        delete reinterpret_cast<AddressEntry*>(list);
        list = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Sockets

SOCKET socket(int family, int type, int protocol) {
    if (!started()) return fail(WSANOTINITIALISED, INVALID_SOCKET);
    if (family != AF_INET) {
        logUnsupported("socket: only IPv4 sockets are provided (family " + std::to_string(family) + ")");
        return fail(WSAEAFNOSUPPORT, INVALID_SOCKET);
    }
    if (type != SOCK_STREAM && type != SOCK_DGRAM) return fail(WSAESOCKTNOSUPPORT, INVALID_SOCKET);
    int error = 0;
    const int fd = posix::openSocket(type, protocol, error);
    if (fd < 0) return fail(fromErrno(error), INVALID_SOCKET);
    return registerSocket(fd);
}

int closesocket(SOCKET s) {
    int fd = -1;
    {
        Sockets& all = sockets();
        std::lock_guard guard(all.lock);
        const auto it = all.table.find(s);
        if (it == all.table.end()) return fail(all.startups ? WSAENOTSOCK : WSANOTINITIALISED, SOCKET_ERROR);
        fd = it->second.fd;
        all.table.erase(it);
    }
    posix::closeSocket(fd);
    return 0;
}

int connect(SOCKET s, const sockaddr* address, int addressLength) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    if (!address || addressLength < static_cast<int>(sizeof(sockaddr_in))) return fail(WSAEFAULT, SOCKET_ERROR);
    if (address->sa_family != AF_INET) return fail(WSAEAFNOSUPPORT, SOCKET_ERROR);
    const auto* target = reinterpret_cast<const sockaddr_in*>(address);
    int error = 0;
    if (posix::connectIpv4(state.fd, target->sin_addr.s_addr, target->sin_port, error) == 0) return 0;
    if (error == EINPROGRESS) {
        update(s, [](SocketState& entry) {
            entry.connecting = true;
            entry.connectError = 0;
        });
    }
    return fail(fromErrno(error), SOCKET_ERROR);
}

int bind(SOCKET s, const sockaddr* address, int addressLength) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    if (!address || addressLength < static_cast<int>(sizeof(sockaddr_in))) return fail(WSAEFAULT, SOCKET_ERROR);
    if (address->sa_family != AF_INET) return fail(WSAEAFNOSUPPORT, SOCKET_ERROR);
    const auto* own = reinterpret_cast<const sockaddr_in*>(address);
    int error = 0;
    if (!posix::bindIpv4(state.fd, own->sin_addr.s_addr, own->sin_port, error))
        return fail(fromErrno(error), SOCKET_ERROR);
    return 0;
}

int listen(SOCKET s, int backlog) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    int error = 0;
    if (!posix::listenSocket(state.fd, backlog, error)) return fail(fromErrno(error), SOCKET_ERROR);
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
    SocketState state;
    if (!lookup(s, state)) return INVALID_SOCKET;
    if (address && (!addressLength || *addressLength < static_cast<int>(sizeof(sockaddr_in)))) {
        return fail(WSAEFAULT, INVALID_SOCKET);
    }
    std::uint32_t host = 0;
    std::uint16_t port = 0;
    int error = 0;
    const int fd = posix::acceptIpv4(state.fd, host, port, error);
    if (fd < 0) return fail(fromErrno(error), INVALID_SOCKET);
    if (address) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = port;
        peer.sin_addr.s_addr = host;
        std::memcpy(address, &peer, sizeof peer);
        *addressLength = sizeof peer;
    }
    return registerSocket(fd);
}

int shutdown(SOCKET s, int how) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    if (how < SD_RECEIVE || how > SD_BOTH) return fail(WSAEINVAL, SOCKET_ERROR);
    int error = 0;
    if (!posix::shutdownSocket(state.fd, how, error)) return fail(fromErrno(error), SOCKET_ERROR);
    return 0;
}

namespace {

int socketName(SOCKET s, sockaddr* address, int* addressLength, bool peer) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    if (!address || !addressLength || *addressLength < static_cast<int>(sizeof(sockaddr_in))) {
        return fail(WSAEFAULT, SOCKET_ERROR);
    }
    std::uint32_t host = 0;
    std::uint16_t port = 0;
    int error = 0;
    if (!posix::socketName(state.fd, peer, host, port, error)) return fail(fromErrno(error), SOCKET_ERROR);
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = port;
    name.sin_addr.s_addr = host;
    std::memcpy(address, &name, sizeof name);
    *addressLength = sizeof name;
    return 0;
}

}  // namespace

int getpeername(SOCKET s, sockaddr* address, int* addressLength) { return socketName(s, address, addressLength, true); }
int getsockname(SOCKET s, sockaddr* address, int* addressLength) {
    return socketName(s, address, addressLength, false);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    if (length < 0 || (!buffer && length > 0)) return fail(WSAEFAULT, SOCKET_ERROR);
    int error = 0;
    const long sent =
        posix::sendBytes(state.fd, buffer, static_cast<std::size_t>(length), flags, !state.nonBlocking, error);
    if (sent < 0) return fail(fromErrno(error), SOCKET_ERROR);
    return static_cast<int>(sent);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    if (length < 0 || (!buffer && length > 0)) return fail(WSAEFAULT, SOCKET_ERROR);
    int error = 0;
    const long received = posix::receiveBytes(state.fd, buffer, static_cast<std::size_t>(length), flags, error);
    if (received < 0) return fail(fromErrno(error), SOCKET_ERROR);
    return static_cast<int>(received);
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    if (!argument) return fail(WSAEFAULT, SOCKET_ERROR);
    int error = 0;
    if (command == FIONBIO) {
        const bool nonBlocking = *argument != 0;
        if (!posix::setNonBlocking(state.fd, nonBlocking, error)) return fail(fromErrno(error), SOCKET_ERROR);
        update(s, [nonBlocking](SocketState& entry) { entry.nonBlocking = nonBlocking; });
        return 0;
    }
    if (command == FIONREAD) {
        int count = 0;
        if (!posix::bytesReadable(state.fd, count, error)) return fail(fromErrno(error), SOCKET_ERROR);
        *argument = static_cast<u_long>(count);
        return 0;
    }
    logUnsupported("ioctlsocket: command " + std::to_string(command) + " is not provided");
    return fail(WSAEINVAL, SOCKET_ERROR);
}

namespace {

bool optionOf(int level, int name, posix::Option& option) {
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        option = posix::Option::NoDelay;
        return true;
    }
    if (level != SOL_SOCKET) return false;
    switch (name) {
        case SO_REUSEADDR:
            option = posix::Option::ReuseAddress;
            return true;
        case SO_KEEPALIVE:
            option = posix::Option::KeepAlive;
            return true;
        case SO_BROADCAST:
            option = posix::Option::Broadcast;
            return true;
        case SO_SNDBUF:
            option = posix::Option::SendBuffer;
            return true;
        case SO_RCVBUF:
            option = posix::Option::ReceiveBuffer;
            return true;
        case SO_TYPE:
            option = posix::Option::Type;
            return true;
        case SO_ERROR:
            option = posix::Option::PendingError;
            return true;
        default:
            return false;
    }
}

}  // namespace

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    posix::Option option{};
    if (!optionOf(level, name, option) || option == posix::Option::Type || option == posix::Option::PendingError) {
        logUnsupported("setsockopt: option " + std::to_string(level) + "/" + std::to_string(name) + " is not provided");
        return fail(WSAENOPROTOOPT, SOCKET_ERROR);
    }
    if (!value || length < static_cast<int>(sizeof(int))) return fail(WSAEFAULT, SOCKET_ERROR);
    int number = 0;
    std::memcpy(&number, value, sizeof number);
    int error = 0;
    if (!posix::setOption(state.fd, option, number, error)) return fail(fromErrno(error), SOCKET_ERROR);
    return 0;
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
    SocketState state;
    if (!lookup(s, state)) return SOCKET_ERROR;
    posix::Option option{};
    if (!optionOf(level, name, option)) {
        logUnsupported("getsockopt: option " + std::to_string(level) + "/" + std::to_string(name) + " is not provided");
        return fail(WSAENOPROTOOPT, SOCKET_ERROR);
    }
    if (!value || !length || *length < static_cast<int>(sizeof(int))) return fail(WSAEFAULT, SOCKET_ERROR);
    int number = 0;
    int error = 0;
    if (option == posix::Option::PendingError && state.connectError) {
        number = state.connectError;
        update(s, [](SocketState& entry) { entry.connectError = 0; });
    } else if (!posix::getOption(state.fd, option, number, error)) {
        return fail(fromErrno(error), SOCKET_ERROR);
    }
    if (option == posix::Option::PendingError && number) number = fromErrno(number);
    std::memcpy(value, &number, sizeof number);
    *length = sizeof(int);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Readiness

int __WSAFDIsSet(SOCKET s, fd_set* set) {
    if (!set) return 0;
    for (u_int i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) return 1;
    }
    return 0;
}

int select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
    struct Watch {
        SOCKET id;
        bool connecting;
        bool read, write, except;
    };
    std::vector<Watch> watches;
    std::vector<posix::PollEntry> entries;
    {
        Sockets& all = sockets();
        std::lock_guard guard(all.lock);
        if (all.startups == 0) return fail(WSANOTINITIALISED, SOCKET_ERROR);
        auto add = [&](fd_set* set, bool Watch::*which) {
            if (!set) return true;
            for (u_int i = 0; i < set->fd_count; ++i) {
                const auto it = all.table.find(set->fd_array[i]);
                if (it == all.table.end()) return false;
                std::size_t k = 0;
                while (k < watches.size() && watches[k].id != it->first) ++k;
                if (k == watches.size()) {
                    watches.push_back({it->first, it->second.connecting, false, false, false});
                    posix::PollEntry entry;
                    entry.fd = it->second.fd;
                    entries.push_back(entry);
                }
                watches[k].*which = true;
            }
            return true;
        };
        if (!add(readSet, &Watch::read) || !add(writeSet, &Watch::write) || !add(exceptSet, &Watch::except)) {
            return fail(WSAENOTSOCK, SOCKET_ERROR);
        }
    }
    if (watches.empty()) return fail(WSAEINVAL, SOCKET_ERROR);
    for (std::size_t k = 0; k < watches.size(); ++k) {
        entries[k].wantRead = watches[k].read;
        // The outcome of a connect under way shows as writability (or an error).
        entries[k].wantWrite = watches[k].write || (watches[k].connecting && watches[k].except);
        entries[k].wantUrgent = watches[k].except;
    }

    int milliseconds = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return fail(WSAEINVAL, SOCKET_ERROR);
        const long long total = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
        milliseconds = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
    }
    int error = 0;
    if (posix::pollSockets(entries, milliseconds, error) < 0) return fail(fromErrno(error), SOCKET_ERROR);

    if (readSet) FD_ZERO(readSet);
    if (writeSet) FD_ZERO(writeSet);
    if (exceptSet) FD_ZERO(exceptSet);
    int ready = 0;
    for (std::size_t k = 0; k < watches.size(); ++k) {
        const Watch& watch = watches[k];
        const posix::PollEntry& entry = entries[k];
        bool readable = entry.readable || entry.hungUp || entry.failed;
        bool writable = entry.writable;
        bool exceptional = entry.urgent;
        if (watch.connecting && (entry.writable || entry.failed || entry.hungUp)) {
            // The connect has an outcome: made (writable) or failed (exception, reason kept).
            int pending = 0, ignored = 0;
            if (!posix::getOption(entry.fd, posix::Option::PendingError, pending, ignored)) pending = ignored;
            update(watch.id, [pending](SocketState& state) {
                state.connecting = false;
                state.connectError = pending;
            });
            readable = readable && pending == 0;
            writable = pending == 0;
            exceptional = pending != 0;
        } else if (watch.connecting) {
            readable = writable = false;
        }
        const auto report = [&](bool wanted, bool isReady, fd_set* set) {
            if (!wanted || !isReady) return;
            FD_SET(watch.id, set);
            ++ready;
        };
        report(watch.read, readable, readSet);
        report(watch.write, writable, writeSet);
        report(watch.except, exceptional, exceptSet);
    }
    return ready;
}
