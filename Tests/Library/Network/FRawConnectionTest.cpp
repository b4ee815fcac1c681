// The TCP wrapper as a server and a client on loopback: bind, listen and accept with the two
// addresses, streams sent and received through both connection kinds, and the failures that
// close the socket.
#include "Network/FRawConnection.h"
#include "Network/FSmartRawConnection.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FFileStreambuf.h"
#include "Utilities/FMemoryStreambuf.h"

#include "Library/Network/NetworkTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using nettesting::NetworkTest;

FSharedPtr<FSocketAddress> loopback(int port) {
    return makeSharedPtr<FSocketAddress>(resolveAddress(makeSharedString(u"127.0.0.1"), port));
}

FSharedPtr<FSocketAddress> copyOf(const FSocketAddress& address) { return makeSharedPtr<FSocketAddress>(address); }

TEST_F(NetworkTest, ASocketBindsListensAndAcceptsWithBothAddresses) {
    FRawConnection server;
    ASSERT_TRUE(server.bind(loopback(0)));
    ASSERT_TRUE(server.local().m_valid);
    const std::uint16_t port = server.local().m_port;
    EXPECT_NE(port, 0);
    ASSERT_TRUE(server.listen(4));
    server.m_receiveWait = 250;

    // Nobody has connected yet: none within the wait, and the server stays open.
    EXPECT_EQ(server.accept(20), nullptr);
    EXPECT_TRUE(server.isOpen());

    FSmartRawConnection client;
    ASSERT_TRUE(client.connect(copyOf(server.local())));
    const std::unique_ptr<FRawConnection> accepted = server.accept(1000);
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(accepted->isOpen());
    EXPECT_EQ(accepted->m_receiveWait, 250);
    EXPECT_EQ(accepted->local().m_port, port);
    EXPECT_EQ(accepted->local().m_address, loopback(0)->m_address);
    EXPECT_TRUE(accepted->peer().m_valid);
    EXPECT_EQ(accepted->peer().m_address, loopback(0)->m_address);
    EXPECT_EQ(client.socket().peer().m_port, port);

    // Client to server: the stream's remaining bytes; the server's receive fills at most the
    // room of its output stream.
    const std::string request = "GET hello";
    FMemoryStreambuf requestStream(request.data(), request.size());
    requestStream.sbumpc();  // already read bytes are not sent
    ASSERT_TRUE(client.sendStream(requestStream));
    const testsupport::TempDir folder;
    const std::filesystem::path file = folder / "received.bin";
    {
        FFileStreambufOutInterface out(FString::fromUtf8(file.string()), 5);
        EXPECT_EQ(accepted->receiveInto(out), 5);
    }
    EXPECT_EQ(testsupport::readFile(file), "ET he");

    // Server to client: a stream sent in one piece, then taken in exact counts.
    const std::string reply = "replies";
    FMemoryStreambuf replyStream(reply.data(), reply.size());
    EXPECT_EQ(accepted->sendStream(replyStream), 7);
    std::int32_t budget = 1000;
    ASSERT_TRUE(client.fill(4, budget));
    std::stringbuf first, rest;
    EXPECT_EQ(client.readInto(first, false), 4);
    budget = 1000;
    client.fill(3, budget);
    EXPECT_EQ(client.readInto(rest, true), 3);
    EXPECT_EQ(first.str() + "|" + rest.str(), "repl|ies");
    EXPECT_EQ(client.readInto(rest, true), 0);
}

TEST_F(NetworkTest, ABindToATakenAddressFailsAndClosesTheSocket) {
    FRawConnection first;
    ASSERT_TRUE(first.bind(loopback(0)));
    ASSERT_TRUE(first.listen(1));
    FRawConnection second;
    EXPECT_FALSE(second.bind(copyOf(first.local())));
    EXPECT_EQ(second.error(), k_netAddressInUse);
    EXPECT_FALSE(second.isOpen());
    EXPECT_FALSE(second.local().m_valid);
    // A closed socket cannot listen or accept.
    EXPECT_FALSE(second.listen(1));
    EXPECT_EQ(second.accept(10), nullptr);
}

}  // namespace
