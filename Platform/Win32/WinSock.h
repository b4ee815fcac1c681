// WinSock 2 subset: TCP and UDP sockets over IPv4, name resolution, readiness (select),
// non-blocking mode, a few socket options and the byte-order helpers.
//
// Behaviour follows the documented WinSock calls:
// - WSAStartup must succeed before sockets are made or names resolved (else WSANOTINITIALISED);
//   the last WSACleanup closes every socket still open.
// - Failures answer SOCKET_ERROR (INVALID_SOCKET, a null pointer) and set the calling thread's
//   last error to a WSAE* code, read with WSAGetLastError (the same value as GetLastError).
// - A blocking send returns once all bytes are queued; a non-blocking call that would wait fails
//   with WSAEWOULDBLOCK, and so does a non-blocking connect that is under way.
// - select: a socket whose connect is under way is reported writable when the connection is made
//   and in the exception set when it failed (getsockopt SO_ERROR then gives the reason); a closed
//   or reset connection reports readable. The first argument is ignored.
// - Writing to a connection the peer has closed fails (WSAECONNRESET); it never ends the process.
// - Sockets are not inherited by programs this process starts.
// Only IPv4 (AF_INET) is provided; other families fail with WSAEAFNOSUPPORT and a line on
// standard error. Any thread may call these; a socket is closed only once no other thread uses it.
//
// These names cannot share a file with the C library's own socket names. A platform source or
// test that uses the C library's sockets includes them before any Win32 header; this header then
// declares nothing. The C library's small unsigned types (u_char, u_short, u_int, u_long),
// struct timeval and its select live in every file, so they come first and are reused or
// overloaded here: fd_set names this layer's set of sockets.
#pragma once

#include "Win32/Types.h"

#if !defined(_SYS_SOCKET_H) && !defined(_NETINET_IN_H) && !defined(_NETDB_H) && !defined(_ARPA_INET_H)

#include <sys/select.h>
#include <sys/types.h>

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

// ---------------------------------------------------------------------------------------------
// Error codes (WSAGetLastError)

#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSATYPE_NOT_FOUND 10109
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004
#define WSA_NOT_ENOUGH_MEMORY 8

int WSAGetLastError();
void WSASetLastError(int error);

// ---------------------------------------------------------------------------------------------
// Start-up

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;  // the version the caller will use
    WORD wHighVersion;  // the highest version offered (2.2)
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// 0 on success (the error code itself otherwise: WSAVERNOTSUPPORTED below version 1.1,
// WSAEFAULT without a record). Versions above 2.2 are granted 2.2. Calls are counted.
int WSAStartup(WORD versionRequested, LPWSADATA data);
// Ends one WSAStartup; the last one closes every open socket.
int WSACleanup();

// ---------------------------------------------------------------------------------------------
// Addresses

#define AF_UNSPEC 0
#define AF_INET 2
#define AF_INET6 23
#define PF_INET AF_INET

#define SOCK_STREAM 1
#define SOCK_DGRAM 2

#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY static_cast<std::uint32_t>(0x00000000u)
#define INADDR_LOOPBACK static_cast<std::uint32_t>(0x7f000001u)
#define INADDR_BROADCAST static_cast<std::uint32_t>(0xffffffffu)
#define INADDR_NONE static_cast<std::uint32_t>(0xffffffffu)

struct in_addr {
    union {
        struct {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            u_short s_w1, s_w2;
        } S_un_w;
        std::uint32_t S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    u_short sin_port;  // network byte order
    in_addr sin_addr;  // network byte order
    char sin_zero[8];
};

typedef sockaddr SOCKADDR;
typedef sockaddr* PSOCKADDR;
typedef sockaddr* LPSOCKADDR;
typedef sockaddr_in SOCKADDR_IN;
typedef in_addr IN_ADDR;

u_short htons(u_short value);
u_short ntohs(u_short value);
std::uint32_t htonl(std::uint32_t value);
std::uint32_t ntohl(std::uint32_t value);

// Dotted text ("a.b.c.d", and the shorter and hexadecimal or octal forms) to an address in
// network order; INADDR_NONE when the text is not an address.
unsigned long inet_addr(const char* text);

// ---------------------------------------------------------------------------------------------
// Name resolution

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;  // null-terminated list of addresses in network order
};
#define h_addr h_addr_list[0]
typedef hostent HOSTENT;

// The IPv4 addresses of a host name or dotted address. The record belongs to the calling thread
// and stays valid until its next gethostbyname. Null on failure: WSAHOST_NOT_FOUND, WSATRY_AGAIN,
// WSANO_RECOVERY or WSANO_DATA.
hostent* gethostbyname(const char* name);

#define AI_PASSIVE 0x01
#define AI_CANONNAME 0x02
#define AI_NUMERICHOST 0x04

struct addrinfo {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    std::size_t ai_addrlen;
    char* ai_canonname;
    sockaddr* ai_addr;
    addrinfo* ai_next;
};
typedef addrinfo ADDRINFOA;
typedef addrinfo* PADDRINFOA;

// Resolves a host (null with AI_PASSIVE: any address, else loopback) and a service (decimal port
// or service name) into a list freed with freeaddrinfo. Returns 0 or a WSA error code (also set
// as the last error): WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY, WSATYPE_NOT_FOUND,
// WSAEAFNOSUPPORT for a family other than AF_UNSPEC and AF_INET, WSAEINVAL.
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
void freeaddrinfo(addrinfo* list);

// ---------------------------------------------------------------------------------------------
// Sockets

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int connect(SOCKET s, const sockaddr* address, int addressLength);
// Gives the socket its own address (IPv4; port 0 picks a free one). WSAEADDRINUSE when taken.
int bind(SOCKET s, const sockaddr* address, int addressLength);
// Makes a bound stream socket accept connections, at most `backlog` waiting.
int listen(SOCKET s, int backlog);
// Waits for a connection on a listening socket and answers a new socket for it (blocking, like
// the socket it came from), with the peer's address when `address` is given; INVALID_SOCKET on
// failure.
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// Ends receiving (SD_RECEIVE), sending (SD_SEND) or both on a connected socket; a receive that
// waits on another thread then returns 0. WSAENOTCONN when not connected, WSAEINVAL for another
// `how`. The socket stays open until closesocket.
int shutdown(SOCKET s, int how);

// The address a connected socket's peer has (getpeername) or the socket's own (getsockname).
// `addressLength` gives the record's size and receives the size written. WSAENOTCONN when not
// connected; WSAEFAULT for a record smaller than sockaddr_in.
int getpeername(SOCKET s, sockaddr* address, int* addressLength);
int getsockname(SOCKET s, sockaddr* address, int* addressLength);

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

// Bytes queued, or SOCKET_ERROR.
int send(SOCKET s, const char* buffer, int length, int flags);
// Bytes received, 0 when the peer closed the connection, or SOCKET_ERROR.
int recv(SOCKET s, char* buffer, int length, int flags);

#define FIONREAD 0x4004667Fl
#define FIONBIO 0x8004667El

// FIONBIO: *argument nonzero makes the socket non-blocking. FIONREAD: *argument receives the
// bytes that can be read at once.
int ioctlsocket(SOCKET s, long command, u_long* argument);

#define SOL_SOCKET 0xffff
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_BROADCAST 0x0020
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

// Integer and boolean options (an int or BOOL value): SO_REUSEADDR, SO_KEEPALIVE, SO_BROADCAST,
// SO_SNDBUF, SO_RCVBUF and TCP_NODELAY; getsockopt also SO_ERROR (the pending error, as a WSA
// code, cleared by reading it) and SO_TYPE. Others fail with WSAENOPROTOOPT.
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);

// ---------------------------------------------------------------------------------------------
// Readiness

#undef FD_SETSIZE
#undef FD_ZERO
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#define FD_SETSIZE 64

// A set of up to FD_SETSIZE sockets. The C library's set of descriptors keeps its own name.
struct WSAFdSet {
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
};
#define fd_set WSAFdSet

// Whether the set holds the socket (what FD_ISSET asks).
int __WSAFDIsSet(SOCKET s, fd_set* set);

namespace win32::winsock {
inline void fdSetAdd(SOCKET s, fd_set* set) {
    for (u_int i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) return;
    }
    if (set->fd_count < FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}
inline void fdSetRemove(SOCKET s, fd_set* set) {
    for (u_int i = 0; i < set->fd_count; ++i) {
        if (set->fd_array[i] == s) {
            set->fd_array[i] = set->fd_array[--set->fd_count];
            return;
        }
    }
}
}  // namespace win32::winsock

#define FD_ZERO(set) (static_cast<fd_set*>(set)->fd_count = 0)
#define FD_SET(s, set) win32::winsock::fdSetAdd(static_cast<SOCKET>(s), static_cast<fd_set*>(set))
#define FD_CLR(s, set) win32::winsock::fdSetRemove(static_cast<SOCKET>(s), static_cast<fd_set*>(set))
#define FD_ISSET(s, set) __WSAFDIsSet(static_cast<SOCKET>(s), static_cast<fd_set*>(set))

// Waits until a socket of the sets is ready or the time-out passes (null: no limit) and leaves
// in each set only the sockets that are ready. Returns the number of sockets ready in all sets,
// 0 on time-out, or SOCKET_ERROR (WSAEINVAL when every set is empty or absent, WSAENOTSOCK for
// a set that holds something other than an open socket). At least one set must be given as a
// set (not a null constant) to tell this select from the C library's.
int select(int ignored, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout);

#endif  // the C library's sockets are not in use
