// The game screen under the show harness: built from its folder as screen 3, the dispatcher's
// road through a whole show with the later rounds' stand-ins, player actions, pause and resume.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/GameProgram.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Audio/FAudioModule.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FInputService.h"
#include "Graph/FTextWidget.h"
#include "Lobby/LobbyService.h"
#include "Graph/FGraphicsService.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/QuestionPoolWriter.h"
#include "Stage/AGCamera.h"
#include "Support/Engine/ShowHarness.h"
#include "Support/GoldenImage.h"
#include "Win32/Windows.h"

#include <gtest/gtest-spi.h>
#include <atomic>
#include <optional>
#include <set>
#include <gtest/gtest.h>

using showharness::ShowHarness;
namespace gs = layouts::gamescreen;

namespace {

bool contains(const std::vector<std::int32_t>& list, std::int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

TEST(GameScreenFactory, ScreenThreeIsTheGameScreen) {
    const auto row = ScreenFactory::row(k_gameScreen);
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->className, "GameScreen");
    EXPECT_NE(row->maker, nullptr);
}

TEST(GameScreenShow, BuildsFromItsFolderWithTunablesSeatsAndHostLines) {
    ShowHarness harness;
    harness.startShow();
    GameScreen& show = harness.show();
    EXPECT_EQ(harness.screens().currentId(), 3);
    EXPECT_GT(show.m_qrTimeForBuzzer, 0);
    EXPECT_GT(show.m_qrTimeToShowMessage, 0);
    EXPECT_EQ(show.readySeats(), 3);
    EXPECT_EQ(show.firstHumanSeat(), 0);
    // Every host-line list holds its sounds, each loaded from the folder.
    for (std::int32_t list = 0; list < GameScreen::k_hostLineLists; ++list) {
        const auto& lines = show.hostLines(list);
        ASSERT_EQ(lines.size(), gs::hostLineList(list).size()) << "list " << list;
        for (const auto& line : lines) EXPECT_TRUE(line) << "list " << list;
    }
    // The third ready seat started the question round.
    EXPECT_EQ(harness.model().m_stageManager.m_gameScreen, &show);
    // The folder's 3D stage is the show's stage, loaded, with each contestant's figure in the
    // slot of its seat, held by the contestant's behaviour machine.
    const auto* stage = dynamic_cast<StageSceneAdapter*>(&show.stage());
    ASSERT_TRUE(stage);
    EXPECT_TRUE(stage->scene().m_initialised.load());
    for (std::int32_t seat = 0; seat < 3; ++seat) {
        EXPECT_NE(stage->scene().avatar(seat), nullptr) << seat;
        EXPECT_NE(harness.model().contestantInSeat(seat)->m_behaviour->m_avatar, nullptr) << seat;
    }
    ASSERT_NE(show.board(), nullptr);
    // The shared version text carries the game's version.
    const FTextWidget* version = show.creditsVersionLabel();
    ASSERT_NE(version, nullptr);
    ASSERT_TRUE(version->getText());
    EXPECT_EQ(version->getText()->toUtf8(), GameVersion()->toUtf8());
    // The show's timers and effects are the screen's pausable effects, each in the application's
    // pause list.
    const auto& own = show.pausableEffects();
    EXPECT_NE(std::find(own.begin(), own.end(), &show.showTimer()), own.end());
    const auto& list = GMRApplication::instance()->pauseList();
    for (FGraphSceneObjectBase* effect : own) EXPECT_NE(std::find(list.begin(), list.end(), effect), list.end());
}

namespace {

// A lobby whose own user holds the given seat; the rest of the service answers nothing. It
// borrows the lobby's slot while it lives.
class SeatedLobby final : public LobbyService {
public:
    explicit SeatedLobby(std::int32_t seat) : m_seat(seat) { publish(); }
    ~SeatedLobby() override { withdraw(); }

    std::uint32_t getOwnUserId() const override { return k_user; }
    std::int32_t getSeat(std::uint32_t user) override { return user == k_user ? m_seat : 0; }

    bool login(const FString&, const FString&, LobbyResult*) override { return false; }
    void logout(LobbyResult*) override {}
    bool isLoggedIn() const override { return true; }
    std::int32_t getMainLobbyId() const override { return 0; }
    bool isInLobby() const override { return false; }
    bool isInRoom() const override { return true; }
    const LobbyRoomList* listRooms() override { return nullptr; }
    const LobbyRoomInfo* getMainLobby() override { return nullptr; }
    bool sendLobbyMessage(std::int32_t, std::int32_t, LobbyResult*) override { return false; }
    bool joinRoom(std::int32_t, LobbyResult*) override { return false; }
    bool leaveRoom(LobbyResult*) override { return false; }
    void setEventHandler3000(const LobbyEventDelegate*) override {}
    void setEventHandler1003000(const LobbyEventDelegate*) override {}
    void setLobbyMessageHandler(const LobbyMessageDelegate*) override {}
    std::int32_t assignSeat(std::uint32_t) override { return m_seat; }
    void releaseSeat(std::uint32_t) override {}
    const LobbyParticipantList& getParticipantList() const override { return m_participants; }
    bool reportValue(std::int32_t) override { return false; }
    const FString& getTestUserName(std::int32_t) override { return m_name; }
    std::int32_t getCurrentRoomId() const override { return 0; }
    void createAccount() override {}
    bool sendText(const FString&) override { return false; }
    bool pollMessages() override { return false; }
    void popChatEntry(LobbyChatEntry&) override {}
    std::int32_t getChatEntryCount() const override { return 0; }
    bool sendTVMessage(const FSharedPtr<LobbyTVRecord>&) override { return false; }
    void takeTVMessages(LobbyTVList&) override {}
    bool fetchParticipants(std::int32_t, LobbyParticipantList&, bool) override { return false; }
    void setSecondEventHandler3000(const LobbyEventDelegate*) override {}
    bool fetchValueList(std::int32_t, std::int32_t, std::int32_t, LobbyParticipantList&, bool) override {
        return false;
    }
    bool fetchNumber(std::int32_t&, bool) override { return false; }
    std::int32_t getRelationship(std::uint32_t) const override { return 0; }
    bool requestFriendship(std::uint32_t) override { return false; }
    bool confirmFriendship(std::uint32_t) override { return false; }
    bool removeFriend(std::uint32_t) override { return false; }
    bool postText(std::int32_t, std::int32_t, const FSharedPtr<FString>&) override { return false; }
    std::int32_t getContextValue() const override { return 0; }
    void setContextValue(std::int32_t) override {}

private:
    static constexpr std::uint32_t k_user = 41;
    std::int32_t m_seat;
    LobbyParticipantList m_participants;
    FString m_name;
};

showharness::Options onlineOptions() {
    showharness::Options options;
    options.gameMode = GMRGameModelBase::k_modeOnline;
    // Online the first question is asked as the screen comes up: a small pool is ready.
    options.beforeShow = [](GMRGameModel& model) {
        const std::vector<std::uint8_t> bytes = writeQuestionPool({{1, "Q1?", "a", {"b", "c", "d"}}});
        FMemoryStreambuf stream(bytes.data(), bytes.size());
        model.m_questionList.load(stream);
        model.m_questionList.pickStart(1, *getService<FRandomService>(FEngine::k_slotRandom));
    };
    return options;
}

}  // namespace

// Online, the space bar and a click stop the running board only for the player whose spin it
// is: the lobby's seat of the local player, not any human's.
TEST(GameScreenShow, OnlineOnlyTheLocalPlayerWhoseSpinItIsStopsTheBoard) {
    ShowHarness harness(onlineOptions());
    harness.startShow();
    harness.settle();
    GameScreen& show = harness.show();
    ASSERT_NE(show.board(), nullptr);
    for (const auto& [localSeat, stops] : {std::pair{1, false}, std::pair{2, true}}) {
        SeatedLobby lobby(localSeat);
        harness.model().m_roundIndex = 1;
        harness.model().m_stageManager.setCurrentPlayer(2);
        show.m_boardStopArmed = true;
        show.board()->startTurn();
        const std::size_t before = harness.eventsOf(ShowEvent::k_stop).size();
        show.onKey(GameScreen::k_keySpace);
        show.onPointerUp(0, 0, {400, 300});
        EXPECT_EQ(harness.eventsOf(ShowEvent::k_stop).size() - before, stops ? 1u : 0u) << localSeat;
        EXPECT_EQ(show.m_boardStopArmed, !stops) << localSeat;
    }
}

TEST(GameScreenShow, AnOnlineShowIsDrawnSmallerWithItsStage) {
    ShowHarness harness(onlineOptions());
    harness.startShow();
    harness.settle();
    const GameScreen& show = harness.show();
    EXPECT_EQ(show.getScale().x, 0.78125f);
    EXPECT_EQ(show.getScale().y, 0.78125f);
    const StageScene& scene = dynamic_cast<StageSceneAdapter&>(harness.show().stage()).scene();
    EXPECT_EQ(scene.getScale().x, 0.78125f);
    // The 3D view's viewport is 800 by 440 at full size.
    EXPECT_EQ(scene.m_viewRect.width(), 625);
    EXPECT_EQ(scene.m_viewRect.height(), 344);
    for (const AGCamera* camera : scene.m_cameras) EXPECT_EQ(camera->m_width, 625.0f);
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES")) {
        harness.screens().run(200);
        harness.screens().savePicture(std::filesystem::path(folder) / "game_online.png");
    }
}

TEST(GameScreenShow, AWholeShowRunsFromTheOpeningToTheEnd) {
    ShowHarness harness;
    harness.startShow();
    // The silent human lets every choice and every stop run out: a show of over ten minutes.
    ASSERT_TRUE(harness.runToEnd(20 * 60 * 1000));
    EXPECT_FALSE(harness.stalled());
    const std::vector<std::int32_t> phases = harness.phases();
    // Every phase the spine writes without a buzz, and the board and the end.
    for (std::int32_t phase : {0, 1, 2, 5, 7, 9, 6, 11, 8, 13, 14}) EXPECT_TRUE(contains(phases, phase)) << phase;
    std::vector<std::int32_t> rounds;
    for (const ShowEvent& e : harness.eventsOf(ShowEvent::k_round)) rounds.push_back(e.a);
    EXPECT_EQ(rounds, (std::vector<std::int32_t>{1, 2, 3, 4}));
    // The computers answered right every question: they won, the silent human did not.
    const auto& winners = harness.show().winners();
    EXPECT_FALSE(winners.empty());
    EXPECT_FALSE(contains(winners, 0));
}

namespace {

class ShowTest : public testing::Test {
protected:
    ShowTest() { m_harness.startShow(); }
    GameScreen& show() { return m_harness.show(); }
    GMRGameModel& model() { return m_harness.model(); }
    StageManager& stage() { return model().m_stageManager; }
    GSContestant& seat(std::int32_t s) { return *model().contestantInSeat(s); }
    // Runs until the phase is written (from now on); false when it is not within the limit.
    bool runToPhase(std::int32_t phase, std::uint32_t limitMs = 60000) {
        if (model().m_showPhase == phase) return true;
        const std::size_t from = m_harness.events().size();
        const auto written = [&] {
            const auto& events = m_harness.events();
            return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                               [&](const ShowEvent& e) { return e.kind == ShowEvent::k_phase && e.a == phase; });
        };
        const bool reached = m_harness.runUntil(written, limitMs) || written();
        m_harness.settle();
        return reached;
    }
    // Runs until the buzzers are open with the question on the screen (a key buzzes from then on).
    bool runToQuestionShown() {
        const bool reached = m_harness.runUntil([&] { return show().localBuzzOpen(); }, 60000);
        m_harness.settle();
        return reached;
    }
    // Runs until the host has read the question and the buzzer window's timer runs.
    bool runToBuzzerWindow() {
        const bool reached = m_harness.runUntil(
            [&] { return model().m_showPhase == GameScreen::k_buzzersOpen && show().isBuzzOpen(); }, 60000);
        m_harness.settle();
        return reached;
    }
    std::int32_t correct() { return model().m_questionList.currentQuestion()->m_correctPosition; }
    std::size_t count(ShowEvent::Kind kind) { return m_harness.eventsOf(kind).size(); }

    ShowHarness m_harness;
};

}  // namespace

TEST_F(ShowTest, TheFirstBuzzersRightAnswerScoresThreeAtOnceThenOneWrongAnswerGoes) {
    ASSERT_TRUE(runToQuestionShown());
    m_harness.screens().keyDown(GMRGameModel::k_keySpace);
    m_harness.screens().runJobs();
    ASSERT_TRUE(runToPhase(GameScreen::k_buzzerAnswering));
    EXPECT_EQ(m_harness.eventsOf(ShowEvent::k_buzz).back(), (ShowEvent{ShowEvent::k_buzz, 0, 0}));
    EXPECT_EQ(stage().m_firstBuzzer, 0);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_TRUE(show().isAnswerButtonShown(i)) << i;
    const std::int32_t right = correct();
    // The click is scored once its marker has landed and the host has commented it.
    show().takeAnswerClick(right);
    EXPECT_EQ(seat(0).m_earnedSpins, 0);
    ASSERT_TRUE(runToPhase(GameScreen::k_nobodyBuzzed));
    EXPECT_EQ(seat(0).m_earnedSpins, 3);
    EXPECT_EQ(stage().m_rightList, std::vector<std::int32_t>{0});
    // One wrong answer is hidden; the right one never is.
    std::int32_t shown = 0;
    for (std::int32_t i = 0; i < 4; ++i) shown += show().isAnswerButtonShown(i) ? 1 : 0;
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(show().isAnswerButtonShown(right));
    // The others answer in turn (the computers right): one spin each, then the reveal.
    ASSERT_TRUE(runToPhase(GameScreen::k_afterReveal));
    EXPECT_EQ(seat(1).m_earnedSpins, 1);
    EXPECT_EQ(seat(2).m_earnedSpins, 1);
}

TEST_F(ShowTest, AnswersOutsideAnAnswerWindowChangeNothing) {
    ASSERT_TRUE(runToPhase(GameScreen::k_buzzersOpen));
    model().m_questionList.currentQuestion();
    for (std::int32_t phase : {GameScreen::k_nobodyBuzzed, GameScreen::k_buzzerAtButton, GameScreen::k_nextInTurn}) {
        model().m_showPhase = phase;
        stage().setCurrentPlayer(1);
        show().onPlayerAction(correct());
        EXPECT_EQ(seat(1).m_answer, -1) << phase;
        EXPECT_EQ(seat(1).m_earnedSpins, 0) << phase;
        EXPECT_EQ(model().m_showPhase, phase);
    }
}

TEST_F(ShowTest, HotKeysDoNotBuzzWhileTheShowIsPausedNorForAnOutSeat) {
    ASSERT_TRUE(runToQuestionShown());
    show().openPauseMenu(nullptr);
    show().onKey(GMRGameModel::k_keySpace);
    EXPECT_EQ(count(ShowEvent::k_buzz), 0u);
    EXPECT_EQ(model().m_showPhase, GameScreen::k_buzzersOpen);
    show().closePauseMenu(nullptr);
    seat(0).m_grumkins = 4;
    show().onKey(GMRGameModel::k_keySpace);
    show().onKey('z');  // no seat has it
    EXPECT_EQ(count(ShowEvent::k_buzz), 0u);
    seat(0).m_grumkins = 0;
    show().onKey(GMRGameModel::k_keySpace);
    EXPECT_EQ(count(ShowEvent::k_buzz), 1u);
}

// A two-player show seated as the menu seats it: a key that types nothing (code 0: Caps Lock, the
// Windows key, a dead key) buzzes for nobody, where it once buzzed for the empty third podium,
// whose contestant never answers; the players' own keys buzz.
TEST(GameScreenKeys, AKeyThatTypesNothingBuzzesForNobodyInATwoPlayerShow) {
    showharness::Options options;
    options.gameMode = GMRGameModelBase::k_modeLocalPlayers;
    options.playerCount = 2;
    options.beforeShow = [](GMRGameModel& game) {
        game.addPresetContestants({AvatarPreset::Girl1, AvatarPreset::Guy2});
    };
    ShowHarness harness(options);
    harness.startShow();
    ASSERT_TRUE(harness.runUntil([&] { return harness.show().localBuzzOpen(); }, 60000));
    harness.show().onKey(0);
    harness.settle();
    EXPECT_TRUE(harness.eventsOf(ShowEvent::k_buzz).empty());
    EXPECT_EQ(harness.model().m_showPhase, GameScreen::k_buzzersOpen);
    harness.show().onKey(GMRGameModel::k_keyShift);
    harness.settle();
    EXPECT_EQ(harness.eventsOf(ShowEvent::k_buzz), (std::vector<ShowEvent>{{ShowEvent::k_buzz, 0, 0}}));
}

TEST_F(ShowTest, PausesNestAndThePauseMenuHoldsTheShow) {
    ASSERT_TRUE(runToBuzzerWindow());
    // Nesting: two pauses need two resumes; a resume at depth 0 changes nothing.
    show().pauseShow();
    show().pauseShow();
    show().resumeShow();
    EXPECT_EQ(model().m_pauseDepth, 1);
    show().resumeShow();
    show().resumeShow();
    EXPECT_EQ(model().m_pauseDepth, 0);
    show().openPauseMenu(nullptr);
    EXPECT_EQ(model().m_pauseDepth, 1);
    m_harness.settle();
    EXPECT_TRUE(show().isKeyedShown(gs::k_pausePanel));
    // The show timer and the stage stand still meanwhile.
    m_harness.settle();
    const std::int32_t left = show().showTimer().remaining();
    StageScene& scene = dynamic_cast<StageSceneAdapter&>(show().stage()).scene();
    EXPECT_EQ(scene.m_pauseCount, 1);
    m_harness.screens().run(1000);
    EXPECT_EQ(show().showTimer().remaining(), left);
    show().closePauseMenu(nullptr);
    m_harness.settle();
    EXPECT_EQ(model().m_pauseDepth, 0);
    EXPECT_EQ(scene.m_pauseCount, 0);
    m_harness.screens().run(100);
    EXPECT_LT(show().showTimer().remaining(), left);
}

// A notice in the game's own box (a save notice) comes up during the show; its OK, by a click on
// its button or by Enter, answers the notice and does nothing else: it does not cut the opening
// short, and it buzzes for nobody (a click buzzes for the one-player show's human, Enter is the
// third player's key in a three-player show).
TEST(GameScreenNotice, TheOkOfANoticeDuringTheShowOnlyAnswersIt) {
    const struct {
        const char* what;
        std::int32_t mode, players;
        bool inOpening, byEnter;
    } cases[] = {
        {"a click in the opening", GMRGameModelBase::k_modeOnePlayer, 3, true, false},
        {"a click at the open buzzers", GMRGameModelBase::k_modeOnePlayer, 3, false, false},
        {"Enter at the open buzzers of three players", GMRGameModelBase::k_modeLocalPlayers, 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        showharness::Options options;
        options.gameMode = c.mode;
        options.playerCount = c.players;
        if (c.players == 3 && c.mode == GMRGameModelBase::k_modeLocalPlayers)
            options.beforeShow = [](GMRGameModel& game) {
                game.addPresetContestants({AvatarPreset::Girl1, AvatarPreset::Guy2, AvatarPreset::Guy1});
            };
        ShowHarness harness(options);
        harness.startShow();
        GameScreen& show = harness.show();
        ASSERT_TRUE(
            harness.runUntil([&] { return c.inOpening ? harness.showTime() > 1500 : show.localBuzzOpen(); }, 60000));
        ASSERT_EQ(show.isOpeningRunning(), c.inOpening);
        show.pushMessage(makeSharedPtr<FString>(u"The profile could not be saved."), PopupMessage::k_oneButton, true,
                         nullptr, InteractiveScreen::k_kindSaveNotice);
        harness.settle();
        if (c.byEnter) {
            show.onKey(GMRGameModel::k_keyEnter);
            harness.settle();
        } else {
            ASSERT_TRUE(show.firstButton());
            harness.screens().click(*show.firstButton());
        }
        EXPECT_EQ(show.frontMessageKind(), 0) << "the notice is answered";
        EXPECT_EQ(show.isOpeningRunning(), c.inOpening);
        EXPECT_TRUE(harness.eventsOf(ShowEvent::k_buzz).empty());
    }
}

// The buzzers' time runs out in the frame the player pauses the show (the pause's click comes
// first): the step it posted runs in the paused show and starts the host's nobody-buzzed line,
// which waits silent on its paused bus until Continue instead of speaking over the pause menu.
TEST_F(ShowTest, AStepPostedInTheFrameOfThePauseDoesNotSpeakOverThePauseMenu) {
    ASSERT_TRUE(runToBuzzerWindow());
    SoundDirector& sound = model().soundDirector();
    const auto busPaused = [&](SoundDirector::Group group) {
        auto* voice = dynamic_cast<FAudioGraphVoiceHandle*>(&sound.routeVoice(group));
        return voice && voice->voice() && voice->voice()->m_paused != 0;
    };
    const std::size_t heard = m_harness.lines().size();
    show().showTimer().finishOnOwnerThread();
    m_harness.screens().application().afterMessages(0);  // the frame: the time-up's step is posted
    show().openPauseMenu(nullptr);
    m_harness.screens().runJobs();
    ASSERT_EQ(model().m_showPhase, GameScreen::k_nobodyBuzzed);
    ASSERT_GT(m_harness.lines().size(), heard) << "the step played its line";
    for (SoundDirector::Group group :
         {SoundDirector::k_music, SoundDirector::k_effects, SoundDirector::k_lines, SoundDirector::k_background})
        EXPECT_TRUE(busPaused(group)) << group;
    show().closePauseMenu(nullptr);
    m_harness.settle();
    for (SoundDirector::Group group :
         {SoundDirector::k_music, SoundDirector::k_effects, SoundDirector::k_lines, SoundDirector::k_background})
        EXPECT_FALSE(busPaused(group)) << group;
}

namespace {

// Whether the object is its parent's first (0) or last (1) child.
bool atEnd(const FSceneObject2D* object, bool last) {
    const FSceneGroup2D* parent = object ? object->getParent() : nullptr;
    if (!parent || parent->childCount() == 0) return false;
    const auto index = static_cast<std::int32_t>(last ? parent->childCount() - 1 : 0);
    return parent->getChildAt(index).get() == object;
}

}  // namespace

// Done on the options panel opened from the pause menu closes it: the pause menu is back in front
// of it, and its continue button resumes the show.
TEST_F(ShowTest, DoneOnTheOptionsPanelBringsThePauseMenuBackInFront) {
    ASSERT_TRUE(runToBuzzerWindow());
    show().openPauseMenu(nullptr);
    show().onOptionsClicked(nullptr);
    m_harness.settle();
    CreditsWidget* options = show().optionsPanel();
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->isVisible());
    ASSERT_FALSE(show().isKeyedShown(gs::k_pausePanel));
    show().onOptionsDoneClicked(nullptr);
    m_harness.settle();
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(atEnd(options, false)) << "sent to the back";
    EXPECT_TRUE(show().isKeyedShown(gs::k_pausePanel));
    EXPECT_TRUE(atEnd(show().keyedObject(gs::k_pausePanel), true)) << "brought to the front";
    EXPECT_FALSE(show().m_pauseDialogOpen);
    show().closePauseMenu(nullptr);
    m_harness.settle();
    EXPECT_EQ(model().m_pauseDepth, 0);
    EXPECT_FALSE(show().isKeyedShown(gs::k_pausePanel));
}

// Hidden as the show sets itself up: the correct answer's text when the seats are ready (it
// shows only at a reveal), the stop button at the activation (a human stops the board with the
// space bar or a click).
TEST_F(ShowTest, TheSeatsHideTheCorrectAnswersTextAndTheActivationTheStopButton) {
    EXPECT_FALSE(show().isKeyedShown(gs::k_stopButton));
    show().keyedObject(gs::k_revealText)->setVisibleOnOwnerThread(true);
    m_harness.settle();
    show().bindAnswerButtons();
    m_harness.settle();
    EXPECT_FALSE(show().isKeyedShown(gs::k_revealText));
}

// The window's own messages, through the program's window procedure (the harness's window is
// a full-screen one): losing the window pauses the show once however often it happens, getting
// it back resumes it, and a show paused through its pause menu stays paused when the window
// comes back.
TEST(GameScreenWindow, TheWindowPausesAndResumesTheShowButLeavesAPauseMenuAlone) {
    showharness::Options options;
    options.platformWindow = true;
    ShowHarness harness(options);
    harness.startShow();
    ASSERT_TRUE(harness.runUntil([&] { return harness.model().m_showPhase == GameScreen::k_buzzersOpen; }, 60000));
    const HWND window = getService<FGraphicsService>(FEngine::k_slotGraphics)->window();
    ASSERT_TRUE(window);
    const auto depthAfter = [&](WPARAM activation) {
        SendMessageA(window, WM_ACTIVATE, activation, 0);
        harness.screens().runJobs();
        return harness.model().m_pauseDepth;
    };
    EXPECT_EQ(depthAfter(WA_INACTIVE), 1);
    EXPECT_EQ(depthAfter(WA_INACTIVE), 1);
    EXPECT_EQ(depthAfter(WA_CLICKACTIVE), 0);
    EXPECT_EQ(depthAfter(WA_ACTIVE), 0);
    harness.show().openPauseMenu(nullptr);
    EXPECT_EQ(depthAfter(WA_INACTIVE), 1);
    EXPECT_EQ(depthAfter(WA_ACTIVE), 1);
    harness.settle();
    EXPECT_TRUE(harness.show().isKeyedShown(gs::k_pausePanel));
    harness.show().closePauseMenu(nullptr);
    EXPECT_EQ(harness.model().m_pauseDepth, 0);
}

TEST_F(ShowTest, AHumanWhoChoseBeforeThePauseGetsTheAnswersBackDisabled) {
    ASSERT_TRUE(runToQuestionShown());
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runToPhase(GameScreen::k_buzzerAnswering));
    m_harness.settle();
    EXPECT_TRUE(show().isAnswerButtonEnabled(0));
    show().pauseShow();
    m_harness.settle();
    EXPECT_FALSE(show().isAnswerButtonEnabled(0));
    show().resumeShow();
    m_harness.settle();
    EXPECT_TRUE(show().isAnswerButtonEnabled(0));
    show().pauseShow();
    show().setAnswerChosen(1);
    show().resumeShow();
    m_harness.settle();
    EXPECT_FALSE(show().isAnswerButtonEnabled(0));
}

namespace {

// The pause button's click queued behind the jobs that the show timer's next end posts (the
// countdown's tick): a listener of the timer posts a job, and the job queues the click.
class ClickBehindTheTimersEnd final : public FBase {
public:
    ClickBehindTheTimersEnd(ShowTimer& timer, const FPoint& at) : m_timer(timer), m_at(at) {
        m_timer.addEndListener(m_listener);
    }
    ~ClickBehindTheTimersEnd() {
        m_timer.removeEndListener(m_listener);
        untrack();  // a job still queued for it is dropped
    }

private:
    void queueClick() {
        if (!m_armed) return;
        m_armed = false;
        m_timer.removeEndListener(m_listener);
        auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
        input->pointerDown(0, 8, m_at);
        input->pointerUp(0, 8, m_at);
    }

    ShowTimer& m_timer;
    FPoint m_at;
    bool m_armed = true;
    startup::EndHandler m_listener = startup::postedEndHandler(this, &ClickBehindTheTimersEnd::queueClick);
};

// Where the pause button's click comes in the turn that takes the countdown's last tick.
enum class PauseClick { k_beforeTheTick, k_afterTheTick };

class TimeUpPause : public ShowTest, public testing::WithParamInterface<PauseClick> {};

}  // namespace

// The tenth second of a human's countdown runs out in the frame the player pauses the show, the
// pause button's click taken in the same turn of the application thread before the tick that
// frame posts or after it: either way the time-up waits behind the pause menu, the countdown
// still up and no time's-up line, and comes after Continue, the answer buttons disabled through
// its line. It once ran in the paused show, in either order (the tick first: its end of the
// timer ran the step before the pause reached the timer): the countdown went, the line waited on
// the held bus, and Continue gave the buttons back enabled with every click ignored.
TEST_P(TimeUpPause, ATimeUpDueInThePausesTurnWaitsForContinue) {
    ASSERT_TRUE(runToQuestionShown());
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runToPhase(GameScreen::k_buzzerAnswering));
    ASSERT_TRUE(m_harness.runUntil([&] { return show().countdownValue() == 0; }, 12000));
    m_harness.settle();
    const std::int32_t left = show().showTimer().remaining();
    ASSERT_GT(left, 0);
    const auto timeUpLines = [&] {
        std::size_t n = 0;
        for (const ShowEvent& e : m_harness.eventsOf(ShowEvent::k_line)) n += e.b == gs::k_timeUpLine;
        return n;
    };
    const FPoint onPause = screenharness::centreOf(*show().keyedObject(gs::k_pauseButton));
    std::optional<ClickBehindTheTimersEnd> lateClick;
    if (GetParam() == PauseClick::k_beforeTheTick) {
        // The click waits for the application's turn; the frame then posts the tick behind it.
        auto* input = getService<FInputListener>(FEngine::k_slotInputListener);
        input->pointerDown(0, 8, onPause);
        input->pointerUp(0, 8, onPause);
    } else {
        lateClick.emplace(show().showTimer(), onPause);
    }
    m_harness.screens().step(static_cast<std::uint32_t>(left));
    m_harness.settle();
    ASSERT_TRUE(show().m_pauseMenuOpen);
    ASSERT_EQ(show().countdownValue(), -1) << "the tick ran";
    for (int look = 0; look < 2; ++look) {
        SCOPED_TRACE(look == 0 ? "in the pause's frame" : "a second later");
        EXPECT_EQ(model().m_showPhase, GameScreen::k_buzzerAnswering);
        EXPECT_TRUE(show().m_countdownShown);
        EXPECT_EQ(timeUpLines(), 0u);
        m_harness.screens().run(1000);
    }
    show().closePauseMenu(nullptr);
    ASSERT_TRUE(m_harness.runUntil([&] { return timeUpLines() == 1; }, 1000));
    m_harness.settle();
    EXPECT_FALSE(show().m_countdownShown);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_FALSE(show().isAnswerButtonEnabled(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(Show, TimeUpPause, testing::Values(PauseClick::k_beforeTheTick, PauseClick::k_afterTheTick),
                         [](const testing::TestParamInfo<PauseClick>& info) {
                             return info.param == PauseClick::k_beforeTheTick ? "ClickBeforeTheTick"
                                                                              : "ClickAfterTheTick";
                         });

// The player pauses once the countdown has run out (its time-up still to come): Continue leaves
// the answer buttons closed. They once came back enabled for the whole time's-up line, every
// click on them ignored.
TEST_F(ShowTest, ContinueAfterTheCountdownRanOutLeavesTheAnswersClosed) {
    ASSERT_TRUE(runToQuestionShown());
    show().onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(runToPhase(GameScreen::k_buzzerAnswering));
    ASSERT_TRUE(m_harness.runUntil([&] { return show().countdownValue() < 0; }, 12000));
    m_harness.settle();
    ASSERT_EQ(model().m_showPhase, GameScreen::k_buzzerAnswering);
    show().openPauseMenu(nullptr);
    m_harness.settle();
    show().closePauseMenu(nullptr);
    m_harness.settle();
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_FALSE(show().isAnswerButtonEnabled(i)) << i;
}

// The board round as the pass finds it: round 1, seat 0 playing with 3 earned spins.
class PassTest : public ShowTest {
protected:
    PassTest() {
        runToPhase(GameScreen::k_buzzersOpen);
        model().m_roundIndex = 1;
        model().m_showPhase = GameScreen::k_spinOrPass;
        const std::int32_t earned[3] = {3, 0, 2}, winnings[3] = {0, 700, 700};
        for (std::int32_t s = 0; s < 3; ++s) {
            seat(s).m_earnedSpins = earned[s];
            seat(s).m_winnings = winnings[s];
        }
        stage().buildBoardOrder(1);  // active 1, 2, 0; queue 2, 0
        stage().m_boardQueue = {0, 2};
        stage().setCurrentPlayer(0);
    }
};

TEST_F(PassTest, APassMovesTheSpinsToTheRichestAndQueuesThemNext) {
    show().onPlayerAction(GameScreen::k_actionPass);
    EXPECT_EQ(m_harness.eventsOf(ShowEvent::k_pass), (std::vector<ShowEvent>{{ShowEvent::k_pass, 0, 1}}));
    EXPECT_EQ(seat(1).m_passedSpins, 3);
    EXPECT_EQ(seat(0).m_earnedSpins, 0);
    EXPECT_EQ(seat(0).m_passedSpins, 0);
    EXPECT_EQ(stage().m_boardQueue, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(stage().m_currentPlayer, 1);
    EXPECT_EQ(model().m_showPhase, GameScreen::k_boardTurn);
    // The podiums' counters on the stage show it (seat 1 may have started its passed spins by
    // then: its counter shows the ones left).
    const auto* stage = dynamic_cast<StageSceneAdapter*>(&show().stage());
    ASSERT_TRUE(stage);
    m_harness.settle();
    EXPECT_GE(seat(1).m_passedSpins, 1);
    EXPECT_EQ(stage->scene().counterShown(7), "_____" + std::to_string(seat(1).m_passedSpins));
    EXPECT_EQ(stage->scene().counterShown(2), "_____0");  // seat 0's earned spins
    EXPECT_EQ(seat(0).m_behaviour->activeStateId(), 7);
}

TEST_F(PassTest, APassToAnOutSeatGoesToTheOtherAndAQueuedTargetKeepsItsPlace) {
    seat(1).m_grumkins = 4;
    show().onPlayerAction(GameScreen::k_actionPass);
    EXPECT_EQ(m_harness.eventsOf(ShowEvent::k_pass).back(), (ShowEvent{ShowEvent::k_pass, 0, 2}));
    EXPECT_EQ(seat(2).m_passedSpins, 3);
    EXPECT_EQ(stage().m_boardQueue, std::vector<std::int32_t>{2});
}

TEST_F(PassTest, WithTwoSeatsOutAPassEndsTheShowFromTheFirstBoard) {
    seat(1).m_grumkins = 4;
    seat(2).m_grumkins = 4;
    show().onPlayerAction(GameScreen::k_actionPass);
    EXPECT_EQ(count(ShowEvent::k_pass), 0u);
    // Round 1 becomes 3, and the next round's step makes it the end.
    EXPECT_EQ(m_harness.eventsOf(ShowEvent::k_round).front(), (ShowEvent{ShowEvent::k_round, 3, 0}));
    EXPECT_EQ(model().m_showPhase, GameScreen::k_endOfShow);
}

TEST(GameScreenTeardown, ADiscardedScreensEffectsLeaveThePauseList) {
    ShowHarness harness;
    harness.startShow();
    auto& list = GMRApplication::instance()->pauseList();
    const std::vector<FGraphSceneObjectBase*> own = harness.show().pausableEffects();
    for (FGraphSceneObjectBase* effect : own) ASSERT_NE(std::find(list.begin(), list.end(), effect), list.end());
    harness.screens().request(k_loadingScreen);  // away from the show (the switch empties the list) ...
    for (FGraphSceneObjectBase* effect : own) list.push_back(effect);  // ... as if it had not
    harness.screens().application().discardGameScreen();
    harness.settle();
    harness.screens().run(100);
    ASSERT_TRUE(harness.showGone());
    for (FGraphSceneObjectBase* effect : own) EXPECT_EQ(std::find(list.begin(), list.end(), effect), list.end());
}

namespace {

// Saves a show in the current profile (made when there is none): the round and each seat's
// record of earned spins (seat + 1), passed spins (0) and grumkins (seat).
GMRPlayerProfile& saveShow(GMRGameModel& model, std::int32_t round) {
    if (!model.profileManager().getCurrentProfile()) {
        EXPECT_TRUE(model.profileManager().createProfile(u"Ann"));
    }
    GMRPlayerProfile& profile = *model.profileManager().getCurrentProfile();
    profile.m_hasASaveGame = true;
    profile.m_round = round;
    profile.m_idShow = 0;
    for (std::int32_t seat = 0; seat < 3; ++seat)
        model.contestantInSeat(seat)->getPlayerInfoRef()->m_informationPlayer = {{0, seat + 1}, {1, 0}, {2, seat}};
    return profile;
}

std::vector<std::int32_t> roundsOf(const ShowHarness& harness) {
    std::vector<std::int32_t> rounds;
    for (const ShowEvent& e : harness.eventsOf(ShowEvent::k_round)) rounds.push_back(e.a);
    return rounds;
}

}  // namespace

// A saved show with a key missing from a player's record, or a round outside 0 to 4, cannot be
// resumed: it is dropped and the show starts from its first question.
TEST(GameScreenSavedShow, AnUnusableSavedShowIsDroppedAndTheShowStartsNormally) {
    for (const bool badRound : {false, true}) {
        GMRPlayerProfile* profile = nullptr;
        showharness::Options options;
        options.beforeShow = [&](GMRGameModel& model) {
            profile = &saveShow(model, badRound ? 7 : 2);
            if (!badRound) model.contestantInSeat(1)->getPlayerInfoRef()->m_informationPlayer.erase(2);
        };
        ShowHarness harness(options);
        harness.startShow();
        ASSERT_TRUE(harness.runUntil([&] { return harness.model().m_showPhase == GameScreen::k_buzzersOpen; }, 60000));
        EXPECT_FALSE(profile->m_hasASaveGame);
        EXPECT_EQ(harness.model().m_roundIndex, 0) << badRound;
        EXPECT_TRUE(roundsOf(harness).empty()) << badRound;
        EXPECT_EQ(harness.model().contestantInSeat(2)->m_grumkins, 0);
    }
}

TEST(GameScreenSavedShow, ASavedBoardRoundIsReplayedFromItsStart) {
    showharness::Options options;
    options.beforeShow = [](GMRGameModel& model) { saveShow(model, 1); };
    ShowHarness harness(options);
    harness.startShow();
    ASSERT_TRUE(harness.runUntil([&] { return roundsOf(harness).size() >= 3; }, 60000));
    // Round 1 is set from the save, taken back to 0, and the next round's step replays round 1.
    const std::vector<std::int32_t> rounds = roundsOf(harness);
    EXPECT_EQ((std::vector<std::int32_t>{rounds[0], rounds[1], rounds[2]}), (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(harness.model().contestantInSeat(2)->m_grumkins, 2);
}

TEST(GameScreenWatchdog, AShowWaitingForNothingFailsTheTest) {
    ShowHarness harness;
    harness.startShow();
    ASSERT_TRUE(harness.runUntil(
        [&] { return harness.model().m_showPhase == GameScreen::k_buzzersOpen && harness.show().isBuzzOpen(); },
        60000));
    harness.settle();
    // The buzzer window's timer is dropped: nothing will ever move the show on.
    harness.show().showTimer().pauseOnOwnerThread();
    EXPECT_NONFATAL_FAILURE(harness.runToEnd(20000), "the show stalls in phase 1");
    EXPECT_TRUE(harness.stalled());
}

namespace {

// The picture shrunk by `factor` in each direction, each pixel the mean of its block.
d3d9testing::Picture shrunk(const d3d9testing::Picture& whole, int factor) {
    d3d9testing::Picture small;
    small.width = whole.width / factor;
    small.height = whole.height / factor;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            std::uint32_t sum[3] = {};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const std::uint32_t p = whole.at(x * factor + dx, y * factor + dy);
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xffu;
                }
            std::uint32_t mean = 0xff000000u;
            for (int c = 0; c < 3; ++c) mean |= (sum[c] / static_cast<std::uint32_t>(factor * factor)) << (8 * c);
            small.pixels.push_back(mean);
        }
    return small;
}

}  // namespace

// The game screen as a player sees it at the opening: the stage through the wide camera, the
// three figures at their podiums, blank counters. Set GLINTMOOR_SCREEN_PICTURES to a
// folder to keep the whole frame as a PNG.
TEST(GameScreenPicture, TheOpeningFrameShowsTheStageWithItsContestants) {
    ShowHarness harness;
    harness.startShow();
    // After the zoom out, the grumkin clip (7.2 seconds) and the board's fill the wide camera
    // shows the stage: near the end of its move.
    ASSERT_TRUE(harness.runUntil(
        [&] {
            const auto steps = harness.eventsOf(ShowEvent::k_step);
            return std::any_of(steps.begin(), steps.end(),
                               [](const ShowEvent& e) { return e.a == GameScreen::k_stepOpeningCamera; });
        },
        40000));
    const std::uint32_t flying = harness.showTime();
    ASSERT_TRUE(harness.runUntil([&] { return harness.showTime() >= flying + 4300; }, 10000));
    const d3d9testing::Picture frame = harness.screens().picture();
    if (const char* folder = std::getenv("GLINTMOOR_SCREEN_PICTURES"))
        harness.screens().savePicture(std::filesystem::path(folder) / "game_opening.png");
    EXPECT_TRUE(d3d9test::matchesGolden(shrunk(frame, 4), "Show/game_screen_opening.png"));
}

// A buzz presses the buzzer's button on its podium.
TEST_F(ShowTest, ABuzzPressesTheBuzzersPodiumButton) {
    ASSERT_TRUE(runToQuestionShown());
    auto* scene = dynamic_cast<StageScene*>(show().keyedObject(layouts::gamescreen::k_stageScene));
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->m_initialised.load());
    EXPECT_FALSE(scene->pressPending());
    show().onKey(GMRGameModel::k_keySpace);
    m_harness.screens().run(100);
    EXPECT_TRUE(scene->pressPending());
    EXPECT_EQ(scene->pendingSeat(), 0);
}

// Online, what the other players do reaches the screen only through the relay's slots, which
// the screen fills as it is built: the lobby's side (here the test, beside a stand-in lobby)
// delivers a buzz, an answer, a hidden answer and the seats; a key buzzes nothing. A discarded
// screen leaves nothing of its own in the relay.
TEST(GameScreenOnline, TheLobbysBuzzesActionsAndSeatsReachTheScreenThroughTheRelay) {
    ShowHarness harness(onlineOptions());
    harness.startShow();
    harness.settle();
    SeatedLobby lobby(0);
    GameScreen& show = harness.show();
    BuzzRelay& relay = harness.model().buzzRelay();
    for (const std::size_t slot : {BuzzRelay::k_seatReadySlot, BuzzRelay::k_seatReleasedSlot, BuzzRelay::k_buzzSlot,
                                   BuzzRelay::k_playerActionSlot})
        ASSERT_NE(relay.slot(slot), nullptr) << slot;
    ASSERT_TRUE(harness.runUntil([&] { return harness.model().m_showPhase == GameScreen::k_buzzersOpen; }, 60000));
    harness.settle();
    show.onKey(GameScreen::k_keySpace);
    EXPECT_TRUE(harness.eventsOf(ShowEvent::k_buzz).empty());
    relay.slot(BuzzRelay::k_buzzSlot)->invoke(1);
    EXPECT_EQ(harness.eventsOf(ShowEvent::k_buzz), (std::vector<ShowEvent>{{ShowEvent::k_buzz, 1, 0}}));
    EXPECT_EQ(harness.model().m_showPhase, GameScreen::k_buzzed);
    EXPECT_EQ(harness.model().m_stageManager.m_firstBuzzer, 1);

    // Seat 1's answer, delivered as the buzzer's: stored and scored at once.
    const std::int32_t right = harness.model().m_questionList.currentQuestion()->m_correctPosition;
    harness.model().m_showPhase = GameScreen::k_buzzerAnswering;
    relay.slot(BuzzRelay::k_playerActionSlot)->invoke(right);
    EXPECT_EQ(harness.model().contestantInSeat(1)->m_answer, right);
    EXPECT_EQ(harness.model().contestantInSeat(1)->m_earnedSpins, 3);

    // Taking a wrong answer away hides nothing here; the relay's hide-answer slot does.
    const auto shown = [&] {
        harness.settle();
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < 4; ++i) n += show.isAnswerButtonShown(i) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(shown(), 4);
    ASSERT_NE(relay.slot(BuzzRelay::k_hideAnswerSlot), nullptr);
    const std::int32_t hidden = right == 0 ? 1 : 0;
    relay.slot(BuzzRelay::k_hideAnswerSlot)->invoke(hidden);
    relay.slot(BuzzRelay::k_hideAnswerSlot)->invoke(9);  // no such answer: nothing
    EXPECT_EQ(shown(), 3);
    EXPECT_FALSE(show.isAnswerButtonShown(hidden));

    // A seat the lobby releases and takes again.
    relay.slot(BuzzRelay::k_seatReleasedSlot)->invoke(2);
    EXPECT_EQ(show.readySeats(), 2);
    relay.slot(BuzzRelay::k_seatReadySlot)->invoke(2);
    EXPECT_EQ(show.readySeats(), 3);

    harness.screens().request(k_loadingScreen);
    harness.screens().application().discardGameScreen();
    harness.settle();
    harness.screens().run(100);
    ASSERT_TRUE(harness.showGone());
    for (std::size_t slot = 0; slot < BuzzRelay::k_slots; ++slot) EXPECT_EQ(relay.slot(slot), nullptr) << slot;
}

namespace {

void countCall(int* count) { ++*count; }

}  // namespace

// The sound director steps once a frame: on the game screen the screen's own update does it (a
// host line's end hook runs 50 ms after the line ends, by the screen's time), and the
// application's frame leaves it alone.
TEST(GameScreenSound, TheGameScreenAloneStepsTheSoundDirector) {
    ShowHarness harness;
    harness.startShow();
    harness.settle();
    SoundDirector& director = harness.model().soundDirector();
    int hooks = 0;
    std::atomic<bool> ended{false};
    const auto onEnded = [](void* flag, FSoundAsset*) { static_cast<std::atomic<bool>*>(flag)->store(true); };
    const layouts::ObjectHandle* tick = harness.show().objectById(gs::k_countdownTick);
    ASSERT_NE(tick, nullptr);
    director.setLineEndCallback(makeFunctionDelegate(&hooks, &countCall));
    director.playLine(true, startup::assetOf<FSoundAsset>(*tick), false);
    director.currentVoice(SoundDirector::k_lines).addEndListener({onEnded, &ended});
    for (int ms = 0; ms < 5000 && !ended.load(); ++ms) harness.screens().step(1);
    ASSERT_TRUE(ended.load());
    EXPECT_EQ(hooks, 0);
    auto& application = dynamic_cast<GMRApplication&>(harness.screens().application());
    application.onFrameUpdate(FSharedPtr<F2DRenderer>(), 1000);
    EXPECT_EQ(hooks, 0);
    harness.show().update(1000);
    EXPECT_EQ(hooks, 1);
}

// While the opening runs the pointer is hidden: the pause menu brings it and continuing takes it
// away again. The continue button's label wraps.
TEST_F(ShowTest, ThePauseMenuShowsThePointerDuringTheOpening) {
    // The loading screen before the show hid it.
    getService<FInputService>(FEngine::k_slotInput)->setCursorVisible(false);
    m_harness.screens().run(300);
    ASSERT_TRUE(show().isOpeningRunning());
    ASSERT_FALSE(m_harness.screens().cursorVisible());
    show().openPauseMenu(nullptr);
    m_harness.settle();
    EXPECT_TRUE(m_harness.screens().cursorVisible());
    auto* continueButton = dynamic_cast<FButtonWidget*>(show().keyedObject(gs::k_continueButton));
    ASSERT_NE(continueButton, nullptr);
    EXPECT_TRUE(continueButton->captionWraps());
    show().closePauseMenu(nullptr);
    m_harness.settle();
    EXPECT_FALSE(m_harness.screens().cursorVisible());
}

// A pause holds the views that are shown besides the show's effects: the results panel and 3D
// view, the last spin's face-off views (round 3, no spins left, the board up), and always the
// stage and the board; its resume lets go of the very ones it held.
TEST_F(ShowTest, APauseHoldsTheViewsShownAndTheResumeLetsThemGo) {
    ASSERT_TRUE(runToBuzzerWindow());
    const std::int32_t views[] = {gs::k_resultsPanel,  gs::k_results3DView, gs::k_lastSpinViewA,
                                  gs::k_lastSpinViewB, gs::k_stageScene,    gs::k_bigBoard};
    const struct {
        const char* name;
        std::vector<std::int32_t> shown;
        std::int32_t round;
        std::vector<std::int32_t> held;
    } cases[] = {
        {"nothing shown", {}, 0, {gs::k_stageScene, gs::k_bigBoard}},
        {"results",
         {gs::k_resultsPanel, gs::k_results3DView},
         4,
         {gs::k_resultsPanel, gs::k_results3DView, gs::k_stageScene, gs::k_bigBoard}},
        {"last spin",
         {gs::k_bigBoard, gs::k_lastSpinViewA, gs::k_lastSpinViewB},
         3,
         {gs::k_lastSpinViewA, gs::k_lastSpinViewB, gs::k_stageScene, gs::k_bigBoard}},
        {"a spin of the first board", {gs::k_bigBoard, gs::k_lastSpinViewA}, 1, {gs::k_stageScene, gs::k_bigBoard}},
    };
    for (std::int32_t s = 0; s < 3; ++s) seat(s).m_earnedSpins = seat(s).m_passedSpins = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model().m_roundIndex = c.round;
        for (std::int32_t key : views)
            show().keyedObject(key)->setVisibleOnOwnerThread(std::find(c.shown.begin(), c.shown.end(), key) !=
                                                             c.shown.end());
        m_harness.settle();
        show().pauseShow();
        m_harness.settle();
        for (std::int32_t key : views) {
            const bool held = std::find(c.held.begin(), c.held.end(), key) != c.held.end();
            EXPECT_EQ(show().keyedObject(key)->m_pauseCount, held ? 1 : 0) << key;
        }
        // What changes while the show is paused does not change what the resume lets go.
        model().m_roundIndex = 0;
        for (std::int32_t key : views) show().keyedObject(key)->setVisibleOnOwnerThread(false);
        show().resumeShow();
        m_harness.settle();
        for (std::int32_t key : views) EXPECT_EQ(show().keyedObject(key)->m_pauseCount, 0) << key;
    }
}

// A click on the help bubble hides it and ends the show timer's wait at once: its step runs now,
// and once. In the frame the wait's own time runs out (its step is posted already) the click only
// hides the help: the step once ran a second time there. Over a human's countdown (the timer's
// beat, no wait) the click only hides the help: the second it falls in stays whole.
TEST(GameScreenHelp, AClickOnTheHelpRunsTheStepItsTimerWaitsForOnceAndAtOnce) {
    enum When { k_timeLeft, k_lastFrame, k_countdown };
    for (When when : {k_timeLeft, k_lastFrame, k_countdown}) {
        SCOPED_TRACE(when);
        ShowHarness harness;
        harness.startShow();
        GameScreen& show = harness.show();
        ASSERT_TRUE(harness.runUntil(
            [&] { return harness.model().m_showPhase == GameScreen::k_buzzersOpen && show.isBuzzOpen(); }, 120000));
        std::int64_t opened = -1;
        if (when == k_countdown) {
            harness.setWatcher([&](const ShowEvent& e) {
                if (e.kind == ShowEvent::k_phase && e.a == GameScreen::k_buzzerAnswering) opened = harness.showTime();
            });
            show.onKey(GMRGameModel::k_keySpace);
            ASSERT_TRUE(harness.runUntilPhase(GameScreen::k_buzzerAnswering));
            harness.setWatcher(nullptr);
            ASSERT_GE(opened, 0);
        }
        harness.settle();
        show.showHelp(makeSharedPtr<FString>(u"help"), false, {10, 10});
        harness.settle();
        ASSERT_TRUE(show.isHelpShown());
        const auto nobodyBuzzed = [&] {
            std::size_t n = 0;
            for (const ShowEvent& e : harness.eventsOf(ShowEvent::k_phase)) n += e.a == GameScreen::k_nobodyBuzzed;
            return n;
        };
        const FPoint onTheHelp = show.helpPanel()->getRect().center();
        if (when == k_lastFrame) {
            ASSERT_TRUE(harness.runUntil([&] { return show.showTimer().remaining() <= 16; }, 20000));
            const std::int32_t left = show.showTimer().remaining();
            ASSERT_GT(left, 0);
            show.onPointerUp(0, 8, onTheHelp);  // the click's turn, then the frame that ends the wait
            harness.screens().step(static_cast<std::uint32_t>(left));
        } else {
            show.onPointerUp(0, 8, onTheHelp);
        }
        harness.settle();
        EXPECT_FALSE(show.isHelpShown());
        if (when != k_countdown) {
            EXPECT_EQ(harness.model().m_showPhase, GameScreen::k_nobodyBuzzed);
            EXPECT_EQ(nobodyBuzzed(), 1u);
            EXPECT_TRUE(harness.eventsOf(ShowEvent::k_hiddenAnswer).empty()) << "the step ran again";
            continue;
        }
        EXPECT_EQ(show.countdownValue(), 9);
        ASSERT_TRUE(harness.runUntil([&] { return show.countdownValue() == 8; }, 2000));
        EXPECT_GE(harness.showTime() - opened, 1000);
        EXPECT_LT(harness.showTime() - opened, 1000 + FApplicationModule::k_periodMs);
    }
}

// In the profile's first show the human buzzer's answer window opens when the answer help's wait
// runs out. A click on the help taken in that frame's turn, after the window's step and before its
// calls have reached the scene (the help still shows, the countdown's beat is only queued), finds no
// wait left to end: the countdown keeps its first second. The click's end once landed behind the
// countdown's first beat and ended that second at once, leaving the human nine seconds.
TEST(GameScreenHelp, AClickInTheFrameTheAnswerHelpRunsOutLeavesTheCountdownWhole) {
    showharness::Options options;
    options.beforeShow = showharness::playFirstShow;
    ShowHarness harness(options);
    harness.startShow();
    GameScreen& show = harness.show();
    // The buzz help comes and goes by itself before the first question.
    ASSERT_TRUE(harness.runUntil(
        [&] { return harness.model().m_showPhase == GameScreen::k_buzzersOpen && show.isBuzzOpen(); }, 120000));
    show.onKey(GMRGameModel::k_keySpace);
    ASSERT_TRUE(harness.runUntil(
        [&] {
            return harness.model().m_showPhase == GameScreen::k_buzzerAtButton && show.isHelpShown() &&
                   show.showTimer().isRunning();
        },
        20000));
    ASSERT_TRUE(harness.runUntil([&] { return show.showTimer().remaining() <= 16; }, 20000));
    const std::int32_t left = show.showTimer().remaining();
    ASSERT_GT(left, 0);
    const FPoint onTheHelp = show.helpPanel()->getRect().center();
    std::int64_t opened = -1;
    harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind != ShowEvent::k_phase || e.a != GameScreen::k_buzzerAnswering || opened >= 0) return;
        opened = harness.showTime();
        ASSERT_TRUE(show.isHelpShown());
        show.onPointerUp(0, 8, onTheHelp);
    });
    harness.screens().step(static_cast<std::uint32_t>(left));
    harness.setWatcher(nullptr);
    harness.settle();
    ASSERT_GE(opened, 0) << "the help's wait did not run out in the frame";
    EXPECT_FALSE(show.isHelpShown());
    EXPECT_EQ(show.countdownValue(), 9);
    ASSERT_TRUE(harness.runUntil([&] { return show.countdownValue() == 8; }, 2000));
    EXPECT_GE(harness.showTime() - opened, 1000);
    EXPECT_LT(harness.showTime() - opened, 1000 + FApplicationModule::k_periodMs);
}

// In the profile's first show the human's first answer window in turn opens under the answer
// help, the countdown already running. A click that hides the help in the middle of a second
// leaves that second whole: each count comes on the countdown's own beat, "0" nine seconds after
// "9". The click once ended the running second at once ("8" at the click, "0" up to a second
// early).
TEST(GameScreenHelp, AClickOnTheHelpOfAnAnswerWindowInTurnLeavesTheRunningSecondWhole) {
    showharness::Options options;
    options.beforeShow = showharness::playFirstShow;
    ShowHarness harness(options);
    harness.startShow();
    GameScreen& show = harness.show();
    std::vector<std::pair<std::int32_t, std::int64_t>> counts;  // the count shown, and when
    harness.setWatcher([&](const ShowEvent& e) {
        if (e.kind == ShowEvent::k_countdown) counts.emplace_back(e.a, harness.showTime());
    });
    // The computers never buzz and the human does not: the answers go round from seat 0.
    ASSERT_TRUE(harness.runUntil(
        [&] { return harness.model().m_showPhase == GameScreen::k_answeringInTurn && show.isHelpShown(); }, 180000));
    ASSERT_EQ(harness.model().m_stageManager.m_currentPlayer, 0);
    ASSERT_EQ(counts.size(), 1u);
    const std::int64_t started = counts[0].second;
    ASSERT_TRUE(harness.runUntil([&] { return harness.showTime() - started >= 612; }, 2000));
    ASSERT_EQ(show.countdownValue(), 9);
    show.onPointerUp(0, 8, show.helpPanel()->getRect().center());
    harness.settle();
    EXPECT_FALSE(show.isHelpShown());
    EXPECT_EQ(show.countdownValue(), 9) << "the click ended the running second";
    ASSERT_TRUE(harness.runUntil([&] { return show.countdownValue() == 0; }, 10000));
    harness.setWatcher(nullptr);
    ASSERT_EQ(counts.size(), 10u);
    for (std::int64_t i = 0; i < 10; ++i) {
        const auto& [count, at] = counts[static_cast<std::size_t>(i)];
        SCOPED_TRACE(count);
        EXPECT_EQ(count, 9 - i);
        EXPECT_GE(at - started, 1000 * i);
        EXPECT_LT(at - started, 1000 * i + FApplicationModule::k_periodMs);
    }
}

// The announcement of a right answer's spins is made of the folder's texts: the player text, the
// seat, the earns text, the count and the spins text.
TEST_F(ShowTest, TheSpinAnnouncementIsMadeOfTheFoldersTexts) {
    *m_harness.show().layoutText(gs::k_announcePlayerText) = FString(u"Contestant #");
    *m_harness.show().layoutText(gs::k_announceEarnsText) = FString(u" wins ");
    *m_harness.show().layoutText(gs::k_announceThreeSpinsText) = FString(u"turns");
    *m_harness.show().layoutText(gs::k_announceOneSpinText) = FString(u"turn");
    ASSERT_TRUE(m_harness.runUntil([&] { return count(ShowEvent::k_announce) > 0; }, 120000));
    m_harness.settle();
    const ShowEvent first = m_harness.eventsOf(ShowEvent::k_announce).back();
    auto* caption = dynamic_cast<FTextWidget*>(show().keyedObject(gs::k_hostCaption));
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(caption->getText());
    EXPECT_EQ(caption->getText()->toUtf8(), "Contestant #" + std::to_string(first.a + 1) + " wins " +
                                                std::to_string(first.b) + (first.b == 3 ? " turns" : " turn"));
}

// An answer window in turn takes the help bubble away, whatever came before it; the spin button
// makes the screen its own focus before it hands the spin.
TEST_F(ShowTest, AnAnswerWindowHidesTheHelpAndTheSpinButtonTakesTheFocus) {
    ASSERT_TRUE(runToBuzzerWindow());
    show().showHelp(makeSharedPtr<FString>(u"help"), false, {10, 10});
    m_harness.settle();
    ASSERT_TRUE(show().isHelpShown());
    model().m_showPhase = GameScreen::k_nextInTurn;
    stage().setCurrentPlayer(1);
    show().openTurnAnswer();
    m_harness.settle();
    EXPECT_FALSE(show().isHelpShown());

    show().setFocus(show().keyedObject(gs::k_spinButton));
    show().onSpinClicked(nullptr);
    EXPECT_EQ(show().focus(), &show());
}
