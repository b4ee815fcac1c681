/*
 * Exercises the Winsock calls for start-up, connections, select, options, name lookup and address
 * conversion, along with the codes that failures leave in WSAGetLastError. Tests on the fixture
 * run between one WSAStartup and its matching WSACleanup, while the start-up test stands outside
 * it because it needs the library not yet started. Connected tests begin alike: a LoopbackListener
 * listens and connected() opens a client socket to its port. Where the peer must send, read or
 * close, it accepts that connection first.
 */
#include "Win32/Windows.h"

#include "Support/LoopbackListener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using testsupport::LoopbackListener;

namespace {

// WSAStartup for the test's scope.
class WinSock : public testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        // A fatal failure here makes gtest skip the test body, so no test runs on a library that
        // did not start.
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
    }
    void TearDown() override { WSACleanup(); }

    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        return address;
    }

    // The connection completes in the listener's backlog, so a test can call this before accept on
    // the same thread. EXPECT is used because ASSERT cannot return from a function with a result;
    // after a failed connect the caller still gets the socket.
    static SOCKET connected(std::uint16_t port) {
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        const sockaddr_in address = loopback(port);
        EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << WSAGetLastError();
        return s;
    }

    // select on one socket: which of read, write and exception it reports, as "rwe" letters.
    static std::string readiness(SOCKET s, bool read, bool write, bool except, long milliseconds) {
        fd_set r, w, e;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&e);
        if (read) FD_SET(s, &r);
        if (write) FD_SET(s, &w);
        if (except) FD_SET(s, &e);
        // timeval wants seconds and microseconds: 5000 ms becomes {5, 0}, and 0 ms becomes {0, 0},
        // which polls without waiting.
        timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
        // Winsock ignores the first argument, so 0 will do. The call rewrites the sets in place,
        // leaving only the sockets that are ready.
        const int count = select(0, &r, &w, &e, &timeout);
        std::string letters =
            (FD_ISSET(s, &r) ? "r" : "") + std::string(FD_ISSET(s, &w) ? "w" : "") + (FD_ISSET(s, &e) ? "e" : "");
        // The count is the total over the three sets, so with one socket it equals the number of
        // letters: 0 with "" on a timeout, 1 with "r". A failed select returns -1 and is caught
        // here too.
        EXPECT_EQ(count, static_cast<int>(letters.size()));
        return letters;
    }
};

TEST(WinSockStartup, VersionsAndCallsBeforeStartup) {
    // Nothing may hold a start-up at this point; the fixture keeps to that by pairing its own
    // start with a cleanup.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 0), nullptr), WSAEFAULT);
    // A request above the highest supported version succeeds and is answered with that highest
    // one, so 3.1 yields 2.2. The two refused calls before it do not count as starts.
    ASSERT_EQ(WSAStartup(MAKEWORD(3, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 0));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));

    // Sockets live until the last cleanup, which closes them.
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_NE(s, 0u);
    // Two starts succeeded, so the first cleanup only lowers the count and the socket still takes
    // ioctlsocket. The second one ends the library, and closesocket then reports that it is not
    // started rather than a bad handle.
    EXPECT_EQ(WSACleanup(), 0);
    u_long nonBlocking = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &nonBlocking), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(WinSock, ConnectsSendsAndReceivesOverLoopback) {
    LoopbackListener peer;
    ASSERT_TRUE(peer.listening()) << peer.error();
    const SOCKET s = connected(peer.port());
    ASSERT_TRUE(peer.accept(5000));

    ASSERT_TRUE(peer.send("pong"));
    // Waiting for readability first makes sure the bytes have arrived before FIONREAD counts them.
    EXPECT_EQ(readiness(s, true, false, false, 5000), "r");
    u_long available = 0;
    EXPECT_EQ(ioctlsocket(s, FIONREAD, &available), 0);
    EXPECT_EQ(available, 4u);
    char buffer[16] = {};
    // MSG_PEEK copies two bytes without taking them, so the next recv still gets all four.
    EXPECT_EQ(recv(s, buffer, 2, MSG_PEEK), 2);
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");

    // A closed connection reads as readable and then as end of data.
    peer.closeConnection();
    EXPECT_EQ(readiness(s, true, false, false, 5000), "r");
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSock, ShutdownEndsAReceiveWaitingOnAnotherThread) {
    LoopbackListener peer;
    ASSERT_TRUE(peer.listening()) << peer.error();
    const SOCKET s = connected(peer.port());
    ASSERT_TRUE(peer.accept(5000));
    // recv returns a byte count, 0 or SOCKET_ERROR (-1), so -2 can only mean that the reader
    // stored nothing.
    int received = -2;
    std::thread reader([&] {
        char buffer[8];
        received = recv(s, buffer, sizeof buffer, 0);
    });
    // Nothing waits for the reader to block, so this may run before or during its recv; 0 is
    // expected in either order. The join must precede the check, as it makes the reader's write to
    // received visible here.
    EXPECT_EQ(shutdown(s, SD_BOTH), 0);
    reader.join();
    EXPECT_EQ(received, 0);
    // The valid modes are 0 to 2 (SD_RECEIVE, SD_SEND, SD_BOTH), so 7 is refused for its value.
    EXPECT_EQ(shutdown(s, 7), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

    const SOCKET unconnected = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(shutdown(unconnected, SD_BOTH), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    closesocket(unconnected);
    closesocket(s);
}

TEST_F(WinSock, NamesTheConnectedPeerAndTheSocketsOwnAddress) {
    LoopbackListener peer;
    ASSERT_TRUE(peer.listening()) << peer.error();
    const SOCKET s = connected(peer.port());
    sockaddr_in name{};
    int size = sizeof name;
    ASSERT_EQ(getpeername(s, reinterpret_cast<sockaddr*>(&name), &size), 0);
    EXPECT_EQ(size, static_cast<int>(sizeof name));
    EXPECT_EQ(name.sin_family, AF_INET);
    EXPECT_EQ(ntohs(name.sin_port), peer.port());
    EXPECT_EQ(ntohl(name.sin_addr.s_addr), INADDR_LOOPBACK);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&name), &size), 0);
    // The socket was never bound explicitly; connect gave it a local port.
    EXPECT_NE(name.sin_port, 0);
    // The size is an input as well as an output: 4 bytes cannot hold a sockaddr_in, so the call
    // must fail.
    size = 4;
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&name), &size), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    const SOCKET unconnected = socket(AF_INET, SOCK_STREAM, 0);
    size = sizeof name;
    EXPECT_EQ(getpeername(unconnected, reinterpret_cast<sockaddr*>(&name), &size), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    closesocket(unconnected);
    closesocket(s);
}

TEST_F(WinSock, PeerReceivesTheBytesSentIncludingZeroBytes) {
    LoopbackListener peer;
    ASSERT_TRUE(peer.listening()) << peer.error();
    const SOCKET s = connected(peer.port());
    ASSERT_TRUE(peer.accept(5000));
    // The length is 5 + 1 + 5 = 11. It is given explicitly here and in the expected string, since
    // a string built from the bare literal would stop at the zero byte.
    EXPECT_EQ(send(s, "hello\0world", 11, 0), 11);
    // Closing comes before the read because readUntilClosed needs the end of the connection to
    // finish.
    closesocket(s);
    EXPECT_EQ(peer.readUntilClosed(5000), std::string("hello\0world", 11));
}

TEST_F(WinSock, NonBlockingConnectReportsItsOutcomeThroughSelect) {
    LoopbackListener peer;
    ASSERT_TRUE(peer.listening()) << peer.error();
    struct Case {
        std::uint16_t port;
        const char* expected;  // what select reports for write + exception
        int pendingError;
    };
    // Winsock reports a finished non-blocking connect in the write set and a failed one in the
    // exception set, hence "w" for the listening port and "e" for the unused one.
    for (const Case& c : {Case{peer.port(), "w", 0}, Case{LoopbackListener::unusedPort(), "e", WSAECONNREFUSED}}) {
        SCOPED_TRACE(c.port);
        const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        u_long nonBlocking = 1;
        ASSERT_EQ(ioctlsocket(s, FIONBIO, &nonBlocking), 0);
        const sockaddr_in address = loopback(c.port);
        const int result = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // A loopback connect may finish at once, so the error code is checked only if the call did
        // not succeed.
        if (result == SOCKET_ERROR) {
            EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        }
        EXPECT_EQ(readiness(s, false, true, true, 5000), c.expected);
        int error = -1;
        int length = sizeof error;
        EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
        EXPECT_EQ(error, c.pendingError);
        EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
        EXPECT_EQ(error, 0);  // reading the error cleared it
        closesocket(s);
    }

    // A connected non-blocking socket without data: nothing to read, and recv would wait.
    const SOCKET s = connected(peer.port());
    ASSERT_TRUE(peer.accept(5000));
    u_long nonBlocking = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &nonBlocking), 0);
    // A zero timeout polls, so the empty result means that no data is there now.
    EXPECT_EQ(readiness(s, true, false, false, 0), "");
    char byte;
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    closesocket(s);
}

TEST_F(WinSock, SendingToAClosedPeerFailsWithoutEndingTheProcess) {
    LoopbackListener peer;
    ASSERT_TRUE(peer.listening()) << peer.error();
    const SOCKET s = connected(peer.port());
    ASSERT_TRUE(peer.accept(5000));
    peer.closeConnection();
    int result = 0;
    // The first sends can succeed, since they only hand bytes to the local stack before the peer's
    // reset comes back. The loop therefore repeats until one fails, at most 100 times. On POSIX
    // systems such a write raises SIGPIPE by default, which would end the test program here.
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i) result = send(s, "data", 4, 0);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_TRUE(WSAGetLastError() == WSAECONNRESET || WSAGetLastError() == WSAECONNABORTED) << WSAGetLastError();
    closesocket(s);
}

TEST_F(WinSock, RefusedBlockingConnect) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(LoopbackListener::unusedPort());
    EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);
}

TEST_F(WinSock, ResolvesNamesAndDottedAddresses) {
    for (const char* name : {"localhost", "127.0.0.1"}) {
        const hostent* host = gethostbyname(name);
        ASSERT_NE(host, nullptr) << name;
        EXPECT_EQ(host->h_addrtype, AF_INET);
        EXPECT_EQ(host->h_length, 4);
        ASSERT_NE(host->h_addr, nullptr);
        in_addr first;
        std::memcpy(&first, host->h_addr, 4);
        // Only the first octet is compared, so any 127.x.x.x address passes for localhost.
        EXPECT_EQ(first.S_un.S_un_b.s_b1, 127) << name;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    ASSERT_EQ(getaddrinfo("127.0.0.1", "11111", &hints, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ai_family, AF_INET);
    EXPECT_EQ(list->ai_socktype, SOCK_STREAM);
    const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    EXPECT_EQ(ntohs(address->sin_port), 11111);
    EXPECT_EQ(ntohl(address->sin_addr.s_addr), 0x7f000001u);
    freeaddrinfo(list);

    // AI_NUMERICHOST rules out a name lookup, so the text must be an address itself and the
    // failure does not depend on a resolver.
    hints.ai_flags = AI_NUMERICHOST;
    EXPECT_EQ(getaddrinfo("not.an.address", nullptr, &hints, &list), WSAHOST_NOT_FOUND);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    // Only IPv4 is supported: the IPv6 family is refused both as a lookup hint and for a new
    // socket.
    hints.ai_family = AF_INET6;
    EXPECT_EQ(getaddrinfo("127.0.0.1", nullptr, &hints, &list), WSAEAFNOSUPPORT);
    EXPECT_EQ(socket(AF_INET6, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

TEST(WinSockAddresses, DottedTextAndByteOrder) {
    struct Case {
        const char* text;
        std::uint32_t hostOrder;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7f000001u}, {"10.1.2.3", 0x0a010203u}, {"0x7f.1", 0x7f000001u},
        {"1.2.3.256", INADDR_NONE}, {"", INADDR_NONE},         {"host.example", INADDR_NONE},
    };
    // INADDR_NONE has all bits set, so ntohl leaves it unchanged and the failing cases can share
    // the comparison.
    for (const Case& c : cases) EXPECT_EQ(ntohl(static_cast<std::uint32_t>(inet_addr(c.text))), c.hostOrder) << c.text;
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);

    const u_short port = htons(0x1234);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&port)[0], 0x12);
    EXPECT_EQ(ntohs(port), 0x1234);
}

TEST(WinSockSets, HoldEachSocketOnceUpToTheirSize) {
    fd_set set;
    FD_ZERO(&set);
    // A Winsock set is a counted array of handles rather than a bit mask, so plain numbers serve
    // and no socket need be open. The repeated 8 is not stored twice.
    FD_SET(8, &set);
    FD_SET(8, &set);
    FD_SET(12, &set);
    EXPECT_EQ(set.fd_count, 2u);
    EXPECT_TRUE(FD_ISSET(12, &set));
    FD_CLR(8, &set);
    EXPECT_FALSE(FD_ISSET(8, &set));
    EXPECT_TRUE(FD_ISSET(12, &set));
    // Socket 12 is still in the set, so FD_SETSIZE - 1 of these fit and the rest are dropped
    // without growing the count.
    for (SOCKET s = 100; s < 100 + 2 * FD_SETSIZE; ++s) FD_SET(s, &set);
    EXPECT_EQ(set.fd_count, static_cast<u_int>(FD_SETSIZE));
}

TEST_F(WinSock, SelectAndOptionsRejectWhatTheyCannotDo) {
    fd_set r;
    FD_ZERO(&r);
    timeval none{0, 0};
    // Winsock refuses a select whose sets are all empty, even with a zero timeout.
    EXPECT_EQ(select(0, &r, &r, &r, &none), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    FD_SET(0x7777, &r);
    EXPECT_EQ(select(0, &r, nullptr, nullptr, &none), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    const BOOL yes = TRUE;
    EXPECT_EQ(setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes), 0);
    int value = 0, length = sizeof value;
    EXPECT_EQ(getsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value), &length), 0);
    // An enabled flag is only promised to be nonzero, so it is not compared with TRUE.
    EXPECT_NE(value, 0);
    EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&value), &length), 0);
    EXPECT_EQ(value, SOCK_STREAM);
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7fff, reinterpret_cast<const char*>(&yes), sizeof yes), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    // The option value is a 4-byte BOOL, so a stated length of 1 is too short and gives WSAEFAULT,
    // unlike the unknown option above.
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&yes), 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    closesocket(s);
}

}  // namespace
