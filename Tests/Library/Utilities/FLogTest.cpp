#include "Utilities/FLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Captures finished lines and what the debug link would receive; restores the defaults after.
struct LogCapture {
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> linkMessages;

    LogCapture() {
        FLogHooks::setSink([this](const std::string& line) { lines.push_back(line); });
        FLogHooks::setDebugLinkSender(
            [this](const char* channel, const FString& text) { linkMessages.emplace_back(channel, text.toUtf8()); });
    }
    ~LogCapture() {
        FLogHooks::setSink(nullptr);
        FLogHooks::setDebugLinkSender(nullptr);
        FLogHooks::setClock(nullptr);
    }
};

TEST(FLog, LineEndsWithTheClockTimeStampAndTheLinkGetsItWithout) {
    LogCapture capture;
    FLogHooks::setClock([] { return 12345u; });
    F_LOG(File) << "mounted " << 3 << " archives";
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "mounted 3 archives [ @ 12345]");
    ASSERT_EQ(capture.linkMessages.size(), 1u);
    EXPECT_EQ(capture.linkMessages[0].first, "File");
    EXPECT_EQ(capture.linkMessages[0].second, "mounted 3 archives");
}

TEST(FLog, WithoutAClockTheStampHasNoNumberAndSuppressedLinesVanish) {
    LogCapture capture;
    F_LOG(Warn) << u"caf\u00E9";
    {
        FLogLine line(k_logWarn);
        line << "hidden";
        line.suppress();
    }
    FLogLine(k_logDev, true) << "no stamp";
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], "caf\xC3\xA9 [ @ ]");
    EXPECT_EQ(capture.lines[1], "no stamp");
}

TEST(FLog, ChannelsAreListedFromTheLastRegisteredToTheFirst) {
    std::vector<std::string> names;
    for (FLogChannel* c = FLogChannel::first(); c; c = c->m_next) names.push_back(c->m_name);
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names.front(), "Crypto");
    EXPECT_EQ(names.back(), "NetworkHttp");
    EXPECT_EQ(k_logNetworkHttp.m_parent, &k_logNetwork);
    EXPECT_EQ(k_logDatabaseLocal.m_enableFlags[1], 1u);
}

}  // namespace
