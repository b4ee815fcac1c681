// The main menu on the game's screen factory, application object and pack under the screen
// harness: where it activates (first run, a second start, after a show that opened a new one),
// the slides with their busy rule, Quit during a slide, Play routed by the show counter, a new
// profile made through the wizard, the menu music, the money text; the show panel's details,
// drawer, Play glow and badges; and the show intro's sequence, its click and its one finish per
// visit.
#include "Code/Agnostic/Screens/Menus/MainMenuTesting.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "Audio/FAudioModule.h"
#include "Audio/FMusicAsset.h"
#include "Agnostic/Screens/Show/ShowIntroScreen.h"
#include "Support/Engine/Milestones.h"
#include "Support/GoldenImage.h"
#include "Graph/FImageWidget.h"
#include "Graph/FTextWidget.h"
#include "Graph/FVideoAsset.h"
#include "Graph/SceneProxy.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Stage/AGCamera.h"
#include "Stage/AGScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // The attitudes stand inside the panel's frame, clear of its border (the row once reached
    // from border to border and hid it).
    const FRect frame = menu().backgroundFrame()->getRect();
    for (std::int32_t a = 0; a < pm::k_attitudeButtonCount; ++a) {
        const FRect button = menu().button(pm::k_firstAttitudeButton + a)->getRect();
        EXPECT_GE(button.left, frame.left + 8) << a;
        EXPECT_LE(button.right, frame.right - 8) << a;
    }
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

// A queued pop-up message holds the menu's sound: a sound's end hook waits for the answer. The
// application's frame leaves the menu's sound to the menu.
TEST_F(MainMenu, AQueuedMessageHoldsTheSoundsEndHook) {
    m_harness.reset();
    screenharness::Options options;
    options.virtualAudio = true;
    m_harness = std::make_unique<screenharness::ScreenHarness>(m_screens, options);
    makeProfile(u"Ann", 1);
    open();
    menu().pushMessage(menu().menuText(mm::k_textEmptyName), PopupMessage::k_oneButton, true, nullptr,
                       MainMenuScreen::k_newProfileMessage);
    harness().step();
    ASSERT_EQ(menu().frontMessageKind(), MainMenuScreen::k_newProfileMessage);

    SoundDirector& director = model().soundDirector();
    int hooks = 0;
    std::atomic<bool> ended{false};
    director.setEffectEndCallback(makeFunctionDelegate(
        &hooks, +[](int* count) { ++*count; }));
    director.playEffect(menu().clickSound(0), true);
    director.currentVoice(SoundDirector::k_effects)
        .addEndListener({[](void* flag, FSoundAsset*) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ended});
    for (int ms = 0; ms < 5000 && !ended.load(); ms += 10) harness().step(10);
    ASSERT_TRUE(ended.load());
    harness().run(500);
    dynamic_cast<GMRApplication&>(harness().application()).onFrameUpdate(FSharedPtr<F2DRenderer>(), 1000);
    menu().update(1000);
    EXPECT_EQ(hooks, 0) << "the end waits while the message is up";

    harness().keyDown(0xE001);
    harness().keyUp(0xE001);
    harness().run(200);
    ASSERT_EQ(menu().frontMessageKind(), 0);
    menu().update(1000);
    EXPECT_EQ(hooks, 1);
}

TEST_F(MainMenu, ASecondStartLandsOnTheMainPanel) {
    makeProfile(u"Ann", 1);
    open();
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
    harness().run(100);
    EXPECT_NE(menu().previewFigure(), nullptr) << "the profile's figure stands in the preview";
}

// The pack's menu music with its instrument samples, started by the sound director on the first
// run's activation and again on a later one.
TEST_F(MainMenu, TheMenuMusicPlaysFromThePackOnEveryActivation) {
    m_harness.reset();
    screenharness::Options options;
    options.audioDevice = true;
    m_harness = std::make_unique<screenharness::ScreenHarness>(m_screens, options);
    open();
    SoundDirector* sound = &model().soundDirector();
    FMusicAsset* music = menu().menuMusic();
    ASSERT_NE(music, nullptr);
    const auto playing = [&] {
        auto* voice = dynamic_cast<FAudioGraphVoiceHandle*>(&sound->currentVoice(SoundDirector::k_music));
        return voice && voice->voice() && voice->voice()->sound().get() == static_cast<FAudioNode*>(menu().menuMusic());
    };
    EXPECT_TRUE(playing());
    music->ensureLoaded();
    ASSERT_NE(music->song(), nullptr);
    ASSERT_FALSE(music->song()->m_sampleList.empty());
    for (const FSharedPtr<FSoundAsset>& sample : music->song()->m_sampleList) {
        sample->ensureLoaded();
        EXPECT_TRUE(sample->isLoaded()) << sample->fileName().toUtf8();
    }

    // Another voice takes the music group (as a show's music does); the next activation starts
    // the menu's music again.
    sound->playMusic(FAudioNodeRef(menu().clickSound(0)));
    EXPECT_FALSE(playing());
    makeProfile(u"Ann", 1);
    dynamic_cast<GMRApplication&>(harness().application()).setNextScreenId(-1);
    harness().request(k_loadingScreen);
    harness().step();
    open();
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
    EXPECT_TRUE(playing());
}

TEST_F(MainMenu, AfterAShowThatOpenedANewOneItActivatesOnTheShowPanel) {
    makeProfile(u"Ann", 3);
    model().m_showAdvanceNotice = true;
    open();
    EXPECT_EQ(menu().currentPanel(), Panel::Show);
    // The reveal of the new show waits its second; meanwhile the show just played is selected.
    EXPECT_EQ(menu().revealIndex(), 2);
    EXPECT_EQ(menu().revealStep(), MainMenuScreen::RevealStep::Waiting);
    EXPECT_EQ(menu().selectedShow(), 1);
    EXPECT_FALSE(model().m_showAdvanceNotice);
}

TEST_F(MainMenu, ASlideTakesTwoHalvesAndASecondPressMeanwhileIsIgnored) {
    makeProfile(u"Ann", 1);
    open();
    press(mm::k_multiplayerButton);
    EXPECT_TRUE(menu().isBusy());
    EXPECT_EQ(menu().currentPanel(), Panel::PlayerCount);
    FSceneGroup2D* main = menu().panelWidget(Panel::Main);
    FSceneGroup2D* count = menu().panelWidget(Panel::PlayerCount);
    // Panels leave towards the left and come in from there.
    harness().run(250);
    EXPECT_LT(drawnX(*main), 0);
    EXPECT_GT(drawnX(*main), MainMenuScreen::k_parkedX) << "half way out";
    EXPECT_LT(main->getChildAt(0)->getAbsolutePosition().x, main->getChildAt(0)->getPosition().x);
    press(mm::k_optionsButton);  // ignored: the main panel is still leaving
    EXPECT_EQ(menu().currentPanel(), Panel::PlayerCount);
    harness().run(300);
    EXPECT_EQ(drawnX(*main), MainMenuScreen::k_parkedX);
    EXPECT_LT(drawnX(*count), 0);
    EXPECT_GE(drawnX(*count), MainMenuScreen::k_parkedX);
    EXPECT_TRUE(menu().isBusy()) << "the player-count panel is coming in";
    harness().run(400);
    EXPECT_TRUE(menu().isBusy());
    harness().run(150);
    EXPECT_FALSE(menu().isBusy());
    EXPECT_EQ(count->getOffset(), (FPoint{0, 0}));
    EXPECT_EQ(model().gameMode(), 2);
}

// The two halves of a slide keep their time whatever the frames: the panel that comes in starts
// (a posted job) when the one that leaves has gone, counting from that end: out in 500 ms, in by
// 1000 ms.
TEST_F(MainMenu, ASlidesTwoHalvesKeepTheirTimeWhateverTheFrames) {
    makeProfile(u"Ann", 1);
    open();
    ASSERT_FALSE(menu().isBusy());
    const FSceneGroup2D& main = *menu().panelWidget(Panel::Main);
    menu().onMultiplayer(nullptr);
    harness().step(0);  // the turn's end hands the slide's start over to the frames
    testsupport::Milestones slide;
    slide.add("the main panel is out", MainMenuScreen::k_slideMs,
              [&] { return drawnX(main) == MainMenuScreen::k_parkedX; });
    slide.add("the player-count panel is in", 2 * MainMenuScreen::k_slideMs, [&] { return !menu().isBusy(); });
    slide.start(harness().now());
    const std::uint32_t frames[] = {130, 61, 250, 7, 90, 33};
    for (std::size_t k = 0; !slide.allCame() && k < 100; ++k) {
        harness().step(frames[k % std::size(frames)]);
        slide.look(harness().now(), frames[k % std::size(frames)]);
    }
    slide.expectOnTime();
    EXPECT_EQ(menu().currentPanel(), Panel::PlayerCount);
}

// Every activation plays the preview's first camera move again from its start.
TEST_F(MainMenu, EachActivationPlaysThePreviewsCameraMoveAgain) {
    makeProfile(u"Ann", 1);
    open();
    harness().run(3000);
    MenuAvatarScene& view = *menu().preview();
    ASSERT_FALSE(view.m_cameras.empty());
    const AGCamera* first = view.m_cameras.front();
    const float later = first->m_controller.m_time;
    ASSERT_GT(later, 500.0f);
    // As a switch back to the cached screen activates it again.
    menu().onActivate();
    harness().step();
    ASSERT_EQ(view.m_cameras.front(), first);
    EXPECT_LT(first->m_controller.m_time, later / 2);
    EXPECT_EQ(view.m_scene->m_camera, first);
}

// While a pop-up message is queued the preview stands still: its camera move goes on once the
// message is answered.
TEST_F(MainMenu, ThePreviewStandsStillWhileAMessageIsUp) {
    makeProfile(u"Ann", 1);
    open();
    harness().run(300);
    const AGController& move = menu().preview()->m_cameras.front()->m_controller;
    menu().showMenuNoticeA();
    harness().step();
    const float held = move.m_time;
    harness().run(500);
    EXPECT_TRUE(menu().isPreviewHeld());
    EXPECT_EQ(move.m_time, held);
    menu().onPopupConfirmClicked(nullptr);
    harness().run(300);
    EXPECT_FALSE(menu().isPreviewHeld());
    EXPECT_GT(move.m_time, held);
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

// The credits page stands clear of what the main menu keeps on screen beside it: the title, its
// decorations, the badges, the preview, the information box and the side buttons (it once lay over
// the title, whose letters showed through it, and over the side buttons' ends).
TEST_F(MainMenu, TheCreditsPageLeavesTheTitleTheBadgesAndTheSideButtonsClear) {
    makeProfile(u"Ann", 1);
    open();
    press(mm::k_optionsButton);
    harness().run(1100);
    menu().onCreditsClicked(nullptr);
    harness().run(1100);
    ASSERT_EQ(menu().currentPanel(), Panel::Credits);
    ASSERT_TRUE(menu().pageFrame());
    const FRect page = menu().pageFrame()->getRect();
    std::vector<std::int32_t> beside = {mm::k_mainTitleText,     mm::k_decorationLeft, mm::k_decorationRight,
                                        mm::k_previewFrameGroup, mm::k_infoFrameGroup, mm::k_editAvatarButton,
                                        mm::k_profilesButton};
    for (std::int32_t i = 0; i < mm::k_badgeCount; ++i) beside.push_back(mm::k_firstBadge + i);
    for (const std::int32_t key : beside) {
        const FSceneObject2D* object = menu().menuObject(key);
        ASSERT_NE(object, nullptr) << key;
        ASSERT_TRUE(object->isVisible()) << key;
        const FRect r = object->getRect();
        EXPECT_FALSE(page.left < r.right && r.left < page.right && page.top < r.bottom && r.top < page.bottom)
            << "the page covers object " << key;
    }
}

// Every panel leaves by sliding out to the left, the options panel and the credits page too: each
// stays on screen while it slides out (they once vanished as the next panel started in), and is
// hidden once it is out.
TEST_F(MainMenu, TheOptionsPanelAndTheCreditsPageSlideOutBeforeTheyGo) {
    makeProfile(u"Ann", 1);
    open();
    press(mm::k_optionsButton);
    harness().run(1100);
    ASSERT_EQ(menu().currentPanel(), Panel::Options);
    FSceneGroup2D* options = menu().optionsPanel();
    FSceneGroup2D* credits = menu().creditsPage();
    ASSERT_TRUE(options && credits);
    const struct {
        const char* step;
        std::function<void()> act;
        FSceneGroup2D* leaving;
        FSceneGroup2D* entering;
    } slides[] = {
        {"options to credits", [&] { menu().onCreditsClicked(nullptr); }, options, credits},
        {"credits to options", [&] { menu().onCreditsBackClicked(nullptr); }, credits, options},
        {"options to credits again", [&] { menu().onCreditsClicked(nullptr); }, options, credits},
        {"credits to the profiles", [&] { press(mm::k_profilesButton); }, credits, nullptr},
    };
    for (const auto& slide : slides) {
        SCOPED_TRACE(slide.step);
        slide.act();
        harness().run(250);  // half way out (a panel drawn at x has the draw offset -x)
        EXPECT_TRUE(slide.leaving->isVisible());
        EXPECT_GT(slide.leaving->getOffset().x, 0);
        EXPECT_LT(slide.leaving->getOffset().x, 800);
        harness().run(1100);
        EXPECT_FALSE(menu().isBusy());
        EXPECT_FALSE(slide.leaving->isVisible());
        if (slide.entering) {
            EXPECT_TRUE(slide.entering->isVisible());
            EXPECT_EQ(slide.entering->getOffset().x, 0);
        }
    }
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
    if (routing.requested >= 0) {
        EXPECT_EQ(harness().requests(routing.requested, since), 1);
    }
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
    for (const auto& [amount, text] : cases) EXPECT_EQ(startup::formatMoney(amount), text) << amount;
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
    SoundDirector* sound = &model().soundDirector();
    const auto musicMuted = [&] {
        auto* route = dynamic_cast<FAudioGraphVoiceHandle*>(&sound->routeVoice(SoundDirector::k_music));
        return route && route->volume() && route->volume()->m_muted != 0;
    };
    EXPECT_EQ(intro().lastStep(), 1);  // the first line is playing
    EXPECT_TRUE(musicMuted());
    const std::uint32_t start = harness().now();
    std::vector<std::uint32_t> stepAt(10, 0);
    stepAt[1] = start;
    // The lines' lengths as decoded, read while the intro is still there.
    std::vector<std::int32_t> lineMs(7, 0);
    for (int i = 0; i < 6000 && harness().requests(k_loadingScreen, start) == 0; ++i) {
        if (stepAt[static_cast<std::size_t>(intro().lastStep())] == 0)
            stepAt[static_cast<std::size_t>(intro().lastStep())] = harness().now();
        for (std::int32_t line = 1; line <= 6; ++line)
            if (const FSharedPtr<FSoundAsset> sound = intro().lineSound(line))
                lineMs[static_cast<std::size_t>(line)] = sound->m_length;
        ASSERT_TRUE(musicMuted()) << "at step " << intro().lastStep();
        harness().step(20);
    }
    ASSERT_EQ(harness().requests(k_loadingScreen, start), 1);
    EXPECT_FALSE(musicMuted());
    // Each line is heard to its end before the next starts (without sound they pass at once).
    for (std::size_t step = 2; step <= 6; ++step) {
        ASSERT_NE(stepAt[step], 0u) << step;
        const std::int32_t length = lineMs[step - 1];
        ASSERT_GT(length, 0) << "line " << step - 1;
        EXPECT_GE(stepAt[step] - stepAt[step - 1], static_cast<std::uint32_t>(length)) << "line " << step - 1;
    }
}

// The host greets over the first line with the intro animation's frames 0 to 68, a movie of the
// pack: the picture shows another frame, drawn otherwise, a little later in the greeting.
TEST_F(ShowIntroHeard, TheHostsGreetingMoves) {
    openIntro();
    ASSERT_EQ(intro().lastStep(), 1);
    const SceneProxyRef& greeting = intro().animation(ShowIntroScreen::k_hostIntro);
    ASSERT_TRUE(greeting);
    EXPECT_NE(dynamic_cast<FVideoAsset*>(greeting->getTargetRef().get()), nullptr);
    ASSERT_GT(greeting->frameCount(), 69);
    auto* host = dynamic_cast<FImageWidget*>(intro().hostPicture());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->image().get(), greeting.get());
    // The host's picture (300 x 300 at 50, 100) as drawn, and the greeting's frame, at two times.
    const auto shown = [&] {
        const d3d9testing::Picture frame = harness().picture();
        std::vector<std::uint32_t> pixels;
        for (int y = 100; y < 400; ++y)
            for (int x = 50; x < 350; ++x) pixels.push_back(frame.at(x, y));
        return std::pair{greeting->currentFrame(), pixels};
    };
    harness().run(400);
    const auto early = shown();
    harness().run(600);
    ASSERT_EQ(intro().lastStep(), 1);  // still the first line
    const auto later = shown();
    EXPECT_GT(early.first, 0);
    EXPECT_GT(later.first, early.first);
    EXPECT_LE(later.first, 68);
    EXPECT_NE(later.second, early.second);
}

// The closing hides the closing words; another visit of the same screen shows them again.
TEST_F(ShowIntro, AnotherVisitHasItsClosingWordsAgain) {
    openIntro();
    const FSceneObject2D& closing = *intro().closingPanel();
    ASSERT_TRUE(closing.isVisible());
    intro().closingStep2();
    harness().step();
    ASSERT_FALSE(closing.isVisible());
    intro().onActivate();
    harness().step();
    EXPECT_TRUE(closing.isVisible());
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

    // The biography of the show's first opponent, from the shared texts: its tag line.
    const std::string bio = textOf(mm::k_showBioText);
    EXPECT_EQ(bio, "Board crackers");

    menu().selectShow(menu().menuButton(mm::k_firstShowButton + 1));
    harness().step();
    EXPECT_EQ(textOf(mm::k_showCaption), "SHOW 2");
    EXPECT_EQ(textOf(mm::k_showHighScoreText), "1000000");
    EXPECT_EQ(textOf(mm::k_showHighScoreLabel), "Best:");
    // The chosen show wears the chosen look and the others their row's own; the shows not reached
    // are disabled.
    for (std::int32_t i = 0; i < 4; ++i) {
        const FButtonWidget& show = *menu().menuButton(mm::k_firstShowButton + i);
        EXPECT_EQ(show.skin().get(), menu().showButtonLook(i, i == 1).get()) << "show " << i + 1;
        EXPECT_EQ(show.isEnabled(), i < 3) << "show " << i + 1;
    }
    EXPECT_NE(menu().showButtonLook(1, true).get(), menu().showButtonLook(1, false).get());
    EXPECT_NE(menu().showButtonLook(3, false).get(), menu().showButtonLook(1, false).get());
    EXPECT_NE(textOf(mm::k_showBioText), bio) << "another show, another first opponent";
}

// A prize file whose show 2 unlocks a single item for each gender, and show 3 none.
TEST_F(ShowPanel, AShowWithFewerThanTwoPrizesShowsTheDefaultPrizeTwice) {
    makeProfile(u"Ann", 3);
    std::string xml = "<root><Events count=\"4\">";
    const int counts[4] = {2, 2, 1, 0};
    for (int list = 0; list < 4; ++list) {
        const std::string tag = "_" + std::to_string(list);
        xml += "<" + tag + " count=\"" + std::to_string(2 * counts[list]) + "\">";
        for (int entry = 0; entry < 2 * counts[list]; ++entry) {
            const std::string item = "_" + std::to_string(entry);
            xml += "<" + item + "><Male>" + (entry % 2 ? "true" : "false") + "</Male><Type>" +
                   std::to_string(1 + entry / 2) + "</Type><Id>0</Id></" + item + ">";
        }
        xml += "</" + tag + ">";
    }
    xml += "</Events></root>";
    const auto folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Kavro" / "Glintmoor";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "menu-test-prizes.xml") << xml;

    open();
    harness().run(200);
    ASSERT_TRUE(profiles().loadPrizeLists(u"menu-test-prizes.xml"));
    menu().onPlay(nullptr);
    harness().run(1200);
    ASSERT_EQ(menu().currentPanel(), Panel::Show);
    const auto prizes = [&] {
        return std::pair{imageOf(mm::k_firstPrizeIcon).get(), imageOf(mm::k_firstPrizeIcon + 1).get()};
    };
    menu().selectShow(menu().menuButton(mm::k_firstShowButton));  // two prizes
    harness().step();
    const auto two = prizes();
    EXPECT_NE(two.first, two.second);
    menu().selectShow(menu().menuButton(mm::k_firstShowButton + 1));  // one prize
    harness().step();
    const auto one = prizes();
    EXPECT_EQ(one.first, one.second) << "the default prize, twice";
    EXPECT_NE(one.first, two.first);
    menu().selectShow(menu().menuButton(mm::k_firstShowButton + 2));  // none
    harness().step();
    EXPECT_EQ(prizes(), one);
}

}  // namespace

namespace {

using namespace mainmenutesting;

class ShowPanelDrawer : public ShowPanel {
protected:
    // Ann has reached her third show and stands on the show panel.
    void SetUp() override {
        makeProfile(u"Ann", 3);
        open();
        harness().run(200);
        menu().onPlay(nullptr);
        harness().run(1200);
        ASSERT_EQ(menu().currentPanel(), Panel::Show);
    }
    FSceneGroup2D& drawer() { return dynamic_cast<FSceneGroup2D&>(*menu().menuObject(mm::k_showDrawer)); }
    FButtonWidget& toggle() { return *menu().menuButton(mm::k_togglePrizeViewButton); }
};

TEST_F(ShowPanelDrawer, TheToggleSlidesTheDrawerAsideAndBackAndTheLatestShowKeepsItOpen) {
    // The latest show reached: the drawer open, the toggle disabled in its latest look.
    EXPECT_TRUE(menu().isDrawerOpen());
    EXPECT_EQ(menu().toggleLook(), mm::k_toggleLatestImage);
    EXPECT_FALSE(toggle().isEnabled());

    menu().selectShow(menu().menuButton(mm::k_firstShowButton));
    harness().step();
    EXPECT_EQ(menu().toggleLook(), mm::k_toggleOpenImage);
    ASSERT_TRUE(toggle().isEnabled());
    const std::int32_t width = drawer().getRect().width();

    // GLINTMOOR_SCREEN_PICTURES names a folder for the panel's pictures, open and closed.
    const char* pictures = std::getenv("GLINTMOOR_SCREEN_PICTURES");
    if (pictures) d3d9test::writePng(std::string(pictures) + "/show-panel-open.png", harness().picture());
    click(toggle());  // closes over 500 ms, then the drawer is out of the picture
    EXPECT_FALSE(menu().isDrawerOpen());
    EXPECT_EQ(menu().toggleLook(), mm::k_toggleClosedImage);
    // It closes towards the right.
    harness().run(250);
    EXPECT_GT(drawnX(drawer()), 0);
    EXPECT_LT(drawnX(drawer()), width);
    harness().run(300);
    EXPECT_EQ(drawnX(drawer()), width);
    EXPECT_FALSE(drawer().isVisible());
    if (pictures) d3d9test::writePng(std::string(pictures) + "/show-panel-closed.png", harness().picture());

    click(toggle());  // opens again
    EXPECT_TRUE(drawer().isVisible());
    harness().run(550);
    EXPECT_EQ(drawer().getOffset(), (FPoint{0, 0}));
    EXPECT_EQ(menu().toggleLook(), mm::k_toggleOpenImage);

    // Choosing a show opens a closed drawer at once.
    click(toggle());
    harness().run(550);
    menu().selectShow(menu().menuButton(mm::k_firstShowButton + 2));
    harness().step();
    EXPECT_TRUE(menu().isDrawerOpen());
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_EQ(drawer().getOffset(), (FPoint{0, 0}));
    EXPECT_EQ(menu().toggleLook(), mm::k_toggleLatestImage);
}

TEST_F(ShowPanelDrawer, PlayGlowsWhileThePointerIsOverIt) {
    FButtonWidget& play = *menu().menuButton(mm::k_playSelectedShowButton);
    FSceneObject2D& glow = *menu().menuObject(mm::k_playGlowGroup);
    FSceneObject2D& light = *menu().menuObject(mm::k_playGlow);
    EXPECT_FALSE(glow.isVisible());
    harness().pointerMove(0, screenharness::centreOf(play));
    harness().step();
    EXPECT_TRUE(menu().isPlayGlowing());
    EXPECT_TRUE(glow.isVisible());
    // The pulse swings the glow between 100 and 255 once a second.
    std::int32_t lowest = 255;
    for (int i = 0; i < 20; ++i) {
        harness().step(50);
        lowest = std::min(lowest, light.getAlpha());
        EXPECT_GE(light.getAlpha(), MainMenuScreen::k_glowMinAlpha - 1);
    }
    EXPECT_LT(lowest, 120);
    harness().pointerMove(0, screenharness::centreOf(toggle()));
    harness().step();
    EXPECT_FALSE(menu().isPlayGlowing());
    EXPECT_FALSE(glow.isVisible());
}

TEST_F(ShowPanelDrawer, TheBadgesGlowWhileTheirAreaIsShown) {
    FSceneObject2D& badge = *menu().menuObject(mm::k_firstBadge + 4);
    ASSERT_TRUE(menu().areBadgesGlowing());
    EXPECT_TRUE(badge.isVisible());
    // Out to transparent in 750 ms and back: a loop.
    std::int32_t lowest = 255, highestAfterLow = 0;
    for (int i = 0; i < 60; ++i) {
        harness().step(50);
        lowest = std::min(lowest, badge.getAlpha());
        if (lowest < 30) highestAfterLow = std::max(highestAfterLow, badge.getAlpha());
    }
    EXPECT_LT(lowest, 30);
    EXPECT_GT(highestAfterLow, 220);

    // The profile panel hides the area: the badges stop glowing and stand opaque.
    click(*menu().menuButton(mm::k_profilesButton));
    harness().run(1100);
    EXPECT_FALSE(menu().areBadgesGlowing());
    EXPECT_FALSE(badge.isVisible());
    EXPECT_EQ(badge.getAlpha(), 255);
}

// The badges' glow keeps its rhythm whatever the frames: each fade starts where the other ends (in
// that frame's update), counting from that end, so that every cycle lasts 1500 ms: the fade out
// ends 750 ms into each cycle and the fade back in at its end, cycle after cycle.
TEST_F(ShowPanelDrawer, TheBadgesGlowKeepsItsRhythmWhateverTheFrames) {
    menu().setBadgesVisible(false);
    menu().setBadgesVisible(true);
    harness().step(0);  // the turn's end hands the glow's start over to the frames
    ASSERT_TRUE(menu().areBadgesFadingOut());
    testsupport::Milestones glow;
    constexpr std::int32_t k_fade = MainMenuScreen::k_badgeFadeMs;
    for (std::int32_t cycle = 0; cycle < 12; ++cycle) {
        glow.add("out in cycle " + std::to_string(cycle), (2 * cycle + 1) * k_fade,
                 [&] { return !menu().areBadgesFadingOut(); });
        glow.add("back in at the end of cycle " + std::to_string(cycle), (2 * cycle + 2) * k_fade,
                 [&] { return menu().areBadgesFadingOut(); });
    }
    glow.start(harness().now());
    const std::uint32_t frames[] = {130, 61, 250, 7, 90, 33, 16};
    for (std::size_t k = 0; !glow.allCame() && k < 1000; ++k) {
        harness().step(frames[k % std::size(frames)]);
        glow.look(harness().now(), frames[k % std::size(frames)]);
    }
    glow.expectOnTime();
}

}  // namespace
