// The show intro against a click and the window going away, on the real pack with a sound output
// that plays in step with the clock (each host line lasts its own length): a click never loses
// to a line step or a closing step already due, and the intro waits while the window is away.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "Agnostic/Model/ProfileManager.h"
#include "Agnostic/Screens/Show/ShowIntroScreen.h"
#include "Graph/FInputService.h"
#include "Support/Engine/Milestones.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The game's screens but the show: the intro hands over to a loading screen that finds nothing
// to load. The intro is held here as well, so that the test can look at it after its hand-over
// (building a screen drops the others from the cache).
class NoShow final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id == k_gameScreen) return {};
        FSharedPtr<FScreenBase> screen = m_screens.createScreen(id);
        if (id == k_showIntroScreen) {
            intro = dynamic_cast<ShowIntroScreen*>(screen.get());
            m_held = screen;
        }
        return screen;
    }
    // Lets go of the intro while the engine is still there for its destruction.
    void release() {
        intro = nullptr;
        m_held.release();
    }
    ShowIntroScreen* intro = nullptr;

private:
    ScreenFactory m_screens;
    FSharedPtr<FScreenBase> m_held;
};

// The lines the sound director plays, as they start and end.
class Lines final : public SoundDirector::LineListener {
public:
    void onLineStarted(const SoundDirector::SoundRef&) override { ++started; }
    void onLineEnded(const SoundDirector::SoundRef&, SoundDirector::LineEnd how,
                     const SoundDirector::SoundRef&) override {
        if (how == SoundDirector::LineEnd::k_ended) ++ended;
    }
    int started = 0;
    int ended = 0;
};

class ShowIntroAgainst : public testing::Test {
protected:
    static screenharness::Options withSound() {
        screenharness::Options options;
        options.virtualAudio = true;
        return options;
    }
    ShowIntroAgainst() : m_harness(std::make_unique<screenharness::ScreenHarness>(m_screens, withSound())) {}
    ~ShowIntroAgainst() override {
        model().soundDirector().setLineListener(nullptr);
        m_screens.release();
    }

    screenharness::ScreenHarness& harness() { return *m_harness; }
    GMRGameModel& model() { return dynamic_cast<GMRApplication&>(m_harness->application()).gameModel(); }
    ProfileManager& profiles() { return model().userData().profileManager(); }
    ShowIntroScreen& intro() { return *m_screens.intro; }
    // A new profile's first show: the intro, its first line playing. The loading screen is built
    // first, so that it is ready for the intro's hand-over.
    void openIntro() {
        makeProfile();
        dynamic_cast<GMRApplication&>(harness().application()).setNextScreenId(-1);
        harness().request(k_loadingScreen);
        harness().step();
        visitIntro();
    }
    void visitIntro() {
        harness().request(k_showIntroScreen);
        harness().step();
        harness().step();
    }
    void makeProfile() {
        model().loadUserData();
        ASSERT_TRUE(profiles().createProfile(u"Ann"));
        profiles().getCurrentProfile()->save();
        profiles().save();
        model().setGameMode(0);
    }
    // A click of the left button, given to the application without running it yet.
    static void postClick() {
        auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
        input->pointerDown(0, 8, {400, 300});
        input->pointerUp(0, 8, {400, 300});
    }

    NoShow m_screens;
    std::unique_ptr<screenharness::ScreenHarness> m_harness;
};

// The click comes while the first line's end is due: the next line does not start after it.
TEST_F(ShowIntroAgainst, AClickWinsOverALineStepDueInTheSameFrame) {
    openIntro();
    ASSERT_EQ(intro().lastStep(), 1);
    Lines lines;
    model().soundDirector().setLineListener(&lines);
    for (int i = 0; i < 1000 && lines.ended == 0; ++i) harness().step(10);
    ASSERT_EQ(lines.ended, 1);
    ASSERT_EQ(intro().lastStep(), 1);  // the step waits a moment after the line's end
    postClick();
    harness().step(100);
    EXPECT_TRUE(intro().hasFinished());
    EXPECT_EQ(intro().lastStep(), 1);
    EXPECT_EQ(lines.started, 0);
}

// A click during the last line ends the side picture's closing steps: the side animation's end
// that comes with the click (in the same frame) starts no closing step after it.
TEST_F(ShowIntroAgainst, AClickDuringTheLastLineEndsTheClosingSteps) {
    openIntro();
    intro().step6();  // the last line, over the side picture's 3000 ms that lead to the closing
    harness().run(2900, 10);
    ASSERT_EQ(intro().lastStep(), 6);
    postClick();
    harness().step(200);
    EXPECT_TRUE(intro().hasFinished());
    EXPECT_EQ(intro().lastStep(), 6);
}

// The closing keeps its times whatever the frames: the side picture's 3000 ms from the last line,
// then its 500 and 1400 ms and the delay's 1000 ms, each started by the end of the one before
// through a posted step (which once lost the rest of that frame at every link), come in the
// frames in which their times have passed.
TEST_F(ShowIntroAgainst, TheClosingKeepsItsTimesWhateverTheFrames) {
    openIntro();
    intro().step6();
    harness().step(0);  // the turn's end hands the animation's start over to the frames
    testsupport::Milestones closing;
    closing.add("closing step 1", 3000, [&] { return intro().lastStep() >= 7; });
    closing.add("closing step 2", 3500, [&] { return intro().lastStep() >= 8; });
    closing.add("closing step 3", 4900, [&] { return intro().lastStep() >= 9; });
    closing.add("the finish", 5900, [&] { return intro().hasFinished(); });
    closing.start(harness().now());
    const std::uint32_t frames[] = {90, 7, 130, 33, 2, 61, 250, 16};
    for (std::size_t k = 0; !closing.allCame() && k < 1000; ++k) {
        const std::uint32_t ms = frames[k % std::size(frames)];
        harness().step(ms);
        closing.look(harness().now(), ms);
    }
    closing.expectOnTime();
}

// Away from the window the intro waits: in a window that is not active the frames go on, but
// the closing (its animations and delay) stands still with the lines; back, it goes on.
TEST_F(ShowIntroAgainst, TheClosingWaitsWhileTheWindowIsAway) {
    openIntro();
    intro().step6();
    FApplicationService& window = harness().application().applicationService();
    window.deactivated();
    harness().runJobs();
    harness().run(10000, 50);
    EXPECT_EQ(intro().lastStep(), 6);
    EXPECT_FALSE(intro().hasFinished());
    window.activated();
    harness().runJobs();
    const std::uint32_t back = harness().now();
    for (int i = 0; i < 1000 && !intro().hasFinished(); ++i) harness().step(20);
    EXPECT_TRUE(intro().hasFinished());
    // The side picture's 3000 ms, the closing's 500 and 1400 ms, and the delay's 1000 ms.
    EXPECT_GE(harness().now() - back, 3000u + 500u + 1400u + 1000u);
}

}  // namespace
