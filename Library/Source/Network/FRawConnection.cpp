/*
 * Wraps one IPv4 TCP socket and the address look-up that goes before it. resolveAddress turns a
 * host into a record in network byte order, which connect or bind then takes; a listening socket
 * produces further connections through accept. Waits with a time limit are built on select, except
 * for name look-ups, which run on a helper thread. WinSock failures are translated into m_error,
 * and a failed connect, bind, listen or ::accept also closes the socket, so create must run before
 * the object is used again.
 */
#include "Network/FRawConnection.h"

#include "Utilities/FInStreambuf.h"
#include "Utilities/FOutStreambuf.h"
#include "Win32/Windows.h"
#include "Win32/WinSock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Takes both WSAGetLastError values and getaddrinfo results, which share one number range on
// Windows. A code without a case of its own becomes k_netOther.
FNetworkError toNetworkError(int wsaError) {
    switch (wsaError) {
        case WSA_NOT_ENOUGH_MEMORY:
            return k_netNoMemory;
        case WSAEMFILE:
            return k_netTooManySockets;
        case WSAEADDRINUSE:
            return k_netAddressInUse;
        case WSAEADDRNOTAVAIL:
            return k_netAddressNotAvailable;
        case WSAENETDOWN:
            return k_netDown;
        case WSAENETUNREACH:
            return k_netUnreachable;
        case WSAENETRESET:
            return k_netReset;
        case WSAECONNABORTED:
            return k_netConnectionAborted;
        case WSAECONNRESET:
            return k_netConnectionReset;
        case WSAENOBUFS:
            return k_netNoBuffers;
        case WSAETIMEDOUT:
            return k_netTimedOut;
        case WSAECONNREFUSED:
            return k_netConnectionRefused;
        case WSAEHOSTDOWN:
            return k_netHostDown;
        case WSAEHOSTUNREACH:
            return k_netHostUnreachable;
        case WSAHOST_NOT_FOUND:
            return k_netHostNotFound;
        case WSANOTINITIALISED:
            return k_netNotInitialised;
        default:
            return k_netOther;
    }
}

namespace {

FSocketAddress systemLookup(const std::string& name, int port) {
    FSocketAddress record;
    addrinfo hints{};
    // Asking for IPv4 only is what makes the copy into a sockaddr_in below fit the result.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (result != 0 || !found) {
        // getaddrinfo returns its error as the result; success with an empty list is reported as
        // host not found.
        record.m_error = toNetworkError(result != 0 ? result : WSAHOST_NOT_FOUND);
        return record;
    }
    sockaddr_in first{};
    // The first address is copied out because freeaddrinfo releases the whole list.
    std::memcpy(&first, found->ai_addr, sizeof first);
    freeaddrinfo(found);
    record.m_family = AF_INET;
    // Port and address are both kept in network order, so toSockaddr copies them unconverted. Port
    // 80, for instance, is stored as the bytes 00 50.
    record.m_port = htons(static_cast<u_short>(port));
    record.m_address = first.sin_addr.s_addr;
    record.m_valid = true;
    return record;
}

// Atomic because the function can be exchanged while other threads resolve names; resolveAddress
// loads it once per look-up.
std::atomic<FAddressLookup> s_lookup{&systemLookup};

// One look-up on a thread of its own; the asker waits for it within its time.
struct PendingLookup {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    FSocketAddress record;
};

FSocketAddress boundedLookup(FAddressLookup lookup, const std::string& name, int port, std::int32_t timeoutMs) {
    // Shared by asker and helper thread, as either may finish last: after a time-out the asker
    // leaves while the look-up is still running, and its late answer goes into this object and is
    // freed with it.
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, lookup, name, port] {
            // The look-up runs before the lock is taken; holding the lock here would keep the
            // asker from returning when its time is up.
            FSocketAddress record = lookup(name, port);
            std::lock_guard guard(pending->lock);
            pending->record = record;
            pending->done = true;
            pending->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        FSocketAddress record;
        record.m_error = k_netOther;  // no thread to look up on
        return record;
    }
    std::unique_lock guard(pending->lock);
    // The predicate covers an answer that came before the wait began as well as spurious wake-ups.
    // A time of 0 succeeds only if the answer is already there.
    if (!pending->answered.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return pending->done; })) {
        FSocketAddress record;
        record.m_error = k_netTimedOut;
        return record;
    }
    return pending->record;
}

}  // namespace

// Returns the function used until now, so a caller can put it back later; null selects the system
// look-up.
FAddressLookup setAddressLookup(FAddressLookup lookup) { return s_lookup.exchange(lookup ? lookup : &systemLookup); }

FSocketAddress resolveAddress(const FSharedPtr<FString>& host, int port, std::int32_t timeoutMs) {
    if (!host || host->empty()) return {};
    const std::string name = host->toAsciiString();
    const auto address = static_cast<std::uint32_t>(inet_addr(name.c_str()));
    if (address == 0 || address == INADDR_NONE) {
        const FAddressLookup lookup = s_lookup.load();
        // A negative time means no limit, with the look-up made on the calling thread.
        return timeoutMs < 0 ? lookup(name, port) : boundedLookup(lookup, name, port, timeoutMs);
    }
    FSocketAddress record;
    record.m_family = AF_INET;
    record.m_port = htons(static_cast<u_short>(port));
    record.m_address = address;
    record.m_valid = true;
    return record;
}

// The handle must be marked invalid first, or create would take it for an existing socket and
// return early.
FRawConnection::FRawConnection() : m_handle(INVALID_SOCKET) { create(); }

FRawConnection::FRawConnection(std::uintptr_t accepted) : m_open(true), m_handle(accepted) {}

FRawConnection::~FRawConnection() { close(); }

// Keeps a socket that already exists and only clears the last error; after close it makes a fresh
// one and forgets that the earlier peer had closed.
bool FRawConnection::create() {
    m_error = k_netNoError;
    if (m_handle != INVALID_SOCKET) return true;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        m_error = toNetworkError(WSAGetLastError());
        m_open = false;
        return false;
    }
    m_handle = s;
    m_open = true;
    m_peerClosed = false;
    return true;
}

// Closing twice is harmless, which the failure paths and the destructor rely on. If closesocket
// fails, the handle is kept and a later call tries again.
bool FRawConnection::close() {
    if (m_handle == INVALID_SOCKET) return true;
    if (closesocket(m_handle) != 0) {
        m_error = toNetworkError(WSAGetLastError());
        return false;
    }
    m_handle = INVALID_SOCKET;
    m_open = false;
    return true;
}

namespace {

sockaddr_in toSockaddr(const FSocketAddress& address) {
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = address.m_port;
    name.sin_addr.s_addr = address.m_address;
    return name;
}

void fromSockaddr(const sockaddr_in& name, FSocketAddress& record) {
    record.m_valid = true;
    record.m_family = AF_INET;
    record.m_address = name.sin_addr.s_addr;
    record.m_port = name.sin_port;
}

}  // namespace

// Fills the record only on success. The peer's name exists only on a connected socket.
bool FRawConnection::readName(bool peer, FSocketAddress& record) {
    sockaddr_in name{};
    int size = sizeof name;
    const int result = peer ? getpeername(m_handle, reinterpret_cast<sockaddr*>(&name), &size)
                            : getsockname(m_handle, reinterpret_cast<sockaddr*>(&name), &size);
    if (result != 0) {
        m_error = toNetworkError(WSAGetLastError());
        return false;
    }
    fromSockaddr(name, record);
    return true;
}

// An unopened socket or an invalid address gives false without touching m_error. A negative
// time-out blocks for as long as the system takes; otherwise the attempt is limited to that many
// milliseconds.
bool FRawConnection::connect(const FSharedPtr<FSocketAddress>& address, std::int32_t timeoutMs) {
    if (!m_open || !address || !address->m_valid) return false;
    const sockaddr_in target = toSockaddr(*address);
    const int error = timeoutMs < 0 ? connectNow(target) : connectWithin(target, timeoutMs);
    if (error != 0) {
        m_error = toNetworkError(error);
        close();
        return false;
    }
    if (!readName(true, m_peer)) {
        close();
        return false;
    }
    return true;
}

bool FRawConnection::bind(const FSharedPtr<FSocketAddress>& address) {
    if (!m_open || !address || !address->m_valid) return false;
    const sockaddr_in own = toSockaddr(*address);
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) {
        m_error = toNetworkError(WSAGetLastError());
        close();
        return false;
    }
    // Reading the name back gives the real port when port 0 was asked for and the system chose
    // one.
    if (!readName(false, m_local)) {
        close();
        return false;
    }
    return true;
}

// Returns the raw WinSock code instead of setting m_error, because connectWithin has to tell a
// connect under way from a failed one.
int FRawConnection::connectNow(const sockaddr_in& target) {
    return ::connect(m_handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 ? 0 : WSAGetLastError();
}

// A connect under way is waited for with select: it shows as writable once made, in the
// exception set when it failed.
int FRawConnection::connectWithin(const sockaddr_in& target, std::int32_t timeoutMs) {
    u_long nonBlocking = 1;
    if (ioctlsocket(m_handle, FIONBIO, &nonBlocking) != 0) return WSAGetLastError();
    // On a non-blocking socket this normally returns at once with WSAEWOULDBLOCK; a result of 0 or
    // another error skips the wait.
    int error = connectNow(target);
    if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(m_handle, &writable);
        FD_SET(m_handle, &failed);
        // Split into seconds and microseconds: 2500 ms gives 2 and 500000. A time of 0 checks once
        // without waiting.
        const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        const int ready = select(0, static_cast<fd_set*>(nullptr), &writable, &failed, &limit);
        if (ready == SOCKET_ERROR) {
            error = WSAGetLastError();
        } else if (ready == 0) {
            error = WSAETIMEDOUT;
        } else {
            int pending = 0;
            int size = sizeof pending;
            // Select only says that the attempt has ended. SO_ERROR holds its outcome, 0 when
            // connected or a code such as WSAECONNREFUSED.
            error = getsockopt(m_handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &size) == 0
                        ? pending
                        : WSAGetLastError();
        }
    }
    // The socket is still non-blocking on this path, which does not matter because connect closes
    // it on an error.
    if (error != 0) return error;
    u_long blocking = 0;
    // Back to blocking mode, since send and receive expect their calls to wait.
    return ioctlsocket(m_handle, FIONBIO, &blocking) == 0 ? 0 : WSAGetLastError();
}

bool FRawConnection::listen(std::int32_t backlog) {
    if (::listen(m_handle, backlog) != 0) {
        // The code is read before close and stored after it, so that neither closesocket nor a
        // failing close can replace the reason.
        const FNetworkError error = toNetworkError(WSAGetLastError());
        close();
        m_error = error;
        return false;
    }
    return true;
}

// Null stands for both a time-out and an error. After a time-out the listening socket stays open
// and accept can be called again; if ::accept itself fails, it is closed.
std::unique_ptr<FRawConnection> FRawConnection::accept(std::int32_t milliseconds) {
    if (!waitReadable(milliseconds)) return nullptr;
    sockaddr_in peer{};
    int size = sizeof peer;
    const SOCKET accepted = ::accept(m_handle, reinterpret_cast<sockaddr*>(&peer), &size);
    if (accepted == INVALID_SOCKET) {
        m_error = toNetworkError(WSAGetLastError());
        close();
        return nullptr;
    }
    std::unique_ptr<FRawConnection> connection(new FRawConnection(accepted));
    // The new connection takes over the listener's receive wait.
    connection->m_receiveWait = m_receiveWait;
    fromSockaddr(peer, connection->m_peer);
    if (!connection->readName(false, connection->m_local)) {
        m_error = connection->m_error;
        // Leaving here destroys the new connection and so closes its socket; the listener stays
        // open and keeps the error code.
        return nullptr;
    }
    return connection;
}

// True when a read would not block: data is here, the peer has closed, or a connection waits to be
// accepted. False means time-out or error, and only an error sets m_error.
bool FRawConnection::waitReadable(std::int32_t milliseconds) {
    if (m_handle == INVALID_SOCKET) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_handle, &readable);
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready = select(0, &readable, static_cast<fd_set*>(nullptr), static_cast<fd_set*>(nullptr),
                             milliseconds != 0 ? &limit : nullptr);
    if (ready == SOCKET_ERROR) {
        m_error = toNetworkError(WSAGetLastError());
        return false;
    }
    return ready > 0 && FD_ISSET(m_handle, &readable);
}

// Makes a single ::send call and returns its count, or a negative value with m_error set;
// comparing the count with the length is left to the caller.
std::int32_t FRawConnection::send(const void* data, std::int32_t length) {
    const int sent = ::send(m_handle, static_cast<const char*>(data), length, 0);
    if (sent < 0) m_error = toNetworkError(WSAGetLastError());
    return sent;
}

std::int32_t FRawConnection::receive(void* buffer, std::int32_t size) {
    // A negative m_receiveWait goes straight to recv, which blocks by itself. From 0 up,
    // waitReadable decides first, and its time-out or error is returned as 0.
    if (m_receiveWait >= 0 && !waitReadable(m_receiveWait)) return 0;
    const int received = recv(m_handle, static_cast<char*>(buffer), size, 0);
    if (received < 0) m_error = toNetworkError(WSAGetLastError());
    // This flag tells a closed peer from a wait that ran out, as both return 0. An empty buffer
    // also makes recv return 0, so it does not count as a close.
    if (received == 0 && size > 0) m_peerClosed = true;
    return received;
}

// Reads from the current position to the end and moves the stream there. The result is cut to what
// sgetn delivered, and is empty when nothing remains.
std::string remainingBytesOf(FInStreambuf& stream) {
    const std::int64_t remaining = stream.remaining();
    std::string bytes(static_cast<std::size_t>(remaining > 0 ? remaining : 0), '\0');
    if (!bytes.empty())
        bytes.resize(static_cast<std::size_t>(stream.sgetn(bytes.data(), static_cast<std::streamsize>(bytes.size()))));
    return bytes;
}

// The bytes leave the stream before they are sent, so a short or failed send does not put them
// back.
std::int32_t FRawConnection::sendStream(FInStreambuf& stream) {
    const std::string bytes = remainingBytesOf(stream);
    return send(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

std::int32_t FRawConnection::receiveInto(FOutStreambuf& stream) {
    // The remaining room limits the receive, so whatever arrives fits into the stream. With no
    // room left the buffer is empty, and a result of 0 then says nothing about the peer.
    const std::int64_t room = stream.remaining();
    std::vector<char> bytes(static_cast<std::size_t>(room > 0 ? room : 0));
    const std::int32_t received = receive(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    if (received > 0) stream.sputn(bytes.data(), received);
    return received;
}
