// The program's own TCP networking on WinSock (IPv4): socket failure kinds, the address record
// and its resolver, and FRawConnection, a thin wrapper of one TCP socket. Nothing here raises:
// failures are return values and error fields. One connection is used by one thread at a time.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <memory>
#include <string>

class FInStreambuf;
class FOutStreambuf;
struct sockaddr_in;

// Socket failure kinds, from the last WinSock error.
enum FNetworkError : std::int32_t {
    k_netNoMemory = 0,
    k_netTooManySockets = 1,
    k_netAddressInUse = 2,
    k_netAddressNotAvailable = 3,
    k_netDown = 4,
    k_netUnreachable = 5,
    k_netReset = 6,
    k_netConnectionAborted = 7,
    k_netConnectionReset = 8,
    k_netNoBuffers = 9,
    k_netTimedOut = 10,
    k_netConnectionRefused = 11,
    k_netHostDown = 12,
    k_netHostUnreachable = 13,
    k_netHostNotFound = 14,
    k_netNotInitialised = 15,
    k_netOther = 16,
    k_netNoError = 17,
};

// The kind of a WinSock error code.
FNetworkError toNetworkError(int wsaError);

// An IPv4 address and port, both in network byte order.
struct FSocketAddress {
    virtual ~FSocketAddress() = default;

    bool m_valid = false;
    std::uint32_t m_address = 0;
    std::uint16_t m_family = 2;
    std::uint16_t m_port = 0;
    FNetworkError m_error = k_netNoError;
};

// The address of `host` (a dotted number, else a name looked up; the all-zero address is looked
// up too) with `port`; not valid, with the error kind, when it cannot be resolved or there is no
// host. With `timeoutMs` 0 or more a look-up that takes longer is given up (k_netTimedOut): it
// goes on on a thread of its own, whose answer nobody waits for. Any thread.
FSocketAddress resolveAddress(const FSharedPtr<FString>& host, int port, std::int32_t timeoutMs = -1);

// How names are looked up (the system's resolver unless replaced): tests put a slow one in to
// show the time-out. Returns the previous one; any thread.
using FAddressLookup = FSocketAddress (*)(const std::string& name, int port);
FAddressLookup setAddressLookup(FAddressLookup lookup);

// The stream's remaining bytes, read to its end (the bytes sendStream sends).
std::string remainingBytesOf(FInStreambuf& stream);

class FRawConnection : public FBase {
public:
    // Makes the socket (create).
    FRawConnection();
    virtual ~FRawConnection();
    FRawConnection(const FRawConnection&) = delete;
    FRawConnection& operator=(const FRawConnection&) = delete;

    // Makes the socket when there is none; false (error set) when it cannot be made.
    virtual bool create();
    // Closes the socket; false (error set, handle kept) when closing fails.
    virtual bool close();
    // Connects to the address and reads the peer's address; on failure the socket is closed.
    // With `timeoutMs` 0 or more a connect not made by then fails with k_netTimedOut.
    virtual bool connect(const FSharedPtr<FSocketAddress>& address, std::int32_t timeoutMs = -1);
    // Gives the socket the address and reads its own address back; on failure the socket is
    // closed.
    virtual bool bind(const FSharedPtr<FSocketAddress>& address);
    // Lets a bound socket take connections; on failure the socket is closed.
    virtual bool listen(std::int32_t backlog);
    // Within `milliseconds` (0: no limit), the next connection: a new open connection with this
    // one's receive wait, its peer and its own address; none when nothing came or it failed
    // (a failed accept closes this socket).
    virtual std::unique_ptr<FRawConnection> accept(std::int32_t milliseconds);
    // Whether data (or the peer's close) can be read within `milliseconds` (0: no limit).
    virtual bool waitReadable(std::int32_t milliseconds);
    // One send; the count sent or a negative value (error set).
    virtual std::int32_t send(const void* data, std::int32_t length);
    // With receiveWait 0 or more, first waits that long for data and answers 0 when none came.
    // One receive: the count received, 0 when the peer closed (peerClosed() turns true) or a
    // negative value (error set).
    virtual std::int32_t receive(void* buffer, std::int32_t size);
    // One send of the stream's remaining bytes: send's result.
    virtual std::int32_t sendStream(FInStreambuf& stream);
    // One receive of at most the stream's remaining room, written into it: receive's result.
    virtual std::int32_t receiveInto(FOutStreambuf& stream);

    bool isOpen() const { return m_open; }
    bool peerClosed() const { return m_peerClosed; }
    FNetworkError error() const { return m_error; }
    const FSocketAddress& peer() const { return m_peer; }
    const FSocketAddress& local() const { return m_local; }

    std::int32_t m_receiveWait = -1;

private:
    // Both answer 0 or the socket error.
    int connectNow(const sockaddr_in& target);
    int connectWithin(const sockaddr_in& target, std::int32_t timeoutMs);
    // An open connection on a socket that accept made.
    explicit FRawConnection(std::uintptr_t accepted);
    // Reads the socket's own (or its peer's) address into the record; false (error set) when
    // that fails.
    bool readName(bool peer, FSocketAddress& record);

    bool m_open = false;
    std::uintptr_t m_handle;
    FNetworkError m_error = k_netNoError;
    bool m_peerClosed = false;
    FSocketAddress m_local;
    FSocketAddress m_peer;
};
