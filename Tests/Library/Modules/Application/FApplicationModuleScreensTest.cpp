/*
 * Runs the application module through screen switches and compares the exact order of what the
 * screens did. Each event ends in the thread it ran on: a screen is built and prepared on the app
 * thread, exchanged on the main thread, then told on the app thread that it is shown. The tests
 * step the module by hand with turns and job runs, and usually empty the log with takeEvents()
 * just before the step they examine. The last tests put a recording audio service in place to
 * follow how interface sounds share their voices.
 */
#include "Support/NullAudio.h"
#include "Support/Engine/FApplicationModuleTesting.h"
#include "Modules/Application/FApplicationModuleNeighbours.h"
#include "Modules/Core/FDebugLinkModule.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace apptest {
namespace {

using ApplicationScreens = ApplicationTest;

// The events of one screen, in order.
Events of(const Events& events, const std::string& screen) {
    Events picked;
    // Searching backwards from position 0 can match only at the start of the event. The added
    // space keeps "s1" from also picking the events of "s10".
    std::copy_if(events.begin(), events.end(), std::back_inserter(picked),
                 [&](const std::string& event) { return event.rfind(screen + " ", 0) == 0; });
    return picked;
}

// An image that logs where it is asked to load.
class TestImage final : public FImage {
public:
    TestImage(EventLog& log, const ThreadNames& threads) : m_log(log), m_threads(threads) {}
    void ensureLoaded() override { m_log.add("image loaded@" + m_threads.here()); }

private:
    EventLog& m_log;
    const ThreadNames& m_threads;
};

// A debug link that logs only that its widget list was cleared.
class TestDebugLink final : public FDebugLinkService {
public:
    TestDebugLink(EventLog& log, const ThreadNames& threads) : m_log(log), m_threads(threads) {}
    void clearWidgets() override { m_log.add("clear widgets@" + m_threads.here()); }
    void logType(const char*) override {}
    void log(const char*, const FString&) override {}
    void ramAllocation(const void*, std::size_t) override {}
    void ramDeallocation(const void*) override {}
    void framesPerSecond(int) override {}
    void vramAllocation(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void vramDeallocation(std::uint32_t) override {}
    void addWidget(const void*, const void*, const FString&) override {}
    void reparentWidget(const void*, const void*) override {}
    void assetNew(const void*) override {}
    void assetName(const void*) override {}
    void assetType(const void*) override {}
    void assetState(const void*, int) override {}
    void assetDelete(const void*) override {}

private:
    EventLog& m_log;
    const ThreadNames& m_threads;
};

TEST_F(ApplicationScreens, AScreenIsBuiltPreparedSwitchedOnTheMainThreadAndThenToldItIsShown) {
    // The second, empty reference has to be passed over: the log below shows one image load.
    m_factory.m_images = {FImageRef::wrap(new TestImage(m_log, m_threads)), FImageRef()};
    // Not handed to the module anywhere: constructing it is enough for the switch to find it and
    // clear its widgets.
    TestDebugLink debugLink(m_log, m_threads);
    turn();  // no screen: a turn does nothing
    show(1);

    // The image loads before the first main-thread step, so the screen is attached with its
    // pictures ready. The widget list is cleared before the new screen is inserted, and "shown"
    // comes last because it waits for the report from the main thread.
    EXPECT_EQ(takeEvents(), (Events{"s1 drop cached@app", "s1 activate@app", "s1 scene 0@app", "s1 draw prepared@app",
                                    "image loaded@app", "clear widgets@main", "s1 first insert@main", "s1 attach@main",
                                    "s1 report@main", "s1 shown@app"}));
    EXPECT_EQ(m_factory.built(1), 1);
    EXPECT_TRUE(m_module.isScreenCached(1));
    EXPECT_TRUE(m_module.currentScreen()->isMarshalled());
    EXPECT_TRUE(m_module.currentScreen()->m_shown.load());
    EXPECT_EQ(m_module.currentScreenId(), 1);
    // -1 stands for no screen, as nothing was shown before this one.
    EXPECT_EQ(m_module.previousScreenId(), -1);
}

TEST_F(ApplicationScreens, InputReachesANewScreenOnlyAfterTwoSettleTurns) {
    auto* keys = getService<FKeyListener>(FEngine::k_slotKeyListener);
    auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
    show(1);
    takeEvents();

    // Input sent during these two turns is dropped, not kept for later: no event for 'x' appears
    // in the log below.
    for (int settle = 0; settle < 2; ++settle) {
        keys->keyDown(u'x');
        input->pointerDown(0, 8, {5, 5});
        runJobs();
        turn();
    }
    keys->keyDown(u'y');
    input->pointerDown(0, 8, {6, 6});
    runJobs();
    turn(34);

    // Settle turns pass 0 as the elapsed time, and the third turn passes its real 34. The key is
    // logged as a number, 121 for 'y', and input arrives before the turn it was sent in.
    EXPECT_EQ(takeEvents(),
              (Events{"s1 turn 0@app", "s1 turn 0@app", "s1 key 121@app", "s1 down 0 8 6,6@app", "s1 turn 34@app"}));
    EXPECT_TRUE(m_module.isInputEnabled());

    show(2);  // the next switch: input waits for its settle turns again
    EXPECT_FALSE(m_module.isInputEnabled());
}

TEST_F(ApplicationScreens, ACachedScreenIsReusedAndOnlyAShownScreenIsDeactivatedWhenSwitchedAway) {
    // Without this, building screen 2 would drop screen 1 from the cache and there would be
    // nothing to reuse.
    m_factory.m_keepCache = true;
    showSettled(1);
    takeEvents();
    show(2);
    EXPECT_EQ(of(takeEvents(), "s1"), (Events{"s1 deactivate@main", "s1 detach@main"}));

    // Switched in and away again before its shown report ran: not deactivated.
    m_module.setScreen(1);
    // Switches by direct calls instead of show(), so the jobs of both switches wait for the single
    // runJobs() below. By then screen 3 is current and the shown report of screen 1 is out of
    // date.
    m_module.afterMessages(0);
    m_module.setScreen(3);
    m_module.afterMessages(0);
    runJobs();

    // No "shown", and therefore no "deactivate". "drop cached" and "first insert" do not appear
    // either, since they belong to a newly built screen's first switch.
    EXPECT_EQ(of(takeEvents(), "s1"), (Events{"s1 activate@app", "s1 scene 0@app", "s1 draw prepared@app",
                                              "s1 attach@main", "s1 report@main", "s1 detach@main"}));
    EXPECT_EQ(m_factory.built(1), 1);
    EXPECT_EQ(m_module.currentScreenId(), 3);
    EXPECT_EQ(m_module.previousScreenId(), 1);
    EXPECT_TRUE(m_module.isShown());
}

TEST_F(ApplicationScreens, AskingForTheCurrentScreenAgainChangesNothing) {
    showSettled(1);
    takeEvents();
    askForScreen(1);
    runJobs();
    turn();

    // The turn reports 17 and not the 0 of a settle turn, so asking again did not restart the wait
    // for input.
    EXPECT_EQ(takeEvents(), (Events{"s1 turn 17@app"}));
}

TEST_F(ApplicationScreens, AFreshlyBuiltScreenDropsTheOthersFromTheCacheUnlessItKeepsThem) {
    for (const bool keep : {false, true}) {
        m_factory.m_keepCache = keep;
        // Both screens must be newly built in each pass, because a screen taken from the cache
        // does not drop the others. Without this, the second pass would find screen 11 still
        // cached from the first.
        m_module.clearScreenCache();
        show(10);
        show(11);
        EXPECT_EQ(m_module.isScreenCached(10), keep);
        EXPECT_TRUE(m_module.isScreenCached(11));
    }
}

TEST_F(ApplicationScreens, TheGameScreenIsBuiltAgainAfterItWasDiscarded) {
    m_factory.m_keepCache = true;
    EXPECT_FALSE(m_module.getGameScreen());
    // Id 3 is the game screen, and getGameScreen() has nothing to return until it is built.
    show(3);
    // Holding this handle keeps the old screen alive, so the rebuilt one cannot land at the same
    // address and compare equal by chance.
    const FSharedPtr<FScreenBase> first = m_module.getGameScreen();
    EXPECT_TRUE(first == m_module.currentScreen());
    show(1);
    m_module.discardGameScreen();
    EXPECT_FALSE(m_module.getGameScreen());

    show(3);

    // The count is 2 even though the factory keeps the cache, so discarding also took the screen
    // out of it.
    EXPECT_EQ(m_factory.built(3), 2);
    EXPECT_FALSE(m_module.getGameScreen() == first);
}

TEST_F(ApplicationScreens, AnIdWithoutAScreenKeepsTheCurrentOne) {
    m_factory.m_unknown = {9};
    showSettled(1);
    takeEvents();

    askForScreen(9);
    runJobs();

    // The lookup fails before the current screen is touched: it is not deactivated, and input
    // stays on where a real switch would have turned it off.
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(m_module.currentScreenId(), 1);
    EXPECT_TRUE(m_module.isInputEnabled());
}

TEST_F(ApplicationScreens, ASwitchAskedForWhileTheWindowIsInactiveWaitsUntilItIsActive) {
    FApplicationService& application = m_module.applicationService();
    showSettled(1);
    application.deactivated();
    runJobs();
    takeEvents();

    askForScreen(2);
    runJobs(3);  // the switch retries while the window stays inactive
    EXPECT_EQ(m_module.currentScreenId(), 1);
    // The app-thread half of the switch runs once and does not wait for the window. Only the
    // main-thread exchange is held back, and the retries do not prepare the screen again.
    EXPECT_EQ(takeEvents(),
              (Events{"s2 drop cached@app", "s2 activate@app", "s2 scene 0@app", "s2 draw prepared@app"}));

    application.activated();
    runJobs();

    EXPECT_EQ(m_module.currentScreenId(), 2);
    // The activation still goes to screen 1, which is current until the exchange. Building screen
    // 2 had dropped it from the cache, so it is destroyed on the main thread once the switch lets
    // go of it.
    EXPECT_EQ(takeEvents(), (Events{"s1 activated@app", "s1 deactivate@main", "s1 detach@main", "s2 first insert@main",
                                    "s2 attach@main", "s2 report@main", "s1 destroyed@main", "s2 shown@app"}));
}

// A full-screen switch deactivates the window while it is still a window and gives its
// activation back only as a restore: the waiting switch goes ahead then.
TEST_F(ApplicationScreens, ARestoreAfterADeactivationLetsAWaitingSwitchGo) {
    FApplicationService& application = m_module.applicationService();
    showSettled(1);
    application.deactivated();
    application.minimized();
    runJobs();
    askForScreen(2);
    runJobs(3);
    EXPECT_EQ(m_module.currentScreenId(), 1);

    // No activated() call follows. If restored() did not make the module active again by itself,
    // the switch would go on waiting.
    application.restored();
    runJobs();
    EXPECT_TRUE(m_module.isActive());
    EXPECT_EQ(m_module.currentScreenId(), 2);
}

TEST_F(ApplicationScreens, StoppingSwitchesTheScreenAwayAndTheNextDrainReleasesIt) {
    showSettled(1);
    m_module.clearScreenCache();  // the current handle is the screen's last one
    takeEvents();

    m_module.requestStop();
    runJobs();

    // Stopping uses the normal way out, deactivate then detach, with no new screen put in. The
    // destruction is on the main thread, like that of a replaced screen.
    EXPECT_EQ(takeEvents(), (Events{"s1 deactivate@main", "s1 detach@main", "s1 destroyed@main"}));
    EXPECT_EQ(m_module.currentScreenId(), -1);
    EXPECT_FALSE(m_module.currentScreen());
}

// Voices that log the sounds they are given (by number) and their pauses.
class TestAudio final : public testsupport::NullAudioService {
public:
    class Voice final : public testsupport::NullVoice {
    public:
        Voice(TestAudio& audio, int number) : m_audio(audio), m_number(number) {}
        void setSound(FSharedPtr<FSoundAsset> sound) override {
            m_audio.m_log.push_back("voice " + std::to_string(m_number) + " plays " +
                                    std::to_string(m_audio.numberOf(sound)));
        }
        void pause() override { m_audio.m_log.push_back("voice " + std::to_string(m_number) + " paused"); }

    private:
        TestAudio& m_audio;
        int m_number;
    };

    void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) override {
        // The running count serves as the voice's number, so voices are numbered from 0 in the
        // order they are made.
        voice = FSharedPtr<FAudioVoiceHandle>::wrap(new Voice(*this, m_made++));
    }

    std::vector<FSharedPtr<FSoundAsset>> m_sounds;
    Events m_log;
    int m_made = 0;

private:
    int numberOf(const FSharedPtr<FSoundAsset>& sound) const {
        // A sound's number is its place in m_sounds; one that is not listed gets the list's size.
        return static_cast<int>(std::find(m_sounds.begin(), m_sounds.end(), sound) - m_sounds.begin());
    }
};

TEST_F(ApplicationScreens, InterfaceSoundsTakeEightVoicesInTurn) {
    TestAudio audio;
    // The numbering relies on each empty() handle comparing unequal to the others. If they were
    // equal, the search would stop at the first and log every sound as 0.
    for (int i = 0; i < 10; ++i) audio.m_sounds.push_back(FSharedPtr<FSoundAsset>::empty());
    show(1);
    FScreenBase& screen = *m_module.currentScreen();

    for (int i = 0; i < 10; ++i) screen.playUiSound(audio.m_sounds[i]);
    screen.stopUiSounds();

    Events expected;
    // Ten sounds on eight voices wrap around: sound 8 goes to voice 0 and sound 9 to voice 1,
    // replacing what those voices had.
    for (int i = 0; i < 10; ++i) expected.push_back("voice " + std::to_string(i % 8) + " plays " + std::to_string(i));
    // Stopping pauses all eight voices in order, whichever played last.
    for (int i = 0; i < 8; ++i) expected.push_back("voice " + std::to_string(i) + " paused");
    EXPECT_EQ(audio.m_log, expected);
    EXPECT_EQ(audio.m_made, 8);
}

TEST_F(ApplicationScreens, WithoutAnAudioServiceInterfaceSoundsPlayNothingAndFailNothing) {
    const auto sound = FSharedPtr<FSoundAsset>::empty();
    // Nine calls go once past the eight voices, so the first place is also tried a second time
    // with no voice in it.
    for (int i = 0; i < 9; ++i) m_module.playUiSound(sound);
    m_module.stopUiSounds();

    TestAudio audio;  // arriving later, it is asked for the voices then
    m_module.playUiSound(sound);
    // One sound makes one voice: voices are created when their turn comes, not all eight at once,
    // and the earlier calls without a service do not prevent it.
    EXPECT_EQ(audio.m_made, 1);
}

}  // namespace
}  // namespace apptest
