#include "Support/Engine/NullGraphicsService.h"
#include "Support/Engine/ModuleTesting.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Core/FProcessModule.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformServices.h"
#include "Win32/KernelInternal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

FSwitchMap switchesOf(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
    FSwitchMap map;
    for (const auto& [name, value] : entries) map[name] = value;
    return map;
}

std::string show(const FSwitchMap& map) {
    std::string text;
    for (const auto& [name, value] : map) text += "[" + name.toUtf8() + "=" + value.toUtf8() + "]";
    return text;
}

// A started process module on a fake clock, and its main-loop service.
class ProcessModule : public EngineTest {
protected:
    FMainLoopService& startLoop() {
        m_module = std::make_unique<FProcessModule>(makeSharedString(u""));
        m_module->start();
        m_module->startComplete();
        return *getService<FMainLoopService>(FEngine::k_slotMainLoop);
    }

    FakeClock m_clock{1};
    std::unique_ptr<FProcessModule> m_module;
};

}  // namespace

TEST(CommandLine, ParsesSwitchesValuesAndPositionalTexts) {
    struct Case {
        const char16_t* line;
        FSwitchMap switches;
    };
    const Case cases[] = {
        {u"", {}},
        {u"/debug /lang:fr \"a b\"", switchesOf({{u"debug", u""}, {u"lang", u"fr"}, {u"0", u"a b"}})},
        {u"/lang: word", switchesOf({{u"lang", u""}, {u"0", u"word"}})},
        {u"\"never closed", switchesOf({{u"0", u"never closed"}})},
        {u"/x:\"q  v\" tail", switchesOf({{u"x", u"q  v"}, {u"0", u"tail"}})},
        {u"one two\tthree", switchesOf({{u"0", u"one"}, {u"1", u"two"}, {u"2", u"three"}})},
        {u"/a:1 /a:2", switchesOf({{u"a", u"2"}})},
        {u"  /Debug2  ", switchesOf({{u"Debug2", u""}})},
        {u"/v:a\"b", switchesOf({{u"v", u"a\"b"}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(FProcessModule::parseCommandLine(c.line)), show(c.switches)) << FString(c.line).toUtf8();
    }
}

TEST(CommandLine, SkipsAMalformedSwitchWithALogLineAndKeepsTheRest) {
    struct Case {
        const char16_t* line;
        FSwitchMap switches;
        const char* token;
    };
    const Case cases[] = {
        {u"/a/b /c", switchesOf({{u"c", u""}}), "/a/b"},
        {u"/:v /d", switchesOf({{u"d", u""}}), "/:v"},
        {u"/bad-name:\"x y\" /ok", switchesOf({{u"ok", u""}}), "/bad-name:\"x"},
        {u"first /a.b", switchesOf({{u"0", u"first"}}), "/a.b"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        FLogHooks::setSink([&](const std::string& line) { lines.push_back(line); });
        const FSwitchMap parsed = FProcessModule::parseCommandLine(c.line);
        FLogHooks::setSink({});
        EXPECT_EQ(show(parsed), show(c.switches)) << FString(c.line).toUtf8();
        ASSERT_EQ(lines.size(), 1u) << FString(c.line).toUtf8();
        EXPECT_NE(lines[0].find(std::string("malformed switch ignored")), std::string::npos);
        EXPECT_NE(lines[0].find(std::string(": ") + c.token + " [ @"), std::string::npos) << lines[0];
    }
}

TEST_F(ProcessModule, NamesTheApplicationAndPublishesTheSwitches) {
    FProcessModule module(makeSharedString(u"/lang:fr"));
    FMainLoopService* loop = getService<FMainLoopService>(FEngine::k_slotMainLoop);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(show(loop->switches()), "[lang=fr]");
    EXPECT_EQ(module.startGroup(), 13);
    EXPECT_EQ(FErrorReporter::instance().applicationTitle(), FString(u"Glintmoor 2010"));
    EXPECT_EQ(applicationName(), FString(u"Glintmoor"));
}

TEST_F(ProcessModule, StepRunsJobsPostedFromOtherThreadsOnTheMainThreadUntilQuit) {
    FMainLoopService& loop = startLoop();
    struct Probe : FBase {
        std::atomic<DWORD> thread{0};
        void where() { thread = GetCurrentThreadId(); }
    } probe;
    std::thread([&] { loop.post(makeBoundCall(&probe, &Probe::where)); }).join();
    for (int i = 0; i < 5 && !probe.thread; ++i) EXPECT_TRUE(loop.step(1));
    EXPECT_EQ(probe.thread.load(), GetCurrentThreadId());

    std::thread([&] { loop.quit(); }).join();
    EXPECT_FALSE(loop.step(1));
    EXPECT_TRUE(m_module->isQuitting());
    m_module->requestStop();
    EXPECT_TRUE(m_module->isStopped(0));
}

TEST_F(ProcessModule, TerminationSignalEndsTheMainLoop) {
    FMainLoopService& loop = startLoop();
    m_clock.advance(5);
    EXPECT_TRUE(loop.step(1));

    std::raise(SIGTERM);  // taken by the console control handler on a thread of its own
    EXPECT_TRUE(eventually([&] {
        m_clock.advance(5);
        return !loop.step(1);
    }));
}

// After a quit of another kind (the window closed), a console request still counts as handled only
// once the main loop has seen it: a second one before then ends the process at once.
TEST_F(ProcessModule, AfterAWindowQuitASecondInterruptStillEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FMainLoopService& loop = startLoop();
            loop.quit();
            loop.step(1);
            loop.step(1);
            std::raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            std::_Exit(0);
        },
        testing::ExitedWithCode(128 + SIGINT), "interrupted again");
}

// A process module going away while a console request waits for another one's main loop: the
// removal of its handler waits for the running handler, so the request must not go on waiting
// for a step of the thread that removes it.
TEST_F(ProcessModule, AModuleGoingAwayLetsAConsoleRequestWaitingForAnotherGo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A hang guard, not a timing check: the child ends with "hung" if the removal never returns.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(20));
                std::fprintf(stderr, "hung\n");
                std::_Exit(2);
            }).detach();
            auto going = std::make_unique<FProcessModule>(makeSharedString(u""));
            FMainLoopService& loop = startLoop();  // the later module receives console requests
            std::raise(SIGTERM);
            if (!eventually([&] { return m_module->isQuitting(); })) std::_Exit(4);
            going.reset();
            std::_Exit(loop.step(1) ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// In the program, whose signals are its own for the whole run: a request made before the
// process module is there reaches it when it comes and ends the main loop's first step; one
// made after it has gone is part of the close already under way, and does not end the process
// in the middle of its shutdown; a second one does, at once.
TEST_F(ProcessModule, TheProgramsRequestsBeforeAndAfterTheModuleAreNotLost) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            win32::takeCloseSignalsForTheRun();
            std::raise(SIGTERM);
            FMainLoopService& loop = startLoop();
            if (!eventually([&] { return m_module->isQuitting(); })) std::_Exit(3);
            std::_Exit(loop.step(1) ? 4 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            win32::takeCloseSignalsForTheRun();
            FMainLoopService& loop = startLoop();
            loop.requestQuit();
            loop.step(1);
            m_module.reset();
            std::raise(SIGTERM);
            if (!eventually([] { return win32::heldCloseRequestForTest() == SIGTERM; })) std::_Exit(5);
            std::fprintf(stderr, "still running\n");
            std::raise(SIGTERM);  // ends the process inside the call
            std::_Exit(0);
        },
        testing::ExitedWithCode(128 + SIGTERM), "still running(.|\n)*ending now");
}

namespace {

// The graphics service as the main loop sees it: ticks and window destruction are counted.
struct CountingGraphics : NullGraphicsService {
    void tick(std::uint32_t) override { ++ticks; }
    void destroyWindow() override { ++destroyed; }
    std::atomic<int> ticks{0};
    std::atomic<int> destroyed{0};
};

TEST_F(ProcessModule, StepTicksTheGraphicsServiceAndQuitDestroysItsWindow) {
    CountingGraphics graphics;
    FMainLoopService& loop = startLoop();
    for (int i = 0; i < 5 && graphics.ticks == 0; ++i) {
        m_clock.advance(5);  // a turn ticks once its period has passed
        EXPECT_TRUE(loop.step(1));
    }
    EXPECT_GE(graphics.ticks.load(), 1);
    EXPECT_EQ(graphics.destroyed.load(), 0);

    loop.requestQuit();  // the window is already going: nothing more to destroy
    EXPECT_EQ(graphics.destroyed.load(), 0);
    loop.quit();
    EXPECT_EQ(graphics.destroyed.load(), 1);
    EXPECT_FALSE(loop.step(1));
}

}  // namespace
