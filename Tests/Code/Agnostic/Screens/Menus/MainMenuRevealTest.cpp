// The show panel's reveal of a new show on the harness's clock: each step at its time with what
// it shows, the clicks the panel takes meanwhile, and how a refresh or a new visit stops it.
#include "Code/Agnostic/Screens/Menus/MainMenuTesting.h"
#include "Graph/FImageWidget.h"
#include "Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace mainmenutesting;
using Step = MainMenuScreen::RevealStep;

// A profile back from its third show, which opened the fourth: the menu comes up on the show
// panel and the reveal of show 4 (index 3) begins.
class ShowReveal : public MainMenu {
protected:
    void SetUp() override {
        makeProfile(u"Ann", 4);
        model().m_showAdvanceNotice = true;
        open();
        ASSERT_EQ(menu().currentPanel(), Panel::Show);
        ASSERT_EQ(menu().revealStep(), Step::Waiting);
    }
    // Steps the clock until the reveal reaches `step`; the time it took (-1: not within the limit).
    std::int64_t runUntil(Step step, std::uint32_t limitMs = 8000) {
        const std::uint32_t start = harness().now();
        while (menu().revealStep() != step) {
            if (harness().now() - start > limitMs) return -1;
            harness().step();
        }
        return harness().now() - start;
    }
    FSceneObject2D& object(std::int32_t keyed) { return *menu().menuObject(keyed); }
    FSceneObject2D& picture(std::int32_t k) { return object(mm::k_firstRevealPicture + k); }
    FImageRef shownImage(std::int32_t keyed) { return dynamic_cast<FImageWidget&>(object(keyed)).image(); }
    FButtonWidget& showButton(std::int32_t i) { return *menu().menuButton(mm::k_firstShowButton + i); }
    bool prizesShown() {
        return object(mm::k_togglePrizeViewButton).isVisible() && object(mm::k_showPrizeText).isVisible() &&
               object(mm::k_firstPrizeIcon).isVisible() && object(mm::k_firstPrizeIcon + 1).isVisible();
    }
    // GLINTMOOR_SCREEN_PICTURES names a folder for the reveal's pictures.
    void keepPicture(const char* name) {
        if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
            d3d9test::writePng(std::string(folder) + "/" + name, harness().picture());
    }
};

// One step may start a frame after the effect before it ended.
constexpr std::int64_t k_slack = 2 * FApplicationModule::k_periodMs + 2;

TEST_F(ShowReveal, EachStepComesAtItsTimeAndShowsWhatItShould) {
    FSceneObject2D& highlight = object(mm::k_revealHighlight);
    const FRect home = highlight.getRect();
    const FRect drawer = object(mm::k_showDrawer).getRect();
    const FRect firstPrize = object(mm::k_firstPrizeIcon).getRect();
    EXPECT_FALSE(highlight.isVisible());
    EXPECT_EQ(menu().selectedShow(), 2);
    EXPECT_TRUE(menu().isDrawerOpen());

    // 1: a second after the refresh the highlight shows at its place and grows over the drawer;
    // the toggle and the prizes stand aside.
    EXPECT_NEAR(runUntil(Step::Growing), MainMenuScreen::k_revealDelayMs, k_slack);
    harness().run(250);
    EXPECT_TRUE(highlight.isVisible());
    EXPECT_GT(highlight.getRect().width(), home.width());
    EXPECT_LT(highlight.getRect().width(), drawer.width());
    EXPECT_FALSE(prizesShown());
    keepPicture("reveal-1-growing.png");

    // 2: over the drawer it sparkles through its frames, then takes its last look and shrinks.
    EXPECT_NEAR(runUntil(Step::Sparkling) + 250, MainMenuScreen::k_highlightMs, k_slack);
    harness().step();
    EXPECT_EQ(highlight.getRect(), drawer);
    std::vector<const FImage*> looks;
    while (menu().revealStep() == Step::Sparkling) {
        const FImage* look = shownImage(mm::k_revealHighlight).get();
        if (looks.empty() || looks.back() != look) looks.push_back(look);
        harness().step();
    }
    EXPECT_EQ(looks.size(), static_cast<std::size_t>(mm::k_sparkleFrameCount));
    keepPicture("reveal-2-shrinking.png");
    ASSERT_EQ(menu().revealStep(), Step::Shrinking);
    EXPECT_NE(shownImage(mm::k_revealHighlight).get(), looks.back());
    harness().run(250);
    EXPECT_LT(highlight.getRect().width(), drawer.width());
    EXPECT_GT(highlight.getRect().width(), home.width());

    // 3: the highlight goes; the toggle and the prizes come back to their places and the drawer
    // closes over them; a short pause follows.
    EXPECT_NEAR(runUntil(Step::Closing) + 250, MainMenuScreen::k_highlightMs, k_slack);
    harness().step();
    EXPECT_FALSE(highlight.isVisible());
    EXPECT_EQ(highlight.getRect(), home);
    EXPECT_TRUE(prizesShown());
    EXPECT_EQ(object(mm::k_firstPrizeIcon).getRect(), firstPrize);
    EXPECT_FALSE(menu().isDrawerOpen());
    harness().run(250);
    keepPicture("reveal-3-drawer-closing.png");
    EXPECT_GT(drawnX(dynamic_cast<FSceneGroup2D&>(object(mm::k_showDrawer))), 0);

    // 4: after the pauses the new show's pictures play one after another over its button.
    const FPoint newShow = showButton(3).getRect().center();
    EXPECT_NEAR(runUntil(Step::FirstPause) + 250, MainMenuScreen::k_slideMs + MainMenuScreen::k_drawerPauseMs, k_slack);
    EXPECT_NEAR(runUntil(Step::FirstPicture), MainMenuScreen::k_firstPauseMs, k_slack);
    harness().step();
    EXPECT_TRUE(picture(0).isVisible());
    EXPECT_EQ(picture(0).getRect().center(), newShow);
    harness().run(1000);
    keepPicture("reveal-4-first-picture.png");
    EXPECT_NEAR(runUntil(Step::SecondPicture) + 1000, MainMenuScreen::k_revealPictureMs[0], k_slack);
    harness().step();
    EXPECT_FALSE(picture(0).isVisible());
    EXPECT_TRUE(picture(1).isVisible());
    EXPECT_NEAR(runUntil(Step::SecondPause), MainMenuScreen::k_revealPictureMs[1], k_slack);
    EXPECT_FALSE(picture(1).isVisible());
    EXPECT_NEAR(runUntil(Step::ThirdPicture), MainMenuScreen::k_secondPauseMs, k_slack);
    harness().step();
    EXPECT_TRUE(picture(2).isVisible());
    EXPECT_EQ(menu().selectedShow(), 2);

    // The third picture's end selects the new show; 5: the last picture and the help bubble.
    EXPECT_NEAR(runUntil(Step::LastPicture), MainMenuScreen::k_revealPictureMs[2], k_slack);
    harness().step();
    EXPECT_EQ(menu().selectedShow(), 3);
    EXPECT_FALSE(picture(2).isVisible());
    EXPECT_TRUE(picture(3).isVisible());
    EXPECT_TRUE(menu().isRevealHelpShown());
    ASSERT_NE(menu().helpPanel(), nullptr);
    EXPECT_TRUE(menu().helpPanel()->isVisible());
    harness().run(700);
    keepPicture("reveal-5-help.png");
    EXPECT_NEAR(runUntil(Step::None) + 700, MainMenuScreen::k_revealHelpMs, k_slack);
    harness().step();
    EXPECT_FALSE(menu().helpPanel()->isVisible());
    EXPECT_EQ(menu().revealIndex(), -1);
    // The stamp stays on the new show until the panel is refreshed.
    EXPECT_TRUE(picture(3).isVisible());
    EXPECT_FALSE(menu().isBusy());
}

// Each step is started by the end of the one before (most through a job of the application
// thread), yet the reveal keeps its times over the whole chain whatever the frames' lengths: each
// step comes in the frame in which its time since the refresh has passed.
TEST_F(ShowReveal, EachStepComesInTheFrameOfItsTimeWhateverTheFrames) {
    using M = MainMenuScreen;
    const std::pair<Step, std::int32_t> steps[] = {
        {Step::Growing, M::k_revealDelayMs},
        {Step::Sparkling, M::k_highlightMs},
        {Step::Shrinking, M::k_sparkleMs},
        {Step::Closing, M::k_highlightMs},
        {Step::FirstPause, M::k_slideMs + M::k_drawerPauseMs},
        {Step::FirstPicture, M::k_firstPauseMs},
        {Step::SecondPicture, M::k_revealPictureMs[0]},
        {Step::SecondPause, M::k_revealPictureMs[1]},
        {Step::ThirdPicture, M::k_secondPauseMs},
        {Step::LastPicture, M::k_revealPictureMs[2]},
        {Step::None, M::k_revealHelpMs},
    };
    const std::uint32_t frames[] = {3, 41, 17, 120, 9, 66, 1, 30, 250, 12, 90};
    // The refresh's delay began while the menu came up: in frames of 1 ms its end, where the
    // times are counted from, is seen in the very frame in which it came.
    while (harness().now() - harness().shownAt(k_mainMenuScreen) < 900) harness().step();
    while (menu().revealStep() == Step::Waiting) harness().step(1);
    ASSERT_EQ(menu().revealStep(), Step::Growing);
    const std::uint32_t start = harness().now() - M::k_revealDelayMs;
    std::int64_t due = 0;
    std::size_t frame = 0;
    std::uint32_t last = 1;  // the frame the step came in
    for (const auto& [step, ms] : steps) {
        due += ms;
        while (menu().revealStep() != step && harness().now() - start < due + 2000) {
            last = frames[frame++ % std::size(frames)];
            harness().step(last);
        }
        const std::int64_t at = harness().now() - start;
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(step) << " due at " << due << " ms, came at "
                                        << at << " ms");
        EXPECT_EQ(menu().revealStep(), step);
        EXPECT_GE(at, due);
        EXPECT_LT(at - last, due) << "a frame late";
    }
}

// The reveal takes nothing from the panel: a show picked meanwhile is selected (the reveal still
// selects the new one at its end), and Back slides away at once; the help bubble then stays away.
TEST_F(ShowReveal, ThePanelsButtonsWorkWhileItRuns) {
    ASSERT_EQ(runUntil(Step::Growing) >= 0, true);
    EXPECT_FALSE(menu().isBusy());
    click(showButton(0));
    EXPECT_EQ(menu().selectedShow(), 0);
    EXPECT_EQ(menu().revealStep(), Step::Growing);

    ASSERT_GE(runUntil(Step::FirstPicture), 0);
    press(mm::k_showPanelBackButton);
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
    EXPECT_TRUE(menu().isBusy());
    ASSERT_GE(runUntil(Step::LastPicture), 0);
    harness().step();
    EXPECT_EQ(menu().selectedShow(), 3);
    EXPECT_FALSE(menu().isRevealHelpShown());
    ASSERT_NE(menu().helpPanel(), nullptr);
    EXPECT_FALSE(menu().helpPanel()->isVisible());
    ASSERT_GE(runUntil(Step::None), 0);
}

// The help bubble stands over the show panel only: Back, Profiles or Edit avatar pressed while it
// shows take it away with the panel (it once stayed over the next panel until its time was up).
class RevealHelp : public ShowReveal, public testing::WithParamInterface<std::int32_t> {};

TEST_P(RevealHelp, LeavesWithThePanel) {
    ASSERT_GE(runUntil(Step::LastPicture, 20000), 0);
    harness().step();
    ASSERT_TRUE(menu().isRevealHelpShown());
    ASSERT_TRUE(menu().helpPanel()->isVisible());
    press(GetParam());
    harness().step();
    EXPECT_NE(menu().currentPanel(), Panel::Show);
    EXPECT_FALSE(menu().isRevealHelpShown());
    EXPECT_FALSE(menu().helpPanel()->isVisible());
    // Its time running out later changes nothing.
    ASSERT_GE(runUntil(Step::None), 0);
    harness().step();
    EXPECT_FALSE(menu().helpPanel()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, RevealHelp,
                         testing::Values(mm::k_showPanelBackButton, mm::k_profilesButton, mm::k_editAvatarButton));

// Play on the main panel refreshes the show panel, which ends a reveal still running: its
// highlight and pictures go, the prizes are back, and no step of it comes later.
TEST_F(ShowReveal, ARefreshStopsIt) {
    ASSERT_GE(runUntil(Step::Growing), 0);
    harness().run(100);
    press(mm::k_showPanelBackButton);
    harness().run(1100);
    ASSERT_FALSE(menu().isBusy());
    press(mm::k_playButton);
    EXPECT_EQ(menu().revealStep(), Step::None);
    EXPECT_EQ(menu().revealIndex(), -1);
    harness().run(3000);
    EXPECT_EQ(menu().revealStep(), Step::None);
    EXPECT_FALSE(object(mm::k_revealHighlight).isVisible());
    for (std::int32_t k = 0; k < mm::k_revealPictureCount; ++k) EXPECT_FALSE(picture(k).isVisible());
    EXPECT_TRUE(prizesShown());
    EXPECT_TRUE(menu().isDrawerOpen());
    EXPECT_EQ(menu().selectedShow(), 3);
}

}  // namespace
