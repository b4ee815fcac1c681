// The show's two ends under the show harness: the opening's steps before the first question and
// the click that cuts them short; the end of the show with its winners, caption, the profile's
// record read back from its file, the question position, the results, replay and leaving; and
// leaving from the pause menu.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Audio/FAudioModule.h"
#include "Graph/FImageWidget.h"
#include "Graph/FInputService.h"
#include "Graph/SceneProxy.h"
#include "Graph/FTextWidget.h"
#include "Modules/Core/FEngine.h"
#include "Stage/AGAvatar.h"
#include "Stage/SceneView.h"
#include "Support/Engine/Milestones.h"
#include "Support/Engine/ShowHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

using showharness::ShowHarness;
namespace gs = layouts::gamescreen;

namespace {

constexpr std::int32_t k_loading = 4;
constexpr std::int32_t k_mainMenu = 5;

std::vector<std::int32_t> stepsOf(const ShowHarness& harness) {
    std::vector<std::int32_t> steps;
    for (const ShowEvent& e : harness.eventsOf(ShowEvent::k_step)) steps.push_back(e.a);
    return steps;
}

bool has(const std::vector<std::int32_t>& list, std::int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The loading screen before the show hides the mouse cursor.
void hideCursor() { getService<FInputService>(FEngine::k_slotInput)->setCursorVisible(false); }

}  // namespace

// --- The opening ---

TEST(GameScreenOpening, RunsItsStepsThenStartsTheFirstRoundAndOnlyGuestShowsMeetTheGuest) {
    using G = GameScreen;
    const struct {
        std::int32_t show;
        bool guest;
        std::int32_t guestLine;  // 0: none
    } cases[] = {{0, false, 0}, {4, false, 0}, {3, true, 6745}, {7, true, 6746}, {23, true, 0}};
    for (const auto& c : cases) {
        showharness::Options options;
        options.beforeShow = [&](GMRGameModel& model) { model.setShowNumber(c.show); };
        ShowHarness harness(options);
        harness.startShow();
        hideCursor();
        // The cursor comes back only with the opening's end.
        ASSERT_TRUE(harness.runUntil([&] { return has(stepsOf(harness), G::k_stepOpeningCamera); }, 60000));
        EXPECT_FALSE(harness.screens().cursorVisible());
        ASSERT_TRUE(harness.runUntilPhase(G::k_buzzersOpen)) << c.show;
        EXPECT_TRUE(harness.screens().cursorVisible());
        std::vector<std::int32_t> steps = stepsOf(harness);
        steps.erase(std::remove_if(steps.begin(), steps.end(), [](std::int32_t s) { return s < 100; }), steps.end());
        std::vector<std::int32_t> expected = {G::k_stepOpeningGrumkin, G::k_stepOpeningBoard, G::k_stepHoldOpeningBoard,
                                              G::k_stepOpeningCamera};
        if (c.guest) expected.push_back(G::k_stepIntroduceGuest);
        expected.push_back(G::k_stepFinishOpening);
        EXPECT_EQ(steps, expected) << "show " << c.show;
        EXPECT_FALSE(harness.show().isOpeningRunning());
        // The opening line, and the guest's line where the show has one.
        const auto lines = harness.eventsOf(ShowEvent::k_line);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().a, 53);
        const bool guestLine = std::any_of(lines.begin(), lines.end(),
                                           [](const ShowEvent& e) { return e.a == -1 && e.b >= 6745 && e.b <= 6749; });
        EXPECT_EQ(guestLine, c.guestLine != 0) << c.show;
        if (c.guestLine) {
            EXPECT_TRUE(
                std::any_of(lines.begin(), lines.end(), [&](const ShowEvent& e) { return e.b == c.guestLine; }));
        }
        // The opening's timers: 1000 ms after the activation, the board's fill and two holds of
        // 2000 ms, and 3000 ms with the guest.
        EXPECT_GE(harness.showTime(), 1000u + 3600u + 2000u + 2000u + (c.guest ? 3000u : 0u)) << c.show;
    }
}

// The activation flies the stage's camera 9 from the start of its move over the studio, with
// the view at its place and the board up; the opening's first step waits for the camera's
// arrival and 1000 ms more. Mid-flight the figures are on the screen, and the view moves.
TEST(GameScreenOpening, TheActivationFliesTheZoomOutAndTheOpeningFollowsItsArrival) {
    ShowHarness harness;
    std::int64_t arrivedAt = -1, grumkinAt = -1;
    bool cameraEndedAtArrival = false;
    StageScene* scene = nullptr;
    harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind != ShowEvent::k_step) return;
        if (e.a == GameScreen::k_stepOpening) {
            arrivedAt = harness.showTime();
            cameraEndedAtArrival = scene && scene->m_cameraAtEnd.load();
        }
        if (e.a == GameScreen::k_stepOpeningGrumkin) grumkinAt = harness.showTime();
    });
    harness.startShow();
    showharness::ScriptedShow& show = harness.show();
    scene = dynamic_cast<StageScene*>(show.keyedObject2D(gs::k_stageScene));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->m_currentCamera.load(), GameScreen::k_openingCamera);
    EXPECT_TRUE(scene->cameraEndAwaited());
    EXPECT_EQ(scene->getRect(), show.keyedRect(gs::k_stageViewPlace));
    EXPECT_TRUE(show.isKeyedShown(gs::k_bigBoard));
    EXPECT_EQ(arrivedAt, -1);
    // The board is up with its squares empty: the opening fills them later.
    const auto filledSquares = [&] {
        int filled = 0;
        for (std::int32_t i = 0; i < 18; ++i)
            if (auto* square = dynamic_cast<FImageWidget*>(show.keyedObject2D(gs::k_firstContent + i)))
                filled += square->image() ? 1 : 0;
        return filled;
    };
    EXPECT_EQ(filledSquares(), 0);

    // Mid-flight: the studio with its three figures (hiding them changes the view), and a
    // second later a view from elsewhere.
    ASSERT_TRUE(harness.runUntil([&] { return harness.showTime() >= 1500; }, 5000));
    ASSERT_TRUE(scene->cameraEndAwaited());
    const d3d9testing::Picture early = harness.screens().picture();
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        harness.screens().savePicture(std::filesystem::path(folder) / "game_opening_zoom.png");
    for (std::int32_t seat = 0; seat < 3; ++seat) scene->avatar(seat)->hideOnOwnerThread();
    harness.settle();
    const d3d9testing::Picture bare = harness.screens().picture();
    for (std::int32_t seat = 0; seat < 3; ++seat) scene->avatar(seat)->showOnOwnerThread();
    harness.settle();
    ASSERT_TRUE(harness.runUntil([&] { return harness.showTime() >= 2500; }, 5000));
    const d3d9testing::Picture later = harness.screens().picture();
    const FRect place = show.keyedRect(gs::k_stageViewPlace);
    int figures = 0, moved = 0;
    for (int y = place.top; y < place.bottom; ++y)
        for (int x = place.left; x < place.right; ++x) {
            figures += (early.at(x, y) & 0xffffffu) != (bare.at(x, y) & 0xffffffu);
            moved += (early.at(x, y) & 0xffffffu) != (later.at(x, y) & 0xffffffu);
        }
    EXPECT_GT(figures, 3000);
    EXPECT_GT(moved, 20000);

    // The arrival, then 1000 ms to the grumkin clip.
    ASSERT_TRUE(harness.runUntil([&] { return grumkinAt >= 0; }, 20000));
    EXPECT_TRUE(cameraEndedAtArrival);
    EXPECT_GE(arrivedAt, 2500);
    EXPECT_GE(grumkinAt - arrivedAt, 1000);
    EXPECT_LT(grumkinAt - arrivedAt, 1100);
    ASSERT_TRUE(harness.runUntil([&] { return has(stepsOf(harness), GameScreen::k_stepHoldOpeningBoard); }, 20000));
    EXPECT_EQ(filledSquares(), 18);
}

// A click cuts the opening short wherever it is, and the skip starts the round: while the
// activation's camera flies (its arrival then arms nothing) or while the board fills.
TEST(GameScreenOpening, AClickCutsItShortAndStartsTheRound) {
    for (const bool duringCamera : {true, false}) {
        ShowHarness harness;
        harness.startShow();
        hideCursor();
        if (duringCamera) {
            ASSERT_TRUE(harness.runUntil([&] { return harness.showTime() >= 1500; }, 5000));
        } else {
            // The grumkin clip plays over the whole screen for 7.2 seconds after the camera's arrival.
            ASSERT_TRUE(
                harness.runUntil([&] { return has(stepsOf(harness), GameScreen::k_stepOpeningGrumkin); }, 20000));
            harness.screens().run(500);
            EXPECT_TRUE(harness.show().isKeyedShown(gs::k_grumkinClip));
            harness.screens().run(7200);  // past the clip: the board is filling
            EXPECT_FALSE(harness.show().isKeyedShown(gs::k_grumkinClip));
        }
        ASSERT_TRUE(harness.show().isOpeningRunning());
        EXPECT_FALSE(harness.screens().cursorVisible());
        // The board goes away whole, as the opening's hold puts it away: the panel shown with it
        // goes too.
        harness.show().keyedObject(gs::k_skipPanel)->setVisibleOnOwnerThread(true);
        harness.show().onPointerUp(0, 0, {400, 300});
        harness.settle();
        EXPECT_FALSE(harness.show().isKeyedShown(gs::k_skipPanel));
        EXPECT_FALSE(harness.show().isOpeningRunning());
        EXPECT_TRUE(harness.screens().cursorVisible());
        ASSERT_TRUE(harness.runUntilPhase(GameScreen::k_buzzersOpen)) << duringCamera;
        const std::vector<std::int32_t> steps = stepsOf(harness);
        EXPECT_EQ(has(steps, GameScreen::k_stepOpeningBoard), !duringCamera);
        for (std::int32_t later :
             {GameScreen::k_stepHoldOpeningBoard, GameScreen::k_stepOpeningCamera, GameScreen::k_stepFinishOpening})
            EXPECT_FALSE(has(steps, later)) << later;
        EXPECT_FALSE(harness.show().isKeyedShown(gs::k_bigBoard));
        // Neither the camera's arrival nor the fill's hand-back is armed any more: the show timer
        // runs the round.
        harness.screens().run(8000);
        EXPECT_EQ(has(stepsOf(harness), GameScreen::k_stepOpeningGrumkin), !duringCamera);
        EXPECT_FALSE(has(stepsOf(harness), GameScreen::k_stepHoldOpeningBoard));
    }
}

// --- The end of the show ---

namespace {

// A show past its opening whose end the test brings about with the winnings it sets.
class EndTest : public testing::Test {
protected:
    explicit EndTest(showharness::Options options = {}) : m_harness(options) {
        m_harness.startShow();
        EXPECT_TRUE(m_harness.runUntilPhase(GameScreen::k_buzzersOpen));
    }
    showharness::ScriptedShow& show() { return m_harness.show(); }
    GMRGameModel& model() { return m_harness.model(); }
    GSContestant& seat(std::int32_t s) { return *model().contestantInSeat(s); }
    GMRPlayerProfile& makeProfile(std::int32_t showCounter) {
        EXPECT_TRUE(model().profileManager().createProfile(u"Ann"));
        GMRPlayerProfile& profile = *model().profileManager().getCurrentProfile();
        profile.m_informationSave[GSPlayerProfile::k_unlockedShows] = showCounter;
        profile.m_hasASaveGame = true;
        return profile;
    }
    void endWith(std::int32_t w0, std::int32_t w1, std::int32_t w2) {
        const std::int32_t winnings[3] = {w0, w1, w2};
        for (std::int32_t s = 0; s < 3; ++s) seat(s).m_winnings = winnings[s];
        show().stopShowTimer();
        model().m_roundIndex = 4;
        show().setPhase(GameScreen::k_endOfShow);
        show().dispatchPhase();
        m_harness.settle();
    }
    FString text(std::int32_t id) {
        const FSharedPtr<FString> t = show().layoutText(id);
        return t ? *t : FString();
    }

    ShowHarness m_harness;
};

}  // namespace

TEST_F(EndTest, WinnersAreTheTopEarnersStillInAndTheCaptionNamesThemUpToTheFirstHuman) {
    // Seat 0 is the human, seats 1 and 2 computers.
    const struct {
        std::int32_t w[3];
        std::int32_t grumkins2;
        std::vector<std::int32_t> winners;
        const char* seats;  // what follows the template; empty: the no-winner text
    } cases[] = {
        {{0, 0, 0}, 0, {}, ""},
        {{1000, 1000, 200}, 0, {0, 1}, "1."},  // the listing stops at the human
        {{500, 900, 900}, 0, {1, 2}, "2 3."},
        {{500, 900, 2000}, 4, {1}, "2."},  // an out contestant never wins
    };
    for (const auto& c : cases) {
        seat(2).m_grumkins = c.grumkins2;
        endWith(c.w[0], c.w[1], c.w[2]);
        EXPECT_EQ(model().m_stageManager.m_winners, c.winners);
        FString expected;
        if (c.winners.empty()) {
            expected = text(gs::k_noWinnerText);
        } else {
            expected = text(c.winners.size() == 1 ? gs::k_oneWinnerTemplate : gs::k_severalWinnersTemplate);
            expected += FString::fromAscii(c.seats);
        }
        EXPECT_EQ(show().endCaption(), expected) << c.seats;
        EXPECT_EQ(show().humanWon(), c.winners.size() == 2 && c.winners[0] == 0);
        // Winners pose as winners, the others as losers.
        for (std::int32_t s = 0; s < 3; ++s) {
            const bool won = std::find(c.winners.begin(), c.winners.end(), s) != c.winners.end();
            EXPECT_EQ(seat(s).m_behaviour->activeStateId(), won ? 8 : 9) << s;
        }
        seat(2).m_grumkins = 0;
    }
}

TEST_F(EndTest, AHumanWhoWinsTheNewestShowHasItsRecordAndCounterSavedAndGoesBackToTheMenu) {
    GMRPlayerProfile& profile = makeProfile(1);
    model().setShowNumber(0);
    endWith(4200, 1000, 0);
    EXPECT_TRUE(show().humanWon());
    EXPECT_EQ(show().resultWinnings(), 4200);
    EXPECT_TRUE(model().m_prizeUnlocked);
    // Read back from the profile's file (checked against its integrity file).
    GMRPlayerProfile saved;
    ASSERT_TRUE(loadSaveFile(model().userData().profileAccess(), profile.getFile(), saved));
    EXPECT_EQ(saved.getShowHighScore(0), 4200);
    EXPECT_EQ(saved.getSavedInformation(), 2);
    EXPECT_FALSE(saved.m_hasASaveGame);
    // The winner's line of seat 0.
    EXPECT_EQ(m_harness.eventsOf(ShowEvent::k_line).back().a, 63);

    // The winnings appear as money, then the show returns to the menu by itself, without buttons.
    m_harness.screens().run(4000);
    EXPECT_TRUE(show().isKeyedShown(gs::k_resultsPanel));
    auto* money = dynamic_cast<FTextWidget*>(show().keyedObject2D(gs::k_moneyText));
    ASSERT_TRUE(money);
    EXPECT_EQ(*money->getText(), FString(u"$4,200"));
    EXPECT_FALSE(show().areResultButtonsBound());
    const std::uint32_t before = m_harness.screens().now();
    m_harness.screens().run(4000);
    EXPECT_GE(m_harness.screens().requests(k_loading, before), 1);
    EXPECT_EQ(GMRApplication::instance()->nextScreenId(), k_mainMenu);
    EXPECT_TRUE(m_harness.showGone());
    // The question walk's position as the show was left is in the settings' file.
    const std::int32_t question = model().m_questionList.currentQuestion()->m_id;
    model().settings().m_currentQuestionId = -7;
    ASSERT_TRUE(model().settings().load());
    EXPECT_EQ(model().settings().m_currentQuestionId, question);
}

TEST_F(EndTest, WinningAnOlderShowStoresTheRecordButUnlocksNothing) {
    GMRPlayerProfile& profile = makeProfile(3);
    model().setShowNumber(0);
    endWith(900, 0, 0);
    GMRPlayerProfile saved;
    ASSERT_TRUE(loadSaveFile(model().userData().profileAccess(), profile.getFile(), saved));
    EXPECT_EQ(saved.getShowHighScore(0), 900);
    EXPECT_EQ(saved.getSavedInformation(), 3);
    EXPECT_FALSE(model().m_prizeUnlocked);
}

TEST_F(EndTest, WithoutAProfileTheEndAndTheResetWriteNothing) {
    for (const std::int32_t slot : {-1, 0}) {  // no current slot; an empty slot
        model().profileManager().m_currentProfileId = slot;
        endWith(900, 0, 0);
        EXPECT_TRUE(show().humanWon());
        show().resetShow(2, false);
        EXPECT_EQ(model().m_roundIndex, 0);
        if (GMRPlayerProfile* empty = model().profileManager().getCurrentProfile()) {
            EXPECT_TRUE(empty->isEmptySlot());
            EXPECT_TRUE(empty->m_show.empty());
        }
    }
}

TEST_F(EndTest, ALoserGetsTheButtonsWhichWaitWhilePausedAndReplayStartsTheShowAgainWithoutTheOpening) {
    makeProfile(2);  // not the profile's first show: no buzz help
    endWith(0, 3000, 0);
    EXPECT_FALSE(show().humanWon());
    m_harness.screens().run(2000);
    ASSERT_TRUE(show().areResultButtonsBound());
    EXPECT_TRUE(show().isKeyedShown(gs::k_replayButton));
    FSceneObject2D* replay = show().keyedObject2D(gs::k_replayButton);
    // Paused, a click does nothing.
    show().pauseShow();
    show().onResultPointerUp(replay, 0, 0, {0, 0});
    m_harness.settle();
    EXPECT_FALSE(has(stepsOf(m_harness), GameScreen::k_stepReplay));
    show().resumeShow();
    const std::size_t from = m_harness.events().size();
    show().onResultPointerUp(replay, 0, 0, {0, 0});
    m_harness.settle();
    ASSERT_TRUE(has(stepsOf(m_harness), GameScreen::k_stepReplay));
    EXPECT_EQ(model().m_roundIndex, 0);
    EXPECT_EQ(seat(1).m_winnings, 0);
    EXPECT_EQ(model().m_questionList.m_askedInRound, 0);
    EXPECT_FALSE(show().isKeyedShown(gs::k_resultsPanel));
    // The same screen plays the show again from its first question, without the opening.
    ASSERT_TRUE(m_harness.runUntilPhase(GameScreen::k_buzzersOpen));
    EXPECT_FALSE(m_harness.showGone());
    for (auto e = m_harness.events().begin() + static_cast<std::ptrdiff_t>(from); e != m_harness.events().end(); ++e)
        EXPECT_FALSE(e->kind == ShowEvent::k_step && e->a == GameScreen::k_stepOpeningGrumkin);
}

// A result button's label turns yellow while the pointer is over its button and white again when
// it leaves (a pointer entering a paused show changes nothing; leaving always acts). The replay
// puts its label back to white, flies the board camera as the current camera and, in a job of
// its own, unloads the results animations of the show before.
TEST_F(EndTest, TheResultButtonsLabelsLightUnderThePointerAndTheReplayPutsTheResultsAway) {
    makeProfile(2);
    endWith(0, 3000, 0);
    m_harness.screens().run(3000);
    ASSERT_TRUE(show().areResultButtonsBound());
    const auto colour = [&](std::int32_t label) {
        m_harness.settle();
        return dynamic_cast<FTextWidget*>(show().keyedObject2D(label))->getColor(0);
    };
    const struct {
        std::int32_t button, label;
    } choices[] = {{gs::k_replayButton, gs::k_replayLabel}, {gs::k_leaveResultsButton, gs::k_leaveLabel}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.label);
        FSceneObject2D* button = show().keyedObject2D(c.button);
        ASSERT_EQ(colour(c.label), 0xFFFFFFFFu);
        show().onResultPointerEnter(button, 0, {0, 0});
        EXPECT_EQ(colour(c.label), 0xFFFFFF00u);
        show().onResultPointerLeave(button, 0);
        EXPECT_EQ(colour(c.label), 0xFFFFFFFFu);
        show().pauseShow();
        show().onResultPointerEnter(button, 0, {0, 0});
        EXPECT_EQ(colour(c.label), 0xFFFFFFFFu);
        show().resumeShow();
        show().onResultPointerEnter(button, 0, {0, 0});
        show().pauseShow();
        show().onResultPointerLeave(button, 0);
        EXPECT_EQ(colour(c.label), 0xFFFFFFFFu);
        show().resumeShow();
    }

    const FAssetRef loser = show().resultAnimation(layouts::gamescreenassets::k_loserAnimation);
    ASSERT_TRUE(loser);
    ASSERT_EQ(loser->loadState(), FAsset::k_stateLoaded);
    show().m_currentCamera = 0;  // as a board round leaves it
    FSceneObject2D* replay = show().keyedObject2D(gs::k_replayButton);
    show().onResultPointerEnter(replay, 0, {0, 0});
    show().onResultPointerUp(replay, 0, 0, {0, 0});
    m_harness.settle();
    ASSERT_TRUE(has(stepsOf(m_harness), GameScreen::k_stepReplay));
    EXPECT_EQ(colour(gs::k_replayLabel) & 0xFFFFFFu, 0xFFFFFFu) << "white (and faded out with the results)";
    EXPECT_EQ(show().m_currentCamera, ShowStage::k_wideCamera);
    EXPECT_TRUE(show().resultProxies().empty());
    EXPECT_NE(loser->loadState(), FAsset::k_stateLoaded);
    // The next results load it again.
    endWith(0, 3000, 0);
    ASSERT_FALSE(show().resultProxies().empty());
    EXPECT_GT(show().resultProxies().front()->frameCount(), 0);
}

TEST_F(EndTest, LeavingFromTheResultsGoesThroughLoadingToTheMenuAndDiscardsTheScreen) {
    GMRPlayerProfile& profile = makeProfile(1);
    endWith(0, 3000, 0);
    m_harness.screens().run(2000);
    ASSERT_TRUE(show().areResultButtonsBound());
    const std::uint32_t before = m_harness.screens().now();
    show().onResultPointerUp(show().keyedObject2D(gs::k_leaveResultsButton), 0, 0, {0, 0});
    m_harness.settle();
    m_harness.screens().run(200);
    EXPECT_GE(m_harness.screens().requests(k_loading, before), 1);
    EXPECT_EQ(GMRApplication::instance()->nextScreenId(), k_mainMenu);
    EXPECT_TRUE(m_harness.showGone());
    EXPECT_FALSE(profile.m_hasASaveGame);
    EXPECT_FALSE(m_harness.screens().application().isScreenCached(3));
}

namespace {

// The results as a test steps through them: the time since they began, and what an object of
// the layout shows.
class ResultsWatch {
public:
    explicit ResultsWatch(ShowHarness& harness) : m_harness(harness) {
        harness.setWatcher([this](const ShowEvent& e) {
            if (e.kind == ShowEvent::k_step && e.a == GameScreen::k_stepPresentResults) m_start = m_harness.showTime();
        });
    }
    bool started() const { return m_start >= 0; }
    // Steps until `ms` have passed since the results began (the show has ended: the harness's
    // own stepping, not the show's).
    bool runTo(std::int64_t ms) {
        if (m_start < 0) return false;
        while (m_harness.showTime() < m_start + ms) m_harness.screens().step();
        return true;
    }
    FSceneObject2D& object(std::int32_t key) { return *m_harness.show().keyedObject2D(key); }
    // The frame the animation shown by a results image is at.
    std::int32_t frameOf(std::int32_t key) {
        auto* image = dynamic_cast<FImageWidget*>(&object(key));
        const auto* proxy = image ? dynamic_cast<const SceneProxy*>(image->image().get()) : nullptr;
        return proxy ? proxy->currentFrame() : -1;
    }

private:
    ShowHarness& m_harness;
    std::int64_t m_start = -1;
};

}  // namespace

// The two results animations play: the results image's frames move on, and the winner's second
// animation runs once and is hidden at its end.
TEST_F(EndTest, TheResultsAnimationsPlayAndTheSecondIsHiddenAtItsEnd) {
    makeProfile(2);
    for (const std::int32_t w0 : {12500, 0}) {
        ResultsWatch watch(m_harness);
        endWith(w0, 3000, 0);
        ASSERT_TRUE(watch.runTo(100));
        const std::int32_t early = watch.frameOf(gs::k_resultsAnimation);
        ASSERT_TRUE(watch.runTo(500));
        EXPECT_GT(watch.frameOf(gs::k_resultsAnimation), early) << w0;
        if (w0 != 0) {
            ASSERT_TRUE(watch.runTo(1250));
            EXPECT_TRUE(show().isKeyedShown(gs::k_resultsSecondAnimation));
            const std::int32_t second = watch.frameOf(gs::k_resultsSecondAnimation);
            ASSERT_TRUE(watch.runTo(1700));
            EXPECT_GT(watch.frameOf(gs::k_resultsSecondAnimation), second);
            EXPECT_TRUE(show().isKeyedShown(gs::k_resultsSecondAnimation));
        }
        // The second animation's 40 frames have passed.
        ASSERT_TRUE(watch.runTo(1107 + 40 * 41 + 100));
        EXPECT_FALSE(show().isKeyedShown(gs::k_resultsSecondAnimation));
        show().resetShow(0, false);
        m_harness.settle();
    }
}

// The results move in their order, each row an object's rectangle and alpha at a time after the
// results began (from the layout's rectangles, which the reset gives back). Lost: the results
// image's two slides, the caption down from the top and fading in, then the buttons up from the
// bottom, then their labels; the loser panels rising in. Won: the winner panels growing into
// their places, the highlight's two parts fading in and out together while the second is scaled
// about its centre up and beyond, the winnings pictures onto their placeholders, then the money
// text.
TEST_F(EndTest, TheResultsSlideScaleAndFadeInTheirOrder) {
    makeProfile(2);
    enum Place { k_anywhere, k_home, k_below, k_above, k_shrunk, k_grown, k_smallAbove };
    enum Alpha { k_anyAlpha, k_clear, k_fading, k_opaque };
    const struct Row {
        bool won;
        std::int32_t key;
        std::int32_t atMs;
        Place place;
        Alpha alpha;
        std::int32_t homeOf = -1;  // the object whose layout rectangle is the goal (-1: its own)
    } rows[] = {
        {false, gs::k_resultsCaption, 500, k_anywhere, k_clear},
        {false, gs::k_resultsCaption, 800, k_above, k_fading},
        {false, gs::k_resultsCaption, 1100, k_home, k_opaque},
        {false, gs::k_replayButton, 800, k_below, k_clear},
        {false, gs::k_replayButton, 1400, k_below, k_fading},
        {false, gs::k_leaveResultsButton, 1400, k_below, k_fading},
        {false, gs::k_replayButton, 1950, k_home, k_opaque},
        {false, gs::k_replayLabel, 1400, k_below, k_clear},
        {false, gs::k_leaveLabel, 2250, k_below, k_fading},
        {false, gs::k_leaveLabel, 2800, k_home, k_opaque},
        {false, gs::k_loserPanels[0][0], 1450, k_below, k_anyAlpha},
        {false, gs::k_loserPanels[0][1], 1450, k_below, k_fading},
        {false, gs::k_loserPanels[0][1], 1850, k_home, k_opaque},
        {false, gs::k_loserPanels[1][1], 1900, k_below, k_fading},
        {false, gs::k_loserPanels[2][1], 1900, k_below, k_fading},
        {false, gs::k_loserPanels[2][0], 2400, k_home, k_anyAlpha},
        {false, gs::k_loserPanels[2][1], 2400, k_home, k_opaque},
        {true, gs::k_firstWinnerPanel, 1330, k_shrunk, k_anyAlpha},
        {true, gs::k_firstWinnerText, 1330, k_home, k_fading},
        {true, gs::k_firstWinnerPanel, 1500, k_home, k_anyAlpha},
        {true, gs::k_secondWinnerPanel, 1800, k_home, k_anyAlpha},
        {true, gs::k_secondWinnerText, 1800, k_home, k_opaque},
        {true, gs::k_resultsHighlightScale, 1800, k_home, k_clear},
        {true, gs::k_resultsHighlightScale, 2150, k_shrunk, k_fading},
        {true, gs::k_resultsHighlight, 2150, k_anywhere, k_fading},
        {true, gs::k_resultsHighlightScale, 2700, k_grown, k_fading},
        {true, gs::k_resultsHighlight, 2700, k_anywhere, k_fading},
        {true, gs::k_resultsHighlightScale, 3150, k_anywhere, k_clear},
        {true, gs::k_firstWinningsPicture, 3150, k_smallAbove, k_fading, gs::k_firstWinningsText},
        {true, gs::k_secondWinningsPicture, 3150, k_smallAbove, k_fading, gs::k_secondWinningsText},
        {true, gs::k_firstWinnerText, 3150, k_home, k_fading},
        {true, gs::k_firstWinningsPicture, 3500, k_home, k_opaque, gs::k_firstWinningsText},
        {true, gs::k_secondWinningsPicture, 3500, k_home, k_opaque, gs::k_secondWinningsText},
        {true, gs::k_firstWinnerText, 3600, k_home, k_clear},
        {true, gs::k_moneyText, 3600, k_below, k_fading},
        {true, gs::k_moneyPicture, 3600, k_below, k_anyAlpha},
        {true, gs::k_moneyText, 3950, k_home, k_opaque},
    };
    for (const bool won : {false, true}) {
        // The layout's rectangles, before the results move anything.
        std::map<std::int32_t, FRect> home;
        for (const Row& row : rows) {
            const std::int32_t key = row.homeOf >= 0 ? row.homeOf : row.key;
            home[key] = show().keyedObject2D(key)->getRect();
        }
        std::vector<Row> due;
        std::copy_if(std::begin(rows), std::end(rows), std::back_inserter(due),
                     [&](const Row& r) { return r.won == won; });
        std::stable_sort(due.begin(), due.end(), [](const Row& a, const Row& b) { return a.atMs < b.atMs; });
        ResultsWatch watch(m_harness);
        endWith(won ? 12500 : 0, 3000, 0);
        for (const Row& row : due) {
            ASSERT_TRUE(watch.runTo(row.atMs));
            const FRect goal = home[row.homeOf >= 0 ? row.homeOf : row.key];
            const FRect at = watch.object(row.key).getRect();
            const std::string where = "key " + std::to_string(row.key) + " at " + std::to_string(row.atMs) + " ms";
            const FPoint c = at.center(), gc = goal.center();
            switch (row.place) {
                case k_anywhere:
                    break;
                case k_home:
                    EXPECT_EQ(at, goal) << where;
                    break;
                case k_below:
                case k_above:
                    EXPECT_EQ(at.width(), goal.width()) << where;
                    EXPECT_EQ(at.left, goal.left) << where;
                    if (row.place == k_below) EXPECT_GT(at.top, goal.top) << where;
                    else EXPECT_LT(at.top, goal.top) << where;
                    break;
                case k_shrunk:
                case k_grown:
                    EXPECT_NEAR(c.x, gc.x, 1) << where;
                    EXPECT_NEAR(c.y, gc.y, 1) << where;
                    if (row.place == k_shrunk) EXPECT_LT(at.width(), goal.width()) << where;
                    else EXPECT_GT(at.width(), goal.width()) << where;
                    break;
                case k_smallAbove:
                    EXPECT_LT(at.width(), goal.width()) << where;
                    EXPECT_LT(c.y, gc.y) << where;
                    break;
            }
            const std::int32_t alpha = watch.object(row.key).getAlpha();
            switch (row.alpha) {
                case k_anyAlpha:
                    break;
                case k_clear:
                    EXPECT_EQ(alpha, 0) << where;
                    break;
                case k_fading:
                    EXPECT_GT(alpha, 0) << where;
                    EXPECT_LT(alpha, 255) << where;
                    break;
                case k_opaque:
                    EXPECT_EQ(alpha, 255) << where;
                    break;
            }
        }
        show().resetShow(0, false);
        m_harness.settle();
        for (const auto& [key, rect] : home) EXPECT_EQ(show().keyedObject2D(key)->getRect(), rect) << key;
    }
}

// The results keep their times over their chains of steps whatever the frames: each step, run by
// the end of the timer or the effect before it (a posted job, which once lost the rest of that
// frame at every link), counts from that end. A fade in or out ends exactly with its time, so
// each shows when its step's time has passed. Lost: the results image slides twice (300 ms each),
// the caption comes in (400 ms), the buttons (800 ms), then their labels (800 ms); the first loser
// panel's text fades in over 500 ms at 1271 ms. Won (one human): the highlight fades in (500 ms)
// at 1927 ms and out (500 ms), the winnings pictures fade in (416 ms), then the money text
// (416 ms), and the show goes back to the menu 3000 ms after; the winner panels' texts fade in
// (167 ms) at 1271 and 1599 ms.
TEST_F(EndTest, TheResultsKeepTheirTimesWhateverTheFrames) {
    makeProfile(2);
    const std::uint32_t frames[] = {90, 7, 130, 33, 2, 61, 250, 16, 120};
    std::size_t frame = 0;
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "lost");
        const auto alphaIs = [this](std::int32_t key, std::int32_t alpha) {
            return [this, key, alpha] { return show().keyedObject2D(key)->getAlpha() == alpha; };
        };
        std::vector<testsupport::Milestones> chains(2);
        if (!won) {
            chains[0].add("the caption is in", 300 + 300 + 400, alphaIs(gs::k_resultsCaption, 255));
            chains[0].add("the buttons are in", 1800, alphaIs(gs::k_replayButton, 255));
            chains[0].add("their labels are in", 2600, alphaIs(gs::k_replayLabel, 255));
            chains[1].add("the first loser panel is in", 1271 + 500, alphaIs(gs::k_loserPanels[0][1], 255));
        } else {
            const std::uint32_t since = m_harness.screens().now();
            chains[0].add("the highlight is in", 1927 + 500, alphaIs(gs::k_resultsHighlight, 255));
            chains[0].add("the highlight is out", 2927, alphaIs(gs::k_resultsHighlight, 0));
            chains[0].add("the winnings are in", 2927 + 416, alphaIs(gs::k_firstWinningsPicture, 255));
            chains[0].add("the money is in", 3343 + 416, alphaIs(gs::k_moneyText, 255));
            chains[0].add("back to the menu", 3759 + 3000,
                          [&, since] { return m_harness.screens().requests(k_loading, since) > 0; });
            chains[1].add("the first winner panel is in", 1271 + 167, alphaIs(gs::k_firstWinnerText, 255));
            chains[1].add("the second winner panel is in", 1599 + 167, alphaIs(gs::k_secondWinnerText, 255));
        }
        m_harness.setWatcher([&](const ShowEvent& e) {
            if (e.kind == ShowEvent::k_step && e.a == GameScreen::k_stepPresentResults)
                for (testsupport::Milestones& chain : chains) chain.start(m_harness.showTime());
        });
        endWith(won ? 12500 : 0, 3000, 0);
        m_harness.setWatcher(nullptr);
        ASSERT_TRUE(chains[0].started());
        const auto allCame = [&] {
            return std::all_of(chains.begin(), chains.end(), [](const auto& c) { return c.allCame(); });
        };
        for (int k = 0; k < 2000 && !allCame(); ++k) {
            const std::uint32_t ms = frames[frame++ % std::size(frames)];
            m_harness.screens().step(ms);
            for (testsupport::Milestones& chain : chains) chain.look(m_harness.showTime(), ms);
        }
        for (const testsupport::Milestones& chain : chains) chain.expectOnTime();
        if (won) break;  // the show is gone
        show().resetShow(0, false);
        m_harness.settle();
    }
}

// The loser panels name each contestant over its winnings: the featured contestant (the last
// human seat) first, then the others by seat. In a show of two, the third panel stays out.
TEST(GameScreenResults, TheLoserPanelsNameTheFeaturedContestantFirstAndOnlySeatsInPlay) {
    showharness::Options twoPlayers;
    twoPlayers.playerCount = 2;
    twoPlayers.gameMode = GMRGameModelBase::k_modeLocalPlayers;
    ShowHarness harness(twoPlayers);
    harness.startShow();
    ASSERT_TRUE(harness.runUntilPhase(GameScreen::k_buzzersOpen));
    showharness::ScriptedShow& show = harness.show();
    harness.model().contestantInSeat(0)->m_winnings = 0;
    harness.model().contestantInSeat(1)->m_winnings = 0;
    show.stopShowTimer();
    harness.model().m_roundIndex = 4;
    show.setPhase(GameScreen::k_endOfShow);
    show.dispatchPhase();
    harness.settle();
    ASSERT_FALSE(show.humanWon());
    harness.screens().run(2600);  // past both loser panels' steps
    const auto textOf = [&](std::int32_t key) {
        const auto* text = dynamic_cast<const FTextWidget*>(show.keyedObject2D(key));
        const FSharedPtr<FString> words = text ? text->getText() : FSharedPtr<FString>();
        return words ? words->toUtf8() : std::string();
    };
    EXPECT_EQ(textOf(gs::k_loserPanels[0][1]), "Player 2:\n$0");
    EXPECT_EQ(textOf(gs::k_loserPanels[1][1]), "Player 1:\n$0");
    for (std::size_t panel = 0; panel < 3; ++panel)
        for (std::int32_t key : gs::k_loserPanels[panel]) EXPECT_EQ(show.isKeyedShown(key), panel < 2) << key;
}

// The results image slides twice over 300 ms each: down and larger over the middle, then round
// the results view, framing it; the reset puts it back.
TEST_F(EndTest, TheResultsImageSlidesOverTheMiddleThenFramesTheResultsView) {
    makeProfile(2);
    const FRect home = show().keyedObject2D(gs::k_resultsAnimation)->getRect();
    const FRect view = show().keyedObject2D(gs::k_results3DView)->getRect();
    ResultsWatch watch(m_harness);
    endWith(0, 3000, 0);
    const auto rect = [&] { return watch.object(gs::k_resultsAnimation).getRect(); };
    ASSERT_TRUE(watch.runTo(150));
    const FRect first = rect();
    EXPECT_GT(first.top, home.top);
    EXPECT_GT(first.width(), home.width());
    ASSERT_TRUE(watch.runTo(320));
    const FRect between = rect();
    EXPECT_GT(between.width(), first.width());
    ASSERT_TRUE(watch.runTo(450));
    EXPECT_LT(rect().width(), between.width());
    ASSERT_TRUE(watch.runTo(800));
    const FRect rest = rect();
    EXPECT_TRUE(rest.left < view.left && rest.right > view.right && rest.top < view.top && rest.bottom > view.bottom);
    ASSERT_TRUE(watch.runTo(2000));
    EXPECT_EQ(rect(), rest);
    show().resetShow(0, false);
    m_harness.settle();
    EXPECT_EQ(rect(), home);
}

// --- Leaving from the pause menu ---

namespace {

bool busPaused(SoundDirector& sound, SoundDirector::Group group) {
    auto* voice = dynamic_cast<FAudioGraphVoiceHandle*>(&sound.routeVoice(group));
    return voice && voice->voice() && voice->voice()->m_paused;
}

}  // namespace

TEST(GameScreenQuit, ConfirmingLeavesNothingPausedAndDecliningKeepsThePauseMenu) {
    showharness::Options options;
    options.audioDevice = true;
    ShowHarness harness(options);
    harness.startShow();
    harness.screens().run(300);
    GameScreen& show = harness.show();
    SoundDirector* sound = &harness.model().soundDirector();
    const SoundDirector::Group buses[] = {SoundDirector::k_music, SoundDirector::k_effects, SoundDirector::k_lines,
                                          SoundDirector::k_background};

    // Declined: the pause panel comes back and the show stays paused.
    show.openPauseMenu(nullptr);
    show.askQuitShow(nullptr);
    harness.settle();
    EXPECT_EQ(show.frontMessageKind(), MessageQueueScreen::k_kindQuitShow);
    show.onPopupCancelClicked(nullptr);
    EXPECT_EQ(show.frontMessageKind(), 0) << "an answered question leaves the queue";
    harness.settle();
    EXPECT_EQ(harness.model().m_pauseDepth, 1);
    EXPECT_TRUE(show.isKeyedShown(gs::k_pausePanel));
    for (auto bus : buses) EXPECT_TRUE(busPaused(*sound, bus)) << bus;

    // Confirmed: the pause is taken back in full before the show is left.
    show.askQuitShow(nullptr);
    harness.settle();
    const std::uint32_t before = harness.screens().now();
    show.onPopupConfirmClicked(nullptr);
    EXPECT_EQ(show.frontMessageKind(), 0) << "an answered question leaves the queue";
    harness.settle();
    harness.screens().run(100);
    EXPECT_EQ(harness.model().m_pauseDepth, 0);
    for (auto bus : buses) EXPECT_FALSE(busPaused(*sound, bus)) << bus;
    EXPECT_GE(harness.screens().requests(k_loading, before), 1);
    EXPECT_EQ(GMRApplication::instance()->nextScreenId(), k_mainMenu);
    EXPECT_TRUE(harness.showGone());
}

// Leaving while the host reads a question (its end armed, the text typing): the show's timers and
// effects stop and the sound's end hooks are cleared as the leave is confirmed, not when the
// screen goes (here something holds it past the switch, as a switch that waits for the window
// would): the confirm's resume once let them run on, and the show left could still take steps.
TEST(GameScreenQuit, LeavingStopsTheShowsTimersAndHooksAtOnce) {
    ShowHarness harness;
    harness.startShow();
    ASSERT_TRUE(harness.runUntil([&] { return harness.show().isTyping(); }, 60000));
    GameScreen& show = harness.show();
    FSharedPtr<FScreenBase> held = harness.screens().application().getGameScreen();
    SoundDirector& sound = harness.model().soundDirector();
    ASSERT_TRUE(sound.hasEndHook(SoundDirector::k_lines));
    show.openPauseMenu(nullptr);
    show.askQuitShow(nullptr);
    harness.settle();
    show.onPopupConfirmClicked(nullptr);
    harness.settle();
    ASSERT_EQ(harness.screens().currentId(), k_loading);
    ASSERT_FALSE(harness.showGone());
    for (FGraphSceneObjectBase* effect : show.pausableEffects()) {
        const auto* running = dynamic_cast<const FEffect2D*>(effect);
        EXPECT_FALSE(running && running->isRunning()) << "an effect of the show runs on";
    }
    for (SoundDirector::Group group :
         {SoundDirector::k_effects, SoundDirector::k_music, SoundDirector::k_lines, SoundDirector::k_background})
        EXPECT_FALSE(sound.hasEndHook(group)) << group;
    const std::size_t left = harness.events().size();
    harness.screens().run(1000);
    EXPECT_EQ(harness.events().size(), left) << "the show moved on after it was left";
    held.release();
    harness.settle();
    EXPECT_TRUE(harness.showGone());
}

// A show left while paused (the results' return to the menu posted in the frame of the pause)
// holds the sound no more: its buses play again for the menus and the next show.
TEST(GameScreenQuit, AShowLeftWhilePausedHoldsTheSoundNoMore) {
    ShowHarness harness;
    harness.startShow();
    harness.screens().run(300);
    SoundDirector& sound = harness.model().soundDirector();
    harness.show().openPauseMenu(nullptr);
    ASSERT_TRUE(sound.busesHeld());
    harness.show().returnToMenu();
    harness.settle();
    EXPECT_FALSE(sound.busesHeld());
    for (auto bus :
         {SoundDirector::k_music, SoundDirector::k_effects, SoundDirector::k_lines, SoundDirector::k_background})
        EXPECT_FALSE(busPaused(sound, bus)) << bus;
}

// The results as a player sees them, won and lost. Set GLINTMOOR_SCREEN_PICTURES to a folder to
// keep PNGs of them.
TEST_F(EndTest, TheResultsFramesShowTheWinningsOrTheScoresAndTheChoices) {
    makeProfile(1);
    const struct {
        std::int32_t w0;
        const char* name;
    } cases[] = {{12500, "game_results_won.png"}, {0, "game_results_lost.png"}};
    for (const auto& c : cases) {
        endWith(c.w0, 3000, 0);
        m_harness.screens().run(4200);
        const d3d9testing::Picture frame = m_harness.screens().picture();
        if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
            m_harness.screens().savePicture(std::filesystem::path(folder) / c.name);
        EXPECT_TRUE(show().isKeyedShown(gs::k_resultsPanel));
        EXPECT_EQ(show().isKeyedShown(gs::k_replayButton), c.w0 == 0) << c.name;
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 7) colours.insert(frame.at(x, y) & 0xffffffu);
        EXPECT_GT(colours.size(), 8u);
        if (c.w0 != 0) {
            show().resetShow(0, false);  // the next case's results start from hidden
            m_harness.settle();
        }
    }
}

// The end of the show and the results' 738 ms step, each posted in the frame the player pauses
// the show (the pause's click is taken first), run in the paused show: the results panel and the
// results' 3D view they show stand still with the show, behind the pause menu, until Continue.
TEST_F(EndTest, ResultsShownInThePausesFrameStandStillBehindThePauseMenu) {
    const auto place = [&](std::int32_t key) {
        for (std::size_t i = 0; i < show().childCount(); ++i)
            if (show().getChildAt(static_cast<std::int32_t>(i)).get() == show().keyedObject(key)) return i;
        ADD_FAILURE() << "keyed object " << key << " is not the screen's own";
        return std::size_t{0};
    };
    const auto heldAndBehind = [&](std::int32_t view) {
        EXPECT_TRUE(show().isKeyedShown(view)) << view;
        EXPECT_EQ(show().keyedObject(view)->m_pauseCount, 1) << view;
        EXPECT_GT(place(gs::k_pausePanel), place(view)) << view;
    };
    for (std::int32_t s = 0; s < 3; ++s) seat(s).m_winnings = 100 * (s + 1);
    show().stopShowTimer();
    model().m_roundIndex = 4;
    show().setPhase(GameScreen::k_endOfShow);
    show().dispatchPhase();  // the end of the show, posted
    show().openPauseMenu(nullptr);
    m_harness.settle();
    ASSERT_TRUE(has(stepsOf(m_harness), GameScreen::k_stepPresentResults));
    heldAndBehind(gs::k_resultsPanel);
    show().showResultAvatar();  // the results view's step, as its timer would post it in that frame
    m_harness.settle();
    heldAndBehind(gs::k_results3DView);
    heldAndBehind(gs::k_resultsPanel);
    show().closePauseMenu(nullptr);
    m_harness.settle();
    for (std::int32_t view : {gs::k_resultsPanel, gs::k_results3DView})
        EXPECT_EQ(show().keyedObject(view)->m_pauseCount, 0) << view;
}

// The results view shows the featured human's figure, won or lost: a figure in the view's scene
// on its first camera, whose pixels go when the figure is hidden.
TEST_F(EndTest, TheResultsViewShowsTheFeaturedHumansFigure) {
    makeProfile(1);
    for (const std::int32_t w0 : {12500, 0}) {
        endWith(w0, 3000, 0);
        m_harness.screens().run(1500);  // past the figure's timer
        auto* view = dynamic_cast<SceneView*>(show().keyedObject2D(gs::k_results3DView));
        ASSERT_TRUE(view);
        EXPECT_TRUE(show().isKeyedShown(gs::k_results3DView));
        ASSERT_TRUE(view->m_initialised.load()) << w0;
        EXPECT_EQ(view->m_currentCamera.load(), 0);
        AGAvatar* figure = view->avatar(0);
        ASSERT_TRUE(figure);
        EXPECT_EQ(figure->m_scene, view->m_scene);
        const d3d9testing::Picture shown = m_harness.screens().picture();
        figure->hideOnOwnerThread();
        m_harness.settle();
        const d3d9testing::Picture hidden = m_harness.screens().picture();
        int changed = 0;
        for (int y = 84; y < 264; ++y)
            for (int x = 280; x < 520; ++x) changed += (shown.at(x, y) & 0xffffffu) != (hidden.at(x, y) & 0xffffffu);
        EXPECT_GT(changed, 1000) << w0;  // a standing figure, not a few stray pixels
        figure->showOnOwnerThread();
        show().resetShow(0, false);
        m_harness.settle();
    }
}

// A replay opens with the show music over the board camera's flight. In the profile's first show
// the buzz help comes once: a replay of that show on the same screen starts its first question
// without it.
TEST(GameScreenReplay, AReplayOfTheFirstShowStartsTheShowMusicAndBringsNoBuzzHelpAgain) {
    showharness::Options options;
    options.beforeShow = showharness::playFirstShow;
    ShowHarness harness(options);
    harness.startShow();
    showharness::ScriptedShow& show = harness.show();
    ASSERT_TRUE(harness.runUntil([&] { return show.isHelpShown(); }, 120000));
    show.hideHelp();
    const std::int32_t winnings[3] = {0, 3000, 0};
    for (std::int32_t s = 0; s < 3; ++s) harness.model().contestantInSeat(s)->m_winnings = winnings[s];
    show.stopShowTimer();
    harness.model().m_roundIndex = 4;
    show.setPhase(GameScreen::k_endOfShow);
    show.dispatchPhase();
    harness.settle();
    harness.screens().run(2000);
    ASSERT_TRUE(show.areResultButtonsBound());
    show.onResultPointerUp(show.keyedObject2D(gs::k_replayButton), 0, 0, {0, 0});
    harness.settle();
    ASSERT_TRUE(has(stepsOf(harness), GameScreen::k_stepReplay));
    SoundDirector& sound = harness.model().soundDirector();
    auto* music = dynamic_cast<FAudioGraphVoiceHandle*>(&sound.currentVoice(SoundDirector::k_music));
    ASSERT_TRUE(music && music->voice());
    EXPECT_EQ(music->voice()->sound(), show.audioOf(gs::boardround::k_roundMusic));
    // The replay runs to its first open buzzers; the help never shows on the way.
    bool helpAgain = false;
    const std::size_t from = harness.events().size();
    ASSERT_TRUE(harness.runUntil(
        [&] {
            helpAgain = helpAgain || show.isHelpShown();
            const auto& events = harness.events();
            return std::any_of(
                events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                [](const ShowEvent& e) { return e.kind == ShowEvent::k_phase && e.a == GameScreen::k_buzzersOpen; });
        },
        120000));
    EXPECT_FALSE(helpAgain);
}
