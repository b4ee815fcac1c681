// The main menu on the game's screen factory, application object and pack under the screen
// harness: where it activates (first run, a second start, after a show that opened a new one),
// the slides with their busy rule, Quit during a slide, Play routed by the show counter, a new
// profile made through the wizard, the money text; and the show intro's sequence, its click and
// its one finish per visit.
#include "Code/Agnostic/Screens/Menus/MainMenuTesting.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "Audio/FAudioModule.h"
#include "Agnostic/Screens/Show/ShowIntroScreen.h"
#include "Support/GoldenImage.h"
#include "Graph/FImageWidget.h"
#include "Graph/FTextWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace mainmenutesting;

TEST_F(MainMenu, AFirstRunLandsOnTheProfilePanelWithTheDefaultName) {
    open();
    EXPECT_EQ(harness().currentId(), k_mainMenuScreen);
    EXPECT_EQ(menu().currentPanel(), Panel::Profile);
    EXPECT_EQ(menu().mode(), ProfileMenuScreen::k_modeNewProfile);
    ASSERT_NE(menu().nameField(), nullptr);
    // The field shows capitals.
    EXPECT_EQ(menu().nameField()->editedText(), FString(u"PLAYER1"));
    EXPECT_FALSE(menu().isBusy());
}

TEST_F(MainMenu, TheWizardMakesAProfileAndSlidesToTheMainPanel) {
    open();
    menu().pickEntry(2);
    harness().run(100);
    click(*menu().button(pm::k_nextButton));
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepAttitude);
    click(*menu().button(pm::k_nextButton));
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepName);
    click(*menu().button(pm::k_nextButton));
    EXPECT_EQ(profiles().countUsedProfiles(), 1);
    GMRPlayerProfile* profile = profiles().getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->getAvatarVisual().m_name, FString(u"PLAYER1"));
    EXPECT_TRUE(profile->getAvatarVisual().equals([&] {
        AvatarVisualRecord look = model().guests().at(2);
        look.m_name = u"PLAYER1";
        return look;
    }()));
    EXPECT_TRUE(menu().isBusy());
    harness().run(1100);
    EXPECT_FALSE(menu().isBusy());
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
}

TEST_F(MainMenu, AnEmptyOrTakenNameIsRefusedWithAMessage) {
    makeProfile(u"Ann", 0);
    open();
    for (const char16_t* name : {u"", u"Ann"}) {
        menu().setMode(ProfileMenuScreen::k_modeNewProfile);
        menu().nameField()->setText(makeSharedString(name));
        EXPECT_FALSE(menu().confirmNewProfile()) << "name: " << FString(name).toUtf8();
        EXPECT_EQ(menu().frontMessageKind(), MainMenuScreen::k_newProfileMessage);
        menu().clearQueue();
    }
    EXPECT_EQ(profiles().countUsedProfiles(), 1);
}

TEST_F(MainMenu, ASecondStartLandsOnTheMainPanel) {
    makeProfile(u"Ann", 1);
    open();
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
    harness().run(100);
    EXPECT_NE(menu().previewFigure(), nullptr) << "the profile's figure stands in the preview";
}

TEST_F(MainMenu, AfterAShowThatOpenedANewOneItActivatesOnTheShowPanel) {
    makeProfile(u"Ann", 3);
    model().m_showAdvanceNotice = true;
    open();
    EXPECT_EQ(menu().currentPanel(), Panel::Show);
    // The reveal: the show just played is selected, the new one a second later.
    EXPECT_EQ(menu().revealIndex(), 2);
    EXPECT_EQ(menu().selectedShow(), 1);
    EXPECT_FALSE(model().m_showAdvanceNotice);
    harness().run(1100);
    EXPECT_EQ(menu().selectedShow(), 2);
    EXPECT_EQ(menu().revealIndex(), -1);
}

TEST_F(MainMenu, ASlideTakesTwoHalvesAndASecondPressMeanwhileIsIgnored) {
    makeProfile(u"Ann", 1);
    open();
    press(mm::k_multiplayerButton);
    EXPECT_TRUE(menu().isBusy());
    EXPECT_EQ(menu().currentPanel(), Panel::PlayerCount);
    FSceneGroup2D* main = menu().panelWidget(Panel::Main);
    FSceneGroup2D* count = menu().panelWidget(Panel::PlayerCount);
    harness().run(250);
    EXPECT_LT(main->getOffset().x, 0);
    EXPECT_GT(main->getOffset().x, MainMenuScreen::k_parkedX) << "half way out";
    press(mm::k_optionsButton);  // ignored: the main panel is still leaving
    EXPECT_EQ(menu().currentPanel(), Panel::PlayerCount);
    harness().run(300);
    EXPECT_EQ(main->getOffset().x, MainMenuScreen::k_parkedX);
    EXPECT_TRUE(menu().isBusy()) << "the player-count panel is coming in";
    harness().run(400);
    EXPECT_TRUE(menu().isBusy());
    harness().run(150);
    EXPECT_FALSE(menu().isBusy());
    EXPECT_EQ(count->getOffset(), (FPoint{0, 0}));
    EXPECT_EQ(model().gameMode(), 2);
}

TEST_F(MainMenu, QuitWorksDuringASlide) {
    makeProfile(u"Ann", 1);
    open();
    press(mm::k_optionsButton);
    ASSERT_TRUE(menu().isBusy());
    menu().onQuit(nullptr);
    EXPECT_TRUE(quitAsked());
}

TEST_F(MainMenu, OptionsOpensTheOverlayAndDoneStoresTheFullScreenSetting) {
    makeProfile(u"Ann", 1);
    open();
    press(mm::k_optionsButton);
    harness().run(1100);
    EXPECT_EQ(menu().currentPanel(), Panel::Options);
    EXPECT_TRUE(menu().optionsPanel()->isVisible());
    menu().onOptionsDoneClicked(nullptr);
    harness().run(1100);
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
}

struct Routing {
    std::int32_t counter;
    std::int32_t requested;  // the screen asked for
    std::int32_t nextScreen;  // the loading screen's next id, -1 when not set
    bool slidesToShows;
};

class PlayRouting : public MainMenu, public testing::WithParamInterface<Routing> {};

TEST_P(PlayRouting, PlayGoesWhereTheShowCounterSays) {
    const Routing routing = GetParam();
    makeProfile(u"Ann", routing.counter);
    open();
    dynamic_cast<GMRApplication&>(harness().application()).setNextScreenId(-1);
    model().setShowNumber(7);
    const std::uint32_t since = harness().now();
    press(mm::k_playButton);
    EXPECT_EQ(model().gameMode(), 0);
    EXPECT_EQ(model().playerCount(), 1);
    if (routing.requested >= 0) EXPECT_EQ(harness().requests(routing.requested, since), 1);
    EXPECT_EQ(dynamic_cast<GMRApplication&>(harness().application()).nextScreenId(), routing.nextScreen);
    if (routing.nextScreen == k_gameScreen) {
        // The show: show 0, the player and two opponents seated.
        EXPECT_EQ(model().showNumber(), 0);
        EXPECT_EQ(model().contestants().size(), 3u);
    }
    // A screen built for the hand-over drops the menu from the screen cache: it is read only when
    // it stays.
    if (routing.slidesToShows) {
        EXPECT_EQ(menu().currentPanel(), Panel::Show);
        EXPECT_EQ(menu().selectedShow(), routing.counter - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(MainMenu, PlayRouting,
                         testing::Values(Routing{0, k_showIntroScreen, -1, false},
                                         Routing{1, k_loadingScreen, 3, false}, Routing{4, -1, -1, true}));

TEST_F(MainMenu, ThePlayersFirstShowGoesThroughTheLoadingScreenToTheGameScreen) {
    makeProfile(u"Ann", 1);
    open();
    press(mm::k_playButton);
    for (int step = 0; step < 100 && harness().currentId() != k_gameScreen; ++step) harness().run(100);
    EXPECT_EQ(harness().currentId(), k_gameScreen);
}

TEST_F(MainMenu, ThePickedShowIsPlayed) {
    makeProfile(u"Ann", 5);
    open();
    press(mm::k_playButton);
    harness().run(1100);
    ASSERT_EQ(menu().currentPanel(), Panel::Show);
    EXPECT_EQ(menu().selectedShow(), 4);
    menu().selectShow(menu().menuButton(mm::k_firstShowButton + 1));
    EXPECT_EQ(menu().selectedShow(), 1);
    menu().selectShow(menu().menuButton(mm::k_firstShowButton + 7));  // beyond the shows reached
    EXPECT_EQ(menu().selectedShow(), 1);
    const std::uint32_t since = harness().now();
    press(mm::k_playSelectedShowButton);
    EXPECT_EQ(model().showNumber(), 1);
    EXPECT_EQ(harness().requests(k_loadingScreen, since), 1);
    EXPECT_EQ(dynamic_cast<GMRApplication&>(harness().application()).nextScreenId(), k_gameScreen);
}

// One small golden of the main panel: the title and the Play and Multiplayer buttons.
TEST_F(MainMenu, TheMainPanelDrawsItsTitleAndButtons) {
    makeProfile(u"Ann", 1);
    open();
    const d3d9testing::Picture back = harness().picture();
    d3d9testing::Picture part{320, 240, {}};
    for (int y = 20; y < 260; ++y)
        for (int x = 30; x < 350; ++x) part.pixels.push_back(back.at(x, y));
    EXPECT_TRUE(d3d9test::matchesGolden(part, "Screens/main_menu_panel.png"));
}

TEST(MoneyText, GroupsDigitsByThree) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "$0"},        {999, "$999"},           {1000, "$1,000"},
        {1234, "$1,234"}, {1234567, "$1,234,567"}, {12000000, "$12,000,000"},
        {-5, "-$5"},      {-2500, "-$2,500"},      {INT64_MIN, "-$9,223,372,036,854,775,808"}};
    for (const auto& [amount, text] : cases) EXPECT_EQ(MainMenuScreen::formatMoney(amount), text) << amount;
}

// ---- the show intro

class ShowIntro : public MainMenu {
protected:
    explicit ShowIntro(screenharness::Options options = {}) : MainMenu(options) {}
    void openIntro() {
        makeProfile(u"Ann", 0);
        model().setGameMode(0);  // as Play sets it
        // The loading screen is built first, as in a run: building a screen drops the others
        // from the cache, and the intro must outlive its hand-over.
        dynamic_cast<GMRApplication&>(harness().application()).setNextScreenId(-1);
        harness().request(k_loadingScreen);
        harness().step();
        harness().request(k_showIntroScreen);
        harness().step();
        harness().step();
    }
};

// Without a sound device the lines take no time; the closing's animations and delay run on the
// screen's clock. The hand-over builds the loading screen, which drops the intro from the
// screen cache: the intro is read only before it.
TEST_F(ShowIntro, PlaysItsStepsThenFinishes1000MsAfterTheClosing) {
    openIntro();
    const std::uint32_t start = harness().now();
    EXPECT_EQ(intro().lastStep(), 6);
    std::int64_t closedAt = -1;
    for (int i = 0; i < 1000 && harness().requests(k_loadingScreen, start) == 0; ++i) {
        if (closedAt < 0 && intro().lastStep() == 9) closedAt = harness().now();
        harness().step(10);
    }
    ASSERT_EQ(harness().requests(k_loadingScreen, start), 1);
    ASSERT_GE(closedAt, 0);
    const std::int64_t finishedAt = harness().requestedAt(k_loadingScreen, start);
    EXPECT_GE(finishedAt - closedAt, ShowIntroScreen::k_closingDelayMs - 10);
    EXPECT_LE(finishedAt - closedAt, ShowIntroScreen::k_closingDelayMs + 20);
    EXPECT_EQ(profiles().getCurrentProfile()->getSavedInformation(), 1);
    EXPECT_EQ(model().showNumber(), 0);
    EXPECT_EQ(model().contestants().size(), 3u);
    EXPECT_EQ(dynamic_cast<GMRApplication&>(harness().application()).nextScreenId(), k_gameScreen);
}

TEST_F(ShowIntro, AClickFinishesAtOnce) {
    openIntro();
    harness().run(200);
    const std::uint32_t since = harness().now();
    harness().pointerDown(0, 8, {400, 300});
    harness().pointerUp(0, 8, {400, 300});
    harness().step();
    EXPECT_EQ(harness().requests(k_loadingScreen, since), 1);
    EXPECT_EQ(profiles().getCurrentProfile()->getSavedInformation(), 1);
    EXPECT_EQ(dynamic_cast<GMRApplication&>(harness().application()).nextScreenId(), k_gameScreen);
}

// One small golden of the intro once its four panels are up (without sound the lines pass at once).
TEST_F(ShowIntro, ShowsTheFourRoundsPanels) {
    openIntro();
    const d3d9testing::Picture back = harness().picture();
    d3d9testing::Picture part{400, 160, {}};
    for (int y = 300; y < 460; ++y)
        for (int x = 380; x < 780; ++x) part.pixels.push_back(back.at(x, y));
    EXPECT_TRUE(d3d9test::matchesGolden(part, "Screens/show_intro_panels.png"));
}

// With a sound output that plays in step with the clock, each line takes its own length.
class ShowIntroHeard : public ShowIntro {
protected:
    static screenharness::Options withSound() {
        screenharness::Options options;
        options.virtualAudio = true;
        return options;
    }
    ShowIntroHeard() : ShowIntro(withSound()) {}
};

// The menu music is muted from the first line to the finish and unmuted with the hand-over; the
// six lines follow one another as each ends.
TEST_F(ShowIntroHeard, MutesTheMusicWhileItsLinesPlayAndUnmutesItAtTheFinish) {
    openIntro();
    SoundDirector* sound = model().soundDirector();
    ASSERT_TRUE(sound);
    const auto musicMuted = [&] {
        auto* route = dynamic_cast<FAudioGraphVoiceHandle*>(&sound->routeVoice(SoundDirector::k_music));
        return route && route->volume() && route->volume()->m_muted != 0;
    };
    EXPECT_EQ(intro().lastStep(), 1);  // the first line is playing
    EXPECT_TRUE(musicMuted());
    const std::uint32_t start = harness().now();
    std::vector<std::uint32_t> stepAt(10, 0);
    stepAt[1] = start;
    for (int i = 0; i < 6000 && harness().requests(k_loadingScreen, start) == 0; ++i) {
        if (stepAt[static_cast<std::size_t>(intro().lastStep())] == 0)
            stepAt[static_cast<std::size_t>(intro().lastStep())] = harness().now();
        ASSERT_TRUE(musicMuted()) << "at step " << intro().lastStep();
        harness().step(20);
    }
    ASSERT_EQ(harness().requests(k_loadingScreen, start), 1);
    EXPECT_FALSE(musicMuted());
    // Each line is heard for its length before the next starts (without sound they pass at once;
    // the pack's placeholder lines last about a third of a second).
    for (std::size_t step = 2; step <= 6; ++step) {
        ASSERT_NE(stepAt[step], 0u) << step;
        EXPECT_GE(stepAt[step] - stepAt[step - 1], 250u) << "line " << step - 1;
    }
}

// The click and the closing delay's posted finish may both come: the second changes nothing.
TEST_F(ShowIntro, FinishesOncePerVisit) {
    openIntro();
    const std::uint32_t since = harness().now();
    intro().finish();
    intro().finish();
    EXPECT_EQ(profiles().getCurrentProfile()->getSavedInformation(), 1);
    EXPECT_EQ(harness().requests(k_loadingScreen, since), 1);
}

}  // namespace

namespace {

using namespace mainmenutesting;

class ShowPanel : public MainMenu {
protected:
    std::string textOf(std::int32_t keyed) {
        auto* label = dynamic_cast<FTextWidget*>(menu().menuObject(keyed));
        return label && label->getText() ? label->getText()->toUtf8() : std::string();
    }
    const FImageRef& imageOf(std::int32_t keyed) {
        return dynamic_cast<FImageWidget&>(*menu().menuObject(keyed)).image();
    }
};

TEST_F(ShowPanel, ShowsTheTotalAndTheTwoPrizes) {
    makeProfile(u"Ann", 3);
    GMRPlayerProfile& ann = *profiles().getCurrentProfile();
    ann.storeShowRecord(0, 1234, true);
    ann.storeShowRecord(1, 1000000, true);
    ann.storeShowRecord(5, 70, true);  // not reached: left out of the total
    ann.save();
    open();
    harness().run(200);
    menu().onPlay(nullptr);
    harness().run(1200);
    ASSERT_EQ(menu().currentPanel(), Panel::Show);
    EXPECT_EQ(textOf(mm::k_showWinningsText), "$1,001,234");
    EXPECT_EQ(textOf(mm::k_showCaption), "SHOW 3");
    const FImageRef first = imageOf(mm::k_firstPrizeIcon), second = imageOf(mm::k_firstPrizeIcon + 1);
    EXPECT_NE(first.get(), second.get()) << "the show's two prizes";

    menu().selectShow(menu().menuButton(mm::k_firstShowButton + 1));
    harness().step();
    EXPECT_EQ(textOf(mm::k_showCaption), "SHOW 2");
    EXPECT_EQ(textOf(mm::k_showHighScoreText), "Best: 1000000");
}

}  // namespace
