/*
 * Pins down the text protocol of the debug link byte for byte, and the conditions under which it
 * connects. A message is a kind and its fields, each closed by &, with one zero byte at the end.
 * In the network tests a loopback listener plays the tool: the link connects and sends, is
 * destroyed to close the connection, and the listener then reads the stream to its end. The module
 * tests go from the command line to the log lines that arrive.
 */
#include "Modules/Core/FDebugLinkModule.h"

#include "Support/Engine/ModuleTesting.h"
#include "Support/LoopbackListener.h"
#include "Utilities/FLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using testsupport::LoopbackListener;
using namespace std::string_literals;

namespace {

// How a pointer is printed depends on the standard library, so expected texts are formed with a
// stream instead of being written out.
std::string printed(const void* object) {
    std::ostringstream out;
    out << object;
    return out.str();
}

// What the link sends when it connects: every channel from the head of the list, then the
// closing announcement with an empty name.
std::string channelAnnouncement() {
    // Walks the live channel list, so the expectation follows whatever channels this program has.
    // A channel named Warn gives "MSG_LOG_TYPE&Warn&" and a zero byte.
    std::string bytes;
    for (const FLogChannel* channel = FLogChannel::first(); channel; channel = channel->m_next) {
        bytes += "MSG_LOG_TYPE&"s + channel->m_name + "&" + '\0';
    }
    return bytes + "MSG_LOG_TYPE&&"s + '\0';
}

// The s suffix on the expected texts is essential: without it a literal would end at its first
// zero byte, and the closing zero would go unchecked.
TEST(FDebugLinkMessage, KindFieldsSeparatorsAndClosingZero) {
    const int object = 0;
    struct Case {
        std::string built;
        std::string expected;
    };
    // Characters that cannot be sent as they are get replaced one for one: & becomes +, a zero
    // byte a space, and each accented letter a hyphen. The largest number, 4294967295, does not
    // fit into 32 signed bits.
    const Case cases[] = {
        {FDebugLinkMessage("MSG_CLEAR_WIDGETS").bytes(), "MSG_CLEAR_WIDGETS&\0"s},
        {FDebugLinkMessage("MSG_LOG").text("File").text(FString(u"mounted \u00e9t\u00e9")).bytes(),
         "MSG_LOG&File&mounted -t-&\0"s},
        {FDebugLinkMessage("MSG_VRAM_ALLOCATION").number(1).number(-2).number(4294967295LL).bytes(),
         "MSG_VRAM_ALLOCATION&1&-2&4294967295&\0"s},
        {FDebugLinkMessage("MSG_ASSET_STATE").address(&object).number(4).bytes(),
         "MSG_ASSET_STATE&" + printed(&object) + "&4&\0"s},
        // Separators and zero bytes inside a field cannot end it early.
        {FDebugLinkMessage("MSG_LOG").text("Warn").text("a&b\0c"s).bytes(), "MSG_LOG&Warn&a+b c&\0"s},
        {FDebugLinkMessage("MSG_LOG").text("Warn").text(FString(u"x&&\0y"s)).bytes(), "MSG_LOG&Warn&x++ y&\0"s},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(FDebugLink, HostComesFromTheSecondArgument) {
    struct Case {
        const char16_t* commandLine;
        bool wanted;
        const char* host;
    };
    // The switch counts only as the first argument after the program and only in lower case. A
    // quoted program path with spaces is still one argument.
    const Case cases[] = {
        {u"glintmoor.exe", false, ""},
        {u"glintmoor.exe /lang:fr /debug", false, ""},
        {u"glintmoor.exe /Debug", false, ""},
        {u"glintmoor.exe /debug", true, "127.0.0.1"},
        {u"\"C:\\Program Files\\Glintmoor\\glintmoor.exe\" /debug /lang:fr", true, "127.0.0.1"},
        {u"glintmoor.exe /debug:monitor.lan", true, "monitor.lan"},
        {u"glintmoor.exe /debugXmonitor", true, "monitor"},  // one separator character is skipped
        {u"glintmoor.exe /debug:", true, "127.0.0.1"},  // no host: the local machine
        {u"glintmoor.exe \"/debug:10.0.0.7\"", true, "10.0.0.7"},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a wanted case that leaves the host unset fails. For
        // unwanted cases the host is not checked.
        std::string host = "unchanged";
        EXPECT_EQ(FDebugLink::hostFromCommandLine(c.commandLine, host), c.wanted) << FString(c.commandLine).toUtf8();
        if (c.wanted) {
            EXPECT_EQ(host, c.host);
        }
    }
}

TEST(FDebugLink, ToolReceivesTheAnnouncementAndMessagesExactly) {
    LoopbackListener tool;
    ASSERT_TRUE(tool.listening()) << tool.error();

    auto link = std::make_unique<FDebugLink>();
    ASSERT_TRUE(link->connect("localhost", tool.port()));
    EXPECT_TRUE(link->connected());
    // The connection can be complete before it is accepted, because the system queues it for the
    // listener; this is why one thread can play both sides.
    ASSERT_TRUE(tool.accept(5000));
    const int asset = 0;
    link->log("Warn", u"low memory & more");
    // The link only prints these addresses: the object is a plain int, yet its type is sent as
    // FAsset and its name as the address again.
    link->assetType(&asset);
    link->assetName(&asset);
    link->reparentWidget(&asset, nullptr);
    // Destroying the link closes the connection, which readUntilClosed waits for.
    link.reset();

    const std::string expected = channelAnnouncement() + "MSG_LOG&Warn&low memory + more&\0"s + "MSG_ASSET_TYPE&" +
                                 printed(&asset) + "&FAsset&\0"s + "MSG_ASSET_NAME&" + printed(&asset) + "&" +
                                 printed(&asset) + "&\0"s + "MSG_REPARENT_WIDGET&" + printed(&asset) + "&" +
                                 printed(nullptr) + "&\0"s;
    EXPECT_EQ(tool.readUntilClosed(5000), expected);
}

TEST(FDebugLink, AbsentOrSilentToolLeavesTheLinkUnconnected) {
    // Nothing listens: refused at once.
    FDebugLink refused;
    EXPECT_FALSE(refused.connect("127.0.0.1", LoopbackListener::unusedPort()));
    EXPECT_FALSE(refused.connected());
    // Messages on an unconnected link are dropped, so callers need not check the connection first.
    refused.log("Warn", u"dropped");
    refused.clearWidgets();

    // A tool that takes one connection and then does not answer: the next attempt gives up
    // after the time-out instead of waiting for the system's.
    LoopbackListener silent(0, 0);
    ASSERT_TRUE(silent.listening()) << silent.error();
    FDebugLink first, second;
    ASSERT_TRUE(first.connect("127.0.0.1", silent.port(), 5000));
    EXPECT_FALSE(second.connect("127.0.0.1", silent.port(), 100));
    EXPECT_FALSE(second.connected());
    second.framesPerSecond(60);
}

class DebugLinkModule : public EngineTest {};

TEST_F(DebugLinkModule, DebugSwitchConnectsToTheLocalToolAndSendsLogLines) {
    // The module takes no port, so the listener has to use the fixed one, and the test is skipped
    // if another program holds it.
    LoopbackListener tool(FDebugLink::k_port);
    if (!tool.listening()) GTEST_SKIP() << "the debug port is busy: " << tool.error();

    auto module = std::make_unique<FDebugLinkModule>(u"glintmoor.exe /debug");
    EXPECT_EQ(module->startGroup(), 2);
    EXPECT_TRUE(module->link().connected());
    EXPECT_EQ(getService<FDebugLinkService>(FEngine::k_slotDebugLink), &module->link());
    ASSERT_TRUE(tool.accept(5000));
    F_LOG(Warn) << "saved & closed";
    // Ends the connection and withdraws the service, so the line logged next must be missing from
    // the stream.
    module.reset();
    F_LOG(Warn) << "after the link";  // no longer sent anywhere

    EXPECT_EQ(tool.readUntilClosed(5000), channelAnnouncement() + "MSG_LOG&Warn&saved + closed&\0"s);
    EXPECT_EQ(getService<FDebugLinkService>(FEngine::k_slotDebugLink), nullptr);
}

TEST_F(DebugLinkModule, WithoutTheSwitchTheServiceExistsAndSendsNothing) {
    // The last command line is that of the test program itself, so the tests must not be started
    // with /debug as the first argument.
    for (const FString& commandLine :
         {FString(u"glintmoor.exe"), FString(u"glintmoor.exe /lang:fr /debug"), FString(GetCommandLineW())}) {
        FDebugLinkModule module(commandLine);
        EXPECT_FALSE(module.link().connected());
        ASSERT_NE(getService<FDebugLinkService>(FEngine::k_slotDebugLink), nullptr);
        getService<FDebugLinkService>(FEngine::k_slotDebugLink)->clearWidgets();
        F_LOG(Warn) << "not sent";
    }
    FDebugLinkModule fromTheProcess;
    EXPECT_FALSE(fromTheProcess.link().connected());
}

}  // namespace
