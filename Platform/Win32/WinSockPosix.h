// The C library's socket calls behind the WinSock subset, in neutral types, so that the WinSock
// side never sees the C library's socket names (the two sets of names cannot share a file).
// Failures give errno values, except name resolution, which gives ResolveError. Not for engine
// code. Any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win32::posixsock {

// `type` and `protocol` use the numbers both systems share (1 stream, 2 datagram; 6 TCP, 17 UDP).
// The descriptor is closed on exec. -1 on failure.
int openSocket(int type, int protocol, int& error);
void closeSocket(int fd);

// `address` and `port` in network order. 0, or -1 with `error` (EINPROGRESS: a non-blocking
// connect is under way).
int connectIpv4(int fd, std::uint32_t address, std::uint16_t port, int& error);

// Binds to the address and port (network order). False with `error`.
bool bindIpv4(int fd, std::uint32_t address, std::uint16_t port, int& error);
bool listenSocket(int fd, int backlog, int& error);
// Waits for a connection (interrupted waits continue); the new descriptor (closed on exec) with
// the peer's address and port in network order, or -1 with `error`.
int acceptIpv4(int fd, std::uint32_t& address, std::uint16_t& port, int& error);

// The socket's own address (`peer` false) or its peer's, in network order. False with `error`.
bool socketName(int fd, bool peer, std::uint32_t& address, std::uint16_t& port, int& error);

// `how`: 0 receiving, 1 sending, 2 both. False with `error`.
bool shutdownSocket(int fd, int how, int& error);

enum MessageFlag : int { k_outOfBand = 1, k_peek = 2, k_dontRoute = 4 };

// Never raises SIGPIPE. With `whole`, keeps sending until every byte is queued (a blocking
// socket). Bytes sent, or -1 with `error`.
long sendBytes(int fd, const char* data, std::size_t length, int flags, bool whole, int& error);
// Bytes received (0: the peer closed), or -1 with `error`.
long receiveBytes(int fd, char* data, std::size_t length, int flags, int& error);

bool setNonBlocking(int fd, bool nonBlocking, int& error);
bool bytesReadable(int fd, int& count, int& error);

enum class Option { ReuseAddress, KeepAlive, Broadcast, SendBuffer, ReceiveBuffer, NoDelay, Type, PendingError };

// PendingError reads (and clears) the socket's pending errno value; Type answers 1 or 2.
bool setOption(int fd, Option option, int value, int& error);
bool getOption(int fd, Option option, int& value, int& error);

struct PollEntry {
    int fd = -1;
    bool wantRead = false;
    bool wantWrite = false;
    bool wantUrgent = false;
    // Results.
    bool readable = false;
    bool writable = false;
    bool urgent = false;
    bool failed = false;  // an error is pending
    bool hungUp = false;  // the connection is closed or was never made
};

// Waits at most `milliseconds` (negative: no limit) for one of the entries; interrupted waits
// continue with the time left. Number of entries with any result, or -1 with `error`.
int pollSockets(std::vector<PollEntry>& entries, int milliseconds, int& error);

enum class ResolveError { None, NotFound, TryAgain, Failure, NoData, Service, Memory, BadFlags };

struct ResolvedAddress {
    std::uint32_t address;  // network order
    std::uint16_t port;  // network order
    int type;
    int protocol;
};

// IPv4 addresses for a node (null: any address with `passive`, else loopback) and a service
// (null, a decimal port or a service name). With `numericHost` the node must be a dotted address.
// `canonicalName` receives the host's canonical name when asked for.
ResolveError resolveIpv4(const char* node, const char* service, bool passive, bool numericHost, bool wantCanonical,
                         int type, int protocol, std::vector<ResolvedAddress>& out, std::string& canonicalName);

// Dotted text (the forms inet_aton takes) to an address in network order.
bool parseDottedAddress(const char* text, std::uint32_t& address);

}  // namespace win32::posixsock
