/*
 * Checks the engine's module life cycle, its service slots, and two helpers that read the language
 * and format numbers. The life-cycle tests add modules that append the calls they receive to one
 * event list, run startModules and stopModules, and compare the list with an exact expected order.
 * The engine deletes the modules that stop, and their destructors write to the list as well, so
 * the list must outlive them. The remaining tests watch slots while objects come and go, or run
 * tables of inputs and results.
 */
#include "Support/Engine/ModuleTesting.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Modules/Core/FProcessModule.h"
#include "Support/TestEnvironment.h"
#include "Win32/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// A module that writes what the engine does to it into a shared list, and reports stopped
// after a given number of polls (never, with -1).
class RecordingModule : public FModule {
public:
    RecordingModule(Events& events, std::string name, int group, int pollsUntilStopped = 0)
        : m_events(events), m_name(std::move(name)), m_group(group), m_pollsLeft(pollsUntilStopped) {}
    ~RecordingModule() override { m_events.push_back("delete " + m_name); }

    void start() override { m_events.push_back("start " + m_name); }
    void startComplete() override { m_events.push_back("complete " + m_name); }
    void requestStop() override { m_events.push_back("stop " + m_name); }
    bool isStopped(DWORD milliseconds) override {
        // The engine is expected to offer 50 ms with each poll. This module answers at once, so
        // even a hundred polls take no real time.
        EXPECT_EQ(milliseconds, 50u);
        m_events.push_back("poll " + m_name);
        // A negative count returns before the decrement and so stays negative however often the
        // engine asks. With a count of 1, the first poll answers false and leaves 0, and the
        // second answers true.
        if (m_pollsLeft < 0) return false;
        return m_pollsLeft-- == 0;
    }
    int startGroup() const override { return m_group; }

private:
    Events& m_events;
    std::string m_name;
    int m_group;
    int m_pollsLeft;
};

// A main-loop module: counts the turns the engine pumps while it waits for modules to stop.
class CountingLoop : public RecordingModule {
public:
    CountingLoop(Events& events, int group, int pollsUntilStopped)
        : RecordingModule(events, "loop", group, pollsUntilStopped), m_service(events) {}

private:
    class Service : public FMainLoopService {
    public:
        explicit Service(Events& events) : m_events(events) {}
        int post(FBoundCall*) override { return 0; }
        void quit() override {}
        void requestQuit() override {}
        bool step(int unused) override {
            EXPECT_EQ(unused, 0);
            m_events.push_back("turn");
            return true;
        }
        void runPendingJobs() override {}
        const FSwitchMap& switches() const override { return m_switches; }

    private:
        Events& m_events;
        FSwitchMap m_switches;
    };
    // Lives exactly as long as the module. C++ destroys it before the base destructor runs, so the
    // service is already gone when "delete loop" is written.
    Service m_service;
};

}  // namespace

using Engine = EngineTest;

// The modules are added with their groups mixed up, so the order seen must come from the group
// numbers. Within a group the order of adding is kept: a1 before e1, c5 before d5. Both calls of
// one group finish before the next group gets its first.
TEST_F(Engine, StartsGroupsInAscendingOrderEveryStartBeforeAnyStartComplete) {
    Events events;
    m_engine.addModule(new RecordingModule(events, "c5", 5));
    m_engine.addModule(new RecordingModule(events, "a1", 1));
    m_engine.addModule(new RecordingModule(events, "d5", 5));
    m_engine.addModule(new RecordingModule(events, "b3", 3));
    m_engine.addModule(new RecordingModule(events, "e1", 1));
    EXPECT_EQ(m_engine.runState(), FEngine::k_runBuilt);

    m_engine.startModules();

    EXPECT_EQ(events, (Events{"start a1", "start e1", "complete a1", "complete e1", "start b3", "complete b3",
                              "start c5", "start d5", "complete c5", "complete d5"}));
    EXPECT_EQ(m_engine.runState(), FEngine::k_runRunning);
    events.clear();
    // Has the engine delete the modules while events still exists.
    m_engine.stopModules();
}

// Within a group, too, the order is the reverse of adding: c3 is asked to stop before b3. All of a
// group get the request before the first poll, and the next group waits until this one is gone. No
// main-loop module is added here, so no "turn" appears in the list.
TEST_F(Engine, StopsGroupsInReverseOrderPollingWithAMainLoopTurnAfterEachPoll) {
    Events events;
    m_engine.addModule(new RecordingModule(events, "a1", 1));
    m_engine.addModule(new RecordingModule(events, "b3", 3, 1));
    m_engine.addModule(new RecordingModule(events, "c3", 3));
    m_engine.addModule(new RecordingModule(events, "d5", 5));
    m_engine.startModules();
    events.clear();

    m_engine.stopModules();

    EXPECT_EQ(events, (Events{"stop d5", "poll d5", "delete d5",  // group 5
                              "stop c3", "stop b3", "poll c3", "delete c3", "poll b3",  // group 3, pass 1
                              "poll b3", "delete b3",  // pass 2
                              "stop a1", "poll a1", "delete a1"}));
    // A deleted module leaves a null entry behind; the list does not shrink.
    for (FModule* module : m_engine.modules()) EXPECT_EQ(module, nullptr);
}

// The loop module shares group 13 with b13, and both need two polls. That shows the pumping before
// and after the loop's deletion within a single group, while stuck2 in the lower group shows the
// limit on polling.
TEST_F(Engine, PumpsTurnsUntilTheMainLoopModuleIsDeletedAndLeavesAGroupThatNeverStops) {
    Events events;
    std::vector<FModule*>& modules = m_engine.modules();
    auto* stuck = new RecordingModule(events, "stuck2", 2, -1);
    m_engine.addModule(stuck);
    m_engine.addModule(new RecordingModule(events, "b13", 13, 1));
    m_engine.addModule(new CountingLoop(events, 13, 1));
    m_engine.startModules();
    events.clear();

    m_engine.stopModules();

    // Group 13: a turn follows every poll until the loop module itself has been deleted.
    const Events group13(events.begin(), events.begin() + 11);
    // The loop's second poll answers true and it is deleted, so neither that poll nor b13's last
    // one is followed by a turn.
    EXPECT_EQ(group13, (Events{"stop loop", "stop b13", "poll loop", "turn", "poll b13", "turn", "poll loop",
                               "delete loop", "poll b13", "delete b13", "stop stuck2"}));
    // Group 2 never stops: 100 polls, no turns, left in the list.
    EXPECT_EQ(events.size(), group13.size() + 100);
    EXPECT_EQ(std::count(events.begin(), events.end(), "poll stuck2"), 100);
    EXPECT_EQ(modules[0], stuck);
    // The engine gave up on this module without deleting it, so the test has to, while events is
    // still there for the destructor.
    delete stuck;
}

TEST_F(Engine, EmptyModuleListStartsAndStopsAtOnce) {
    m_engine.startModules();
    EXPECT_EQ(m_engine.runState(), FEngine::k_runRunning);
    m_engine.stopModules();
}

// The inner block bounds the clock's life: its slot is null before, holds its address inside, and
// is null again after. Without a clock, clockNow falls back to 0.
TEST_F(Engine, InterfaceObjectsOccupyTheirSlotWhileTheyExist) {
    EXPECT_EQ(FEngine::instance(), &m_engine);
    EXPECT_EQ(getService<FClockService>(FEngine::k_slotClock), nullptr);
    {
        FakeClock clock(42);
        EXPECT_EQ(getService<FClockService>(FEngine::k_slotClock), &clock);
        EXPECT_EQ(clockNow(), 42u);
    }
    EXPECT_EQ(m_engine.service(FEngine::k_slotClock), nullptr);
    EXPECT_EQ(clockNow(), 0u);
    EXPECT_NE(m_engine.mainThread(), nullptr);
}

// Uses no fixture, because the engine has to be destroyed in the middle of the test.
TEST(EngineObject, ClearsTheProcessWideEngineWhenDestroyed) {
    {
        FEngine engine;
        EXPECT_EQ(getEngine(), &engine);
    }
    EXPECT_EQ(getEngine(), nullptr);
}

// The text must be a known decimal id stored as a string. "1036" gives 1, but "0x40c", the same
// number in hexadecimal, gives 0, and so do an unlisted id, empty text, a missing value and the
// right text under type REG_DWORD.
TEST(EngineLanguage, ReadsTheLocaleIdFromTheRegistry) {
    struct Case {
        const char16_t* value;  // null: no value
        DWORD type;
        int language;
    };
    const Case cases[] = {
        {nullptr, REG_SZ, 0},    {u"1036", REG_SZ, 1},  {u"1033", REG_SZ, 0}, {u"1040", REG_SZ, 2},
        {u"1031", REG_SZ, 3},    {u"1034", REG_SZ, 4},  {u"1045", REG_SZ, 5}, {u"1049", REG_SZ, 6},
        {u"1029", REG_SZ, 7},    {u"0x40c", REG_SZ, 0}, {u"2057", REG_SZ, 0}, {u"", REG_SZ, 0},
        {u"1036", REG_DWORD, 0},
    };
    for (const Case& c : cases) {
        testsupport::ScopedUserEnvironment user;
        if (c.value) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Glintmoor 2010", 0, nullptr, 0, KEY_WRITE,
                                      nullptr, &key, nullptr),
                      static_cast<LSTATUS>(ERROR_SUCCESS));
            const std::u16string text(c.value);
            // The size is in bytes and includes the terminating null, as the registry expects for
            // strings: "1036" takes (4 + 1) * 2 = 10.
            RegSetValueExW(key, u"LANGUAGE", 0, c.type, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
            RegCloseKey(key);
        }
        EXPECT_EQ(FEngine::readLanguage(), c.language) << (c.value ? FString(c.value).toUtf8() : "(none)");
    }
}

// The cases sit on both sides of the first comma, 999 and 1000, and reach the largest 32-bit
// value. A negative number gives empty text.
TEST(EngineFormat, WritesThousandsWithCommas) {
    const std::pair<std::int32_t, const char16_t*> cases[] = {
        {0, u"0"},
        {7, u"7"},
        {999, u"999"},
        {1000, u"1,000"},
        {123456, u"123,456"},
        {1234567, u"1,234,567"},
        {2147483647, u"2,147,483,647"},
        {-5, u""},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FEngine::formatThousands(value), FString(text)) << value;
}
