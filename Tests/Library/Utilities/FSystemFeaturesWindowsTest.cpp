#include "Utilities/FSystemFeaturesWindows.h"

#include "Modules/Core/FEngine.h"

#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

OSVERSIONINFOEXW version(DWORD platform, DWORD major, DWORD minor, WORD suite = 0) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.wSuiteMask = suite;
    return info;
}

TEST(FSystemFeaturesWindows, KindAndPersonalEditionOfAcceptedSystems) {
    struct Case {
        OSVERSIONINFOEXW info;
        std::int32_t kind;
        std::int32_t personal;
    };
    const WORD personal = VER_SUITE_PERSONAL;
    const Case cases[] = {
        {version(VER_PLATFORM_WIN32_WINDOWS, 4, 0), 1, 0},
        {version(VER_PLATFORM_WIN32_WINDOWS, 4, 10, personal), 2, 0},  // the flag is for NT only
        {version(VER_PLATFORM_WIN32_WINDOWS, 4, 90), 3, 0},
        {version(VER_PLATFORM_WIN32_WINDOWS, 5, 0), 3, 0},
        {version(VER_PLATFORM_WIN32_NT, 5, 0, personal), 4, 0},
        {version(VER_PLATFORM_WIN32_NT, 5, 1, personal), 5, 1},  // XP Home
        {version(VER_PLATFORM_WIN32_NT, 5, 2), 5, 0},
        {version(VER_PLATFORM_WIN32_NT, 6, 0, personal), 6, 1},
        {version(VER_PLATFORM_WIN32_NT, 10, 0), 6, 0},
        {version(7, 1, 0, personal), 6, 1},  // another family
    };
    for (const Case& c : cases) {
        const FSystemFeaturesWindows features(c.info);
        EXPECT_EQ(features.kind(), c.kind)
            << c.info.dwPlatformId << " " << c.info.dwMajorVersion << "." << c.info.dwMinorVersion;
        EXPECT_EQ(features.personal(), c.personal) << c.info.dwPlatformId << " " << c.info.dwMajorVersion;
    }
}

TEST(FSystemFeaturesWindows, RunningSystemIsSupported) {
    const FSystemFeaturesWindows running;
    EXPECT_EQ(running.kind(), FSystemFeaturesWindows::k_windowsNt6);
    EXPECT_EQ(running.personal(), 0);
    EXPECT_EQ(FSystemFeaturesWindows::runningKind(), running.kind());
    const FEngine engine;  // the engine checks the system as it is built
    EXPECT_EQ(engine.systemFeatures().kind(), running.kind());
}

TEST(FSystemFeaturesWindows, UnsupportedSystemsAreRefusedWithTheirText) {
    struct Case {
        OSVERSIONINFOEXW info;
        const char* text;
        int line;
    };
    const Case cases[] = {
        {version(VER_PLATFORM_WIN32s, 3, 1), "dwPlatformId (VER_PLATFORM_WIN32s)", 34},
        {version(VER_PLATFORM_WIN32_WINDOWS, 3, 95),
         "dwPlatformId (VER_PLATFORM_WIN32_WINDOWS), dwMajorVersion (3) < 4", 42},
        {version(VER_PLATFORM_WIN32_NT, 2, 0), "dwPlatformId (VER_PLATFORM_WIN32_NT), dwMajorVersion (2) < 3", 92},
        {version(VER_PLATFORM_WIN32_NT, 3, 51), "dwPlatformId (VER_PLATFORM_WIN32_NT), dwMajorVersion (3) -- NT 3.x",
         98},
        {version(VER_PLATFORM_WIN32_NT, 4, 0), "dwPlatformId (VER_PLATFORM_WIN32_NT), dwMajorVersion (4) -- NT 4.x",
         104},
    };
    FErrorReporter& reporter = FErrorReporter::instance();
    for (const Case& c : cases) {
        reporter.resetForTest();
        std::string shown;
        reporter.setMessageBoxForTest([&](const std::string& text, const std::string&) { shown = text; });
        EXPECT_THROW(FSystemFeaturesWindows{c.info}, FDebug::CordavinException);
        const std::string expected = messageText(17).toUtf8() + "\n\n" + c.text +
                                     "\n\n..\\..\\..\\Source\\Utilities\\" + "FSystemFeaturesWindows.cpp (" +
                                     std::to_string(c.line) + ")";
        EXPECT_EQ(shown, expected);
    }
    reporter.setMessageBoxForTest({});
    reporter.resetForTest();
}

}  // namespace
