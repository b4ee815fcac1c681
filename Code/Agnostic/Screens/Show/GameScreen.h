// GameScreen (screen 3): the screen on which a whole show is played. It owns no rules of the
// game: the game model holds the contestants, the show phase, the round index and the question
// list, the stage manager holds the turn state, and the show's steps are handlers of this screen
// that the phase dispatcher and the screen's timers call one after the other.
//
// Its handlers are split over sources by job: GameScreen.cpp (construction, keys, clicks,
// frames, pause and resume), GameScreenFlow.cpp (the dispatcher and the question flow's
// helpers), GameScreenActions.cpp (player actions).
//
// Threads: every step of the show runs on the application thread: the timers' and the sound
// director's callbacks post their step there as a job (in firing order), so no game logic runs
// on the drawing thread. Scene changes go through the owner-thread setters.
#pragma once

#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/ShowFloor.h"
#include "Agnostic/Screens/Show/BoardHost.h"
#include "Agnostic/Screens/Show/GameScreenLayout.h"
#include "Agnostic/Screens/Show/ShowStage.h"
#include "Agnostic/Screens/Show/ShowTimer.h"
#include "Agnostic/Screens/Show/StageSceneAdapter.h"
#include "Graph/FButtonSkin.h"
#include "Graph/FDataAsset.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"
#include "Graph/FImageWidget.h"
#include "Graph/FTextWidget.h"
#include "Graph/NineSliceFrame.h"
#include "Graph/SceneProxy.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class BigBoard;
class AGAvatar;
class ParamsTable;

// One event of the show, for the show's log and for whoever watches the show (tests).
struct ShowEvent {
    enum Kind : std::int32_t {
        k_phase,  // a: the new phase
        k_round,  // a: the new round index
        k_line,  // a: the host-line list played from (-1: a single sound), b: the sound's object id
        k_buzz,  // a: seat
        k_answer,  // a: seat, b: answer code
        k_score,  // a: seat, b: earned spins after the answer
        k_pass,  // a: passer, b: target
        k_avatarState,  // a: seat, b: state
        k_step,  // a: step number (GameScreen::Step)
        // The question round.
        k_question,  // a: the question's id, b: the answer button of the right answer
        k_hiddenAnswer,  // a: the answer button a wrong answer was taken from
        k_countdown,  // a: the human's countdown value shown (9 .. 0)
        k_timeUp,  // a: seat, b: the wrong answer it is given
        k_marker,  // a: answer index, b: level (markers already on that answer)
        k_reveal,  // a: the answer button of the right answer
        k_announce,  // a: seat, b: spins announced
        // The big-board rounds.
        k_turn,  // a: seat whose turn starts, b: 12 passed spins to play, 13 spin or pass, 0 no spins
        k_spin,  // a: seat, b: 1 a passed spin, 0 an earned one
        k_stop,  // a: seat, b: the type of the square under the highlight
        k_boardTimeUp,  // a: seat, b: the phase whose time ran out (12 or 13)
        k_skip,  // a: seat whose turn is skipped
        k_grumkin,  // a: seat, b: its grumkins now
        k_out,  // a: seat put out of the board play by its fourth grumkin
        k_lastSpin,  // a: seat spinning the show's last spin, b: the leading opponent
        k_applause,  // a: 0 the applause background, 1 the applause effect; b: the amount
        k_effect,  // a: the object id of a sound of the shared set played as an effect
        k_grumkinClip,  // a: the clip's number (-1: none to show), b: its frame count
    };
    Kind kind;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const ShowEvent&) const = default;
};

class ShowObserver {
public:
    virtual void onShowEvent(const ShowEvent& event) = 0;

protected:
    ~ShowObserver() = default;
};

class GameScreen : public layouts::GameScreenLayout, public StageManagerHost, public ShowFloor, public BoardHost {
public:
    // Show phases.
    enum Phase : std::int32_t {
        k_roundStart = 0,
        k_buzzersOpen = 1,
        k_nobodyBuzzed = 2,
        k_buzzerAtButton = ShowFloor::k_buzzerAtButtonPhase,
        k_buzzerAnswering = 4,
        k_answeringInTurn = 5,
        k_afterReveal = 6,
        k_nextInTurn = 7,
        k_boardTurn = 8,
        k_allAnswered = 9,
        k_nextRound = 11,
        k_passedSpinsToPlay = 12,
        k_spinOrPass = 13,
        k_endOfShow = 14,
        k_buzzed = 16,
    };
    // Player actions.
    static constexpr std::int32_t k_actionSpin = 6;
    static constexpr std::int32_t k_actionPass = 7;
    static constexpr std::uint16_t k_keyEnter = 0xE001;
    static constexpr std::uint16_t k_keySpace = 0x20;
    static constexpr std::int32_t k_hostLineLists = 82;
    // The host-line lists the show plays from (lists 0 to 45 comment the big board's squares). A
    // seat's lists follow its first one: seats 0, 1 and 2 at +0, +1, +2 (k_firstSeatLines), or
    // 4 apart (k_seatListStride).
    enum HostLines : std::int32_t {
        k_welcomeLines = 46,  // the show opens
        k_openingLines = 53,  // the show opening, after the welcome
        k_firstSeatLines = 47,  // 47 to 49: the seat that buzzed, or whose turn it is to answer
        k_answerShownLines = 50,  // just before the right answer is shown
        k_firstBoardIntroLines = 51,  // 51, 52: the big board appears in the first, second board round
        k_firstQuestionLines = 54,
        k_boardStartLines = 55,
        k_nextQuestionLines = 56,
        k_nobodyBuzzedLines = 57,
        k_nobodyRightLines = 58,
        k_passedSpinsLines = 59,
        k_oneSpinEarnedLines = 60,  // 60, 64, 69 by seat (three spins: 61, 65, 68)
        k_boardPlayerLines = 62,  // 62, 66, 70 by seat: named to play the board
        k_firstWinnerLines = 63,  // 63, 67, 71 by seat: a human winner at the end of the show
        k_turnLines = 72,  // whose turn it is to answer (one-player show)
        k_answerChosenLines = 73,
        k_spinOrPassLines = 74,
        k_secondRoundStartLines = 75,
        k_afterBuzzLines = 76,
        k_firstGrumkinLines = 77,  // 77, 78, 79: one, two, three grumkins; 80: out
        k_hurryUpLines = 81,
    };
    static constexpr std::int32_t k_seatListStride = 4;
    static constexpr std::int32_t k_nextInTurnDelayMs = 300;
    // The steps of the rounds, the opening and the end that the dispatcher and the question flow
    // hand over to (ShowEvent::k_step).
    enum Step : std::int32_t {
        k_stepStartNextRound,
        k_stepContinueBoardRound,
        k_stepAskNextInTurn,
        k_stepRevealAnswer,
        k_stepCheckResults,
        k_stepOpenBuzzers,
        k_stepOpenBuzzerAnswer,
        k_stepAnswerTimeUp,
        k_stepAnnounceTurnOrder,
        k_stepEndShow,
        k_stepBuzz,
        k_stepTakeSpin,
        k_stepBuzzHelpDone,
        k_stepOpening,
        k_stepSkip,
        k_stepStop,
        k_stepBoardAction,
    };

    GameScreen();
    ~GameScreen() override;

    // --- Screen operations ---
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onKey(std::uint16_t key) override;
    void onPause() override { onWindowPause(); }
    void onResume() override { onWindowResume(); }
    using FScreen::update;
    void update(std::int32_t elapsedMs) override;
    void onActivate() override;
    void onOptionsDoneClicked(FButtonWidget* button) override;

    // --- Buttons ---
    void onSkipClicked(FButtonWidget* button) override;
    void onStopClicked(FButtonWidget* button) override;
    void onAnswer0Clicked(FButtonWidget*) override { takeAnswerClick(0); }
    void onAnswer1Clicked(FButtonWidget*) override { takeAnswerClick(1); }
    void onAnswer2Clicked(FButtonWidget*) override { takeAnswerClick(2); }
    void onAnswer3Clicked(FButtonWidget*) override { takeAnswerClick(3); }
    void openPauseMenu(FButtonWidget* button) override;
    void closePauseMenu(FButtonWidget* button) override;
    void askQuitShow(FButtonWidget* button) override;
    void onOptionsClicked(FButtonWidget* button) override;
    void onPassClicked(FButtonWidget* button) override;
    void onSpinClicked(FButtonWidget* button) override;

    // --- Pause and resume: nested by the game model's pause depth ---
    void pauseShow();
    void resumeShow();
    // The window's pause: only from depth 0; its resume: only above 0 and with no pause menu.
    void onWindowPause();
    void onWindowResume();

    // --- The show flow ---
    void dispatchPhase() override;
    void onPlayerAction(std::int32_t action) override;
    void nextAnswerer();
    void startRoundPlay();
    void resumeSavedShow();
    void displayInstruction();
    void playQuestionIntro();
    void removeOneAnswer();
    void hideAnswerButton(std::int32_t index);
    void fillAnswers();
    void styleAnswerButtons();
    // Answer button `index` takes the layout's active look (a human is to answer) or its
    // inactive look; `giveShownAnswersLook` gives every shown answer button the same.
    void giveAnswerLook(std::int32_t index, bool active);
    void giveShownAnswersLook(bool active);
    // The look answer button `index` shows now (none without one).
    FButtonSkinRef answerLook(std::int32_t index) const;
    void announceBoardPlayer();
    void prepareSeat(std::int32_t seat);
    void releaseSeat(std::int32_t seat);
    void bindAnswerButtons();
    void findFirstHumanSeat();
    void showCaptionPanel(bool shown);
    void recordAnswer() override;
    // The seat-1 guest's pose of the show number, when it has one.
    void playGuestPose(bool blend) override;

    // --- ShowFloor: what the contestants' behaviour machines reach ---
    // The answering contestant's m_answerChosen.
    void setAnswerChosen(std::int32_t answer) override;
    bool isAnswerVisible(std::int32_t answer) const override { return isAnswerButtonShown(answer); }
    void onBoardAction(std::int32_t code) override;
    bool isPoseShown(Pose pose) const override;
    void setPoseShown(Pose pose) override;
    bool isBuzzOpen() const override { return m_buzzOpen; }
    void setAnswersPending() override { m_answersPending = true; }
    std::int32_t firstBuzzer() const override { return m_stageManager.m_firstBuzzer; }
    std::int32_t currentPlayer() const override { return m_stageManager.m_currentPlayer; }
    std::vector<std::int32_t> rightList() const override { return m_stageManager.m_rightList; }
    std::vector<std::int32_t> boardQueue() const override { return m_stageManager.m_boardQueue; }
    bool skipFlag() const override { return m_stageManager.m_skipFlag; }

    // --- StageManagerHost ---
    ShowPodiums& podiums() override { return m_stage->podiums(); }
    void hideSkipButton() override;
    void hideSpinOrPassPanel() override;
    std::vector<FAssetRef> grumkinClips() override;
    std::vector<FSharedPtr<FSoundAsset>> grumkinClipSounds() override;

    // --- Reads ---
    // The question pool's data object.
    FSharedPtr<FDataAsset> questionPool() const;
    // Reads the question pool into the model's question list (once a run: the first activation).
    void loadQuestions();
    GMRGameModel& model() { return m_gameModel; }
    ShowStage& stage() { return *m_stage; }
    ShowTimer& showTimer() { return *m_showTimer; }
    // The effects this screen put into the application's pause list (pauseWithShow).
    const std::vector<FGraphSceneObjectBase*>& pausableEffects() const { return m_pausable; }
    const std::vector<FSharedPtr<FSoundAsset>>& hostLines(std::int32_t list) const {
        return m_hostLines.at(static_cast<std::size_t>(list));
    }
    std::int32_t seatCount() const { return m_seatCount; }
    std::int32_t readySeats() const { return m_readySeats; }
    std::int32_t firstHumanSeat() const { return m_firstHumanSeat; }
    bool isAnswerButtonShown(std::int32_t index) const;
    bool isAnswerButtonEnabled(std::int32_t index) const;
    bool isKeyedShown(std::int32_t key) const;
    bool isHelpShown() const;
    // Whether a host line's end will run a step.
    bool isLineEndArmed() const { return m_soundDirector.isEndPending(SoundDirector::k_lines); }
    void setObserver(ShowObserver* observer) { m_observer = observer; }

    // Writes the phase (and tells the observer).
    void setPhase(std::int32_t phase);
    void setRound(std::int32_t round);

    // Tunables (ms).
    std::int32_t m_qrTimeForBuzzer = 0;
    std::int32_t m_qrTimeForAIPlayersToAnswer = 0;
    std::int32_t m_qrTimeForHumanPlayerToAnswer = 0;
    std::int32_t m_qrTimeForReveal = 0;
    std::int32_t m_qrTimeToShowMessage = 0;
    std::int32_t m_qrTimeForShowHelp = 0;
    std::int32_t m_timeForSpinOrpass = 0;

    // State words and flags.
    std::int32_t m_seatCount = GMRShowState::k_seats;
    std::int32_t m_readySeats = 0;
    std::int32_t m_firstHumanSeat = -1;
    GMRGameModel::Contestants m_instructionQueue;
    bool m_introRunning = true;
    bool m_crossfadePending = false;
    bool m_pauseMenuOpen = false;
    bool m_pauseDialogOpen = false;
    bool m_boardStopArmed = false;
    bool m_questionHelp = true;
    bool m_buzzHelpShown = false;  // the buzz help came once on this screen (a replay keeps it)
    bool m_boardHelp = true;
    bool m_buzzOpen = false;
    bool m_answersPending = false;
    bool m_answerGiven = false;
    bool m_countdownShown = false;
    bool m_reactionPoseShown = false;
    bool m_decisionPoseShown = false;
    bool m_bigWinPoseShown = false;

protected:
    using Handler = FSharedPtr<FDelegate<void()>>;

    // The steps that carry the show between its rounds, through its opening and to its end;
    // the opening and the end report their step to the observer as they begin (laterStep).
    virtual void startNextRound();
    virtual void continueBoardRound();
    virtual void endShow();
    virtual void takeSpin();
    void laterStep(Step step);
    void trace(ShowEvent::Kind kind, std::int32_t a = 0, std::int32_t b = 0);

    // Arms the show timer: its one end callback becomes `handler` (whatever was armed is
    // dropped), then it starts with the delay.
    void armShowTimer(const Handler& handler, std::int32_t ms);
    // Only the callback, without starting the timer.
    void setShowTimerCallback(const Handler& handler);
    void stopShowTimer();
    // The next host line's end runs `handler` (posted); an empty handle clears the hook.
    void armLineEnd(const Handler& handler);
    void playRandomLine(std::int32_t list, bool notify);
    void playSound(std::int32_t objectId, bool notify, bool line);
    void switchState(std::int32_t seat, std::int32_t state);
    void switchEverySeat(std::int32_t state, bool skipOut);
    // The contestant who answers now: the first buzzer in phase `buzzerPhase`, else the current
    // player.
    GSContestant* answerer(std::int32_t buzzerPhase);
    // The answer the contestant who answers now has chosen (m_answerChosen); -1 none.
    std::int32_t answerChosen();
    bool isHuman(std::int32_t seat) const;
    void setAnswerButtonsEnabled(bool enabled);
    void setKeyedShown(std::int32_t key, bool shown);
    FSharedPtr<FSoundAsset> soundOf(std::int32_t objectId) const;
    // The effect stands still while the show is paused (the screen's list and the application's).
    void pauseWithShow(FGraphSceneObjectBase* effect);
    // A posted handler of a member of this screen.
    Handler posted(void (GameScreen::*member)());
    // Where an effect started by a step counts its time from: the frame clock's time at which
    // the effect whose end ran the step ran out (FEffect2D::endedAt), so that a chain of steps
    // keeps its times whatever the frames; none for a step nothing timed started. The effect's
    // start and its mark go as one call (FEffect2D::startFromOnOwnerThread).
    using CountFrom = std::optional<std::int32_t>;
    SoundDirector& director() { return m_soundDirector; }
    std::int32_t gameMode() const { return m_gameModel.gameMode(); }

    // Links.
    GMRGameModel& m_gameModel;
    StageManager& m_stageManager;
    QuestionList& m_questionList;
    BuzzRelay& m_buzzRelay;
    SoundDirector& m_soundDirector;  // the quiet director where no audio exists

    std::array<std::vector<FSharedPtr<FSoundAsset>>, k_hostLineLists> m_hostLines;
    std::unique_ptr<QuietStage> m_quietStage;
    // --- The stage: the folder's 3D stage widget behind the show's stage interface ---
    static constexpr float k_onlineScale = 0.78125f;  // the online show's screen and 3D view
    std::unique_ptr<StageSceneAdapter> m_sceneStage;
    ShowStage* m_stage = nullptr;
    FSharedPtr<ShowTimer> m_showTimer;
    FSharedPtr<FDelayEffect2D> m_secondTimer;
    Handler m_showTimerArmed;  // the callback the show timer holds
    Handler m_secondTimerArmed;  // the callback the second timer holds
    FSceneObject2DRef m_overlay;  // the dimming overlay, an FImageWidget
    std::vector<FGraphSceneObjectBase*> m_pausable;
    std::array<FPoint, 4> m_answerCentres{};
    ShowObserver* m_observer = nullptr;

    // The posted handlers of the spine.
    Handler m_dispatch;
    Handler m_instruction;
    Handler m_askNextInTurnHandler;
    Handler m_announceBoardPlayerHandler;
    Handler m_announceTurnOrderHandler;
    Handler m_revealHandler;
    Handler m_checkResultsHandler;
    Handler m_openBuzzersHandler;
    Handler m_openBuzzerAnswerHandler;
    Handler m_answerTimeUpHandler;
    Handler m_buzzHelpDoneHandler;

    // ---- The question round and its animations (GameScreenQuestions.cpp) ----
public:
    // A click on answer button `index`: taken only in a human's answer window (the countdown
    // runs) with the pause menu closed.
    void takeAnswerClick(std::int32_t index);
    // Hands the answer chosen (deliverAnswer) or drawn at a time-up (deliverAnswerCode) to
    // onPlayerAction for the contestant whose turn it is, in the local modes; a code outside 0
    // to 3 delivers nothing.
    void deliverAnswer();
    void deliverAnswerCode(std::int32_t answer);
    void showQuestion();
    void onQuestionClipEnded();
    void typeQuestionText();
    void openTurnAnswer();
    void enableAnswerButtons(bool enable);
    void startAnswerCountdown();
    void onCountdownTick();
    void hideAnswerCountdown();
    void clearRevealEffects();
    void hideAnswerMarkers();
    std::int32_t countdownValue() const { return m_countdownValue; }
    // How many characters of the question text show, and the typing step (ms a character).
    std::int32_t visibleChars() const { return m_visibleChars; }
    std::int32_t msPerChar() const { return m_msPerChar; }
    bool isTyping() const { return m_typingTimer && m_typingTimer->isRunning(); }
    bool isMarkerShown(std::int32_t answer, std::int32_t level) const;
    // The round's pictures of the folder (GameScreenAnswerLooks.cpp): an answer button's chosen
    // look, the computer's arm of a seat and its angle, the reveal's bursts and their angles.
    bool isChosenLookShown(std::int32_t answer) const;
    // A look of the folder by id (the answer buttons' four).
    FButtonSkinRef lookOf(std::int32_t objectId) const;
    bool isPointerShown(std::int32_t seat) const;
    float armAngle() const;
    bool areRevealBurstsShown() const;
    float burstAngle(std::int32_t burst) const;
    // A movie of the folder shown through a proxy of its own; empty without the object.
    SceneProxyRef movieOf(std::int32_t objectId) const;
    // The arm's proxies, one a seat and answer (4 * seat + answer).
    const SceneProxyRef& armClip(std::int32_t seat, std::int32_t answer) const {
        return m_armClips.at(static_cast<std::size_t>(4 * seat + answer));
    }
    const SceneProxyRef& sparkleClip() const { return m_sparkleClip; }
    // Seat `seat`'s arm points at the marker of (answer, level): shown, turned and played.
    void animateComputerPointer(std::int32_t seat, std::int32_t answer, std::int32_t level);
    // The dimming overlay: the folder's dimming picture over the whole screen.
    FImageWidget* dimmingOverlay() const { return dynamic_cast<FImageWidget*>(m_overlay.get()); }
    // The five frames: 0 behind the host caption, 1 the copy the question panel's swoop moves,
    // 2 to 4 the backgrounds of the pause, spin-or-pass and neighbour-choice panels.
    enum FrameIndex : std::size_t {
        k_captionFrame,
        k_panelIntroFrame,
        k_pauseFrame,
        k_spinOrPassFrame,
        k_choiceFrame,
        k_prizeFrame,
        k_frameCount
    };
    NineSliceFrame* frame(std::size_t index) const { return m_frames.at(index).get(); }
    bool isRevealShown() const;
    // The round title card: its picture (an image id of the folder), then the slide in, the
    // settle, the hold, the slide out and the hide.
    void setRoundTitleImage(std::int32_t imageId);
    // The dimming overlay under the card, the Pause button in front of it (the overlay takes
    // the clicks it covers, and the show can be paused while the card is up).
    void dimForRoundTitle();
    void slideInRoundTitle();
    void hideRoundTitle();
    bool isRoundTitleShown() const;
    std::int32_t lastHumanAnswer() const { return m_lastHumanAnswer; }
    // A local key or click buzzes: the buzzers are open and the question is on the screen (not
    // while its panel still swoops in).
    bool localBuzzOpen() const { return m_gameModel.m_showPhase == k_buzzersOpen && m_questionShown; }
    FRect keyedRect(std::int32_t key) const { return m_gameLayout.keyed[static_cast<std::size_t>(key)]->getRect(); }

protected:
    virtual void openBuzzers();
    virtual void onBuzz(std::int32_t seat);
    virtual void onBuzzHelpDone();
    virtual void openBuzzerAnswer();
    virtual void askNextInTurn();
    virtual void onAnswerTimeUp();
    virtual void announceTurnOrder();
    virtual void revealAnswer();
    virtual void checkQRResults();
    void buildQuestionWidgets();
    // The question panel's copy moves to its corner `corner` (0 to 2), from `from`; then `then`
    // runs.
    void swoopToCorner(std::int32_t corner, const Handler& then, CountFrom from = {});
    void questionPanelIntroStep2();
    void questionPanelIntroStep3();
    void onQuestionPanelShown();
    // The marker's first leg, from `from` (the computer's pointer delay's end).
    void flyAnswerMarker(CountFrom from = {});
    void continueMarkerFlight();
    void onMarkerLanded();
    void onComputerPointerShown();
    void restoreChosenAnswer();
    void buildAnswerLooks();
    void buildFrames();
    // The chosen button (lastHumanAnswer) shows the human's or the computer's chosen look for
    // two seconds (counted from `from`).
    void markChosenAnswer(bool human, CountFrom from = {});
    FImageWidget* keyedImage(std::int32_t key) const;
    FSceneGroup2D* keyedGroup(std::int32_t key) const;
    // An answer button takes a look.
    void giveButtonLook(std::int32_t index, const FButtonSkinRef& look);
    void hideComputerPointers();
    void startRevealBursts(const FPoint& centre);
    void stopRevealBursts();
    void settleRoundTitle();
    void slideOutRoundTitle();
    // The host reads the question: its end runs the line-end hook; a buzz cuts it.
    void playReading(const FSharedPtr<FSoundAsset>& clip);
    FTextWidget* captionText() const;
    // The countdown's number (a text of the layout), and the value written into it.
    FTextWidget* countdownText() const;
    void showCountdownValue();
    // The effect's one end step becomes `handler` (the one it had is dropped).
    static void setEndStep(FEffect2D& effect, Handler& armed, const Handler& handler);

    std::int32_t m_countdownValue = -1;
    std::int32_t m_lastHumanAnswer = -1;
    std::int32_t m_visibleChars = 0;
    std::int32_t m_msPerChar = 0;
    std::int32_t m_markerIndex = -1;  // the flying marker: 4 * level + answer
    bool m_questionShown = false;  // the question of the open buzzers is on the screen
    // The looks (GameScreenAnswerLooks.cpp): the frames, the arm's movies and the effect that
    // plays one, the bursts' turns, the sparkle's movie and its effect; the places the folder
    // gives: the markers' own rectangles, the seats' pivots in the arm holder, the title card's
    // start, first stop, second stop and exit, the sparkle's place by the reveal's panel.
    std::array<FSharedPtr<NineSliceFrame>, k_frameCount> m_frames;
    std::array<SceneProxyRef, 12> m_armClips;
    FSharedPtr<FFrameSequenceEffect2D> m_armFrames;
    Handler m_armArmed;
    std::array<FSharedPtr<FRotationEffect2D>, 2> m_burstSpins;
    SceneProxyRef m_sparkleClip;
    FSharedPtr<FFrameSequenceEffect2D> m_sparkleFrames;
    std::array<FRect, 12> m_markerHomes{};
    std::array<FPoint, 3> m_armPivots{};
    std::array<FRect, 4> m_titlePlaces{};
    FPoint m_sparkleOffset{};  // from the reveal panel's centre to the sparkle's
    std::array<FPoint, 3> m_panelCorners{};  // the question panel's swoop, from the folder
    FRect m_panelHome{};
    FSharedPtr<FDelayEffect2D> m_typingTimer;
    FSharedPtr<FDelayEffect2D> m_pointerDelay;
    FSharedPtr<FDelayEffect2D> m_chosenLookTimer;
    FSharedPtr<FMoveEffect2D> m_panelMove;
    FSharedPtr<FRectTweenEffect2D> m_markerFlight;
    FSharedPtr<FRectTweenEffect2D> m_titleTween;
    FSharedPtr<FDelayEffect2D> m_titleHold;
    FRect m_titleHome{};
    Handler m_typingArmed, m_pointerArmed, m_chosenLookArmed, m_panelArmed, m_markerArmed, m_titleArmed;
    Handler m_typeHandler, m_countdownTickHandler, m_clipEndedHandler, m_deliverHandler;
    // ---- end of the question round ----
    // ===== Big-board turns and landing results (GameScreenBoard.cpp) =====
public:
    // --- BoardHost: what the big board asks of the show ---
    FSceneObject2D* keyedObject(std::int32_t index) override;
    FImageRef picture(std::int32_t id) override;
    bool boardStopArmed() const override { return m_boardStopArmed; }
    void onStopClicked() override { onStopClicked(nullptr); }
    void onBoardOptionAClicked() override { onBoardOptionAClicked(nullptr); }
    void onBoardOptionBClicked() override { onBoardOptionBClicked(nullptr); }
    void onBoardOptionAClicked(FButtonWidget* button) override;
    void onBoardOptionBClicked(FButtonWidget* button) override;
    void setShowPhase(std::int32_t phase) override { setPhase(phase); }
    bool introRunning() const override { return m_introRunning; }
    void continueIntroAfter(std::int32_t delay) override;
    void playRandomLine(std::int32_t list, bool notifyAtEnd, bool secondFlag) override;
    void setLineEndCallback(const FDelegate<void()>* callback) override;
    void playMusic(std::int32_t soundId) override;
    void playBackground(std::int32_t soundId) override;
    void fadeBackground(std::int32_t volume, std::int32_t milliseconds) override;
    void restoreBackground() override;
    void playLandingCrowd() override;
    void playGrumkinClip() override;
    void showGrumkinOnPodium() override;
    void onGrumkinClipEnd() override;
    void restoreStageView() override;
    void buildFaceOffAvatars(std::int32_t spinningSeat, std::int32_t opponentSeat) override;
    void deleteFaceOffAvatars() override;
    void playStageCamera(std::int32_t camera) override;
    void addGrumkinLights(std::int32_t count, std::int32_t seat) override;
    std::int32_t spinsInPlay() const override { return m_stageManager.spinsInPlay(); }
    std::int32_t activePlayerCount() const override {
        return static_cast<std::int32_t>(m_stageManager.m_activePlayers.size());
    }
    void choosePassTarget() override { m_stageManager.choosePassTarget(); }
    void removeGrumkin() override { m_stageManager.removeGrumkin(); }
    void showPassedSpins(std::int32_t seat, std::int32_t count) override {
        m_stageManager.showPassedSpins(seat, count);
    }
    void showEarnedSpins(std::int32_t seat, std::int32_t count) override {
        m_stageManager.showEarnedSpins(seat, count);
    }
    void showBoardSpins() override { m_stageManager.showBoardSpins(); }
    void showWinnings() override { m_stageManager.showWinnings(); }
    bool putSeatOut(std::int32_t seat) override;
    void switchBehaviour(std::int32_t seat, std::int32_t state) override { switchState(seat, state); }

    // --- ShowFloor: the big board's reads ---
    std::int32_t squareType() const override;
    std::int32_t lastGain() const override;
    std::vector<std::int32_t> typeValues() const override;
    std::vector<std::vector<std::int32_t>> boardSetTypes() const override;

    // The game screen's big board (keyed 181); null when the folder's object is not one.
    BigBoard* board() const { return m_board; }
    // Whether a board timer, a grumkin clip (a landing's or the opening's) or the second timer will
    // still move the show on.
    bool boardPending() const;
    bool isBoardRound() const { return m_gameModel.m_roundIndex == 1 || m_gameModel.m_roundIndex == 3; }

    // Board-round words.
    bool m_roundSkipped = false;
    std::int32_t m_firstBoardPlayer = 3;
    std::int32_t m_lastChatterVariant = 1;
    std::int32_t m_currentCamera = -1;

    // The options panel over the pause menu: moved beside the stage view while the show runs,
    // and back to its own places when the show is left.
    void arrangeOptionsForShow();
    void restoreOptionsLayout();

    // Whether the pass button shows its only-player-left caption.
    bool m_onlyPlayerLeft = false;

    // The face-off views' figures of the last spin (view A: the spinner, B: the leading
    // opponent); null when none is built.
    AGAvatar* faceOffAvatar(std::size_t view) const { return m_faceOffAvatars.at(view); }
    // The stage view's place (keyed 65) as the activation recorded it.
    const FRect& stagePlace() const { return m_stagePlace; }

protected:
    // Construction: the board's handlers, the grumkin clip's effect, the board's host and pause.
    void connectBoard();
    void showBoardCounters();
    void announceBoardOrder();
    void startBoardTurn();
    void awaitComputerChoice();
    void nextBoardPlayer();
    void startSpin();
    void startSpinChatter();
    void playSpinChatter1() { playSpinChatter(1); }
    void playSpinChatter2() { playSpinChatter(2); }
    void playSpinChatter3() { playSpinChatter(3); }
    void playSpinChatter(std::int32_t variant);
    void playStopShout();
    // The spin-or-pass time ran out: the dispatcher hands the spin (only while the choice is
    // still open).
    void onSpinOrPassTimeUp();
    // The current player becomes the front of the play queue (nobody when it is empty).
    void setCurrentFromQueue();
    // Seats out of the board play (four grumkins), the empty third seat of a two-player show too.
    std::int32_t seatsOut() const;
    bool lastSpinOfShow() const;
    // The host caption: shown or hidden; with parts, its text first: layout texts by id and
    // numbers (a part with no text id).
    struct CaptionPart {
        std::int32_t textId = -1;
        std::int32_t number = 0;
    };
    void setCaption(bool shown, std::initializer_list<CaptionPart> parts = {});
    void placeOptions(const FPoint& panelCorner, SavedCorner doneCorner, SavedRect doneRect, SavedRect frameRect,
                      SavedCorner textCorner, SavedRect textRect, bool credits);
    // A sound or music object of the folder by id.
    FAudioNodeRef audioOf(std::int32_t objectId) const;
    // A sound of the shared set (folder 6) by id, and the same played as an effect.
    FSharedPtr<FSoundAsset> sharedSound(std::int32_t objectId) const;
    void playSharedEffect(std::int32_t objectId);
    // Records the stage view's place (keyed 65) at the activation; puts the stage view there.
    void recordStagePlace();
    // Online: the lobby's seat of the local player; -1 without a lobby.
    std::int32_t localLobbySeat() const;
    // The first show's help bubble with a text of the folder (or of the options layer), at the
    // help place the activation recorded.
    void showHelpText(const FSharedPtr<FString>& text);
    void placeStageView();
    const layouts::ObjectHandle* objectById(std::int32_t objectId) const;

    BigBoard* m_board = nullptr;
    FSharedPtr<FFrameSequenceEffect2D> m_grumkinFrames;
    FSharedPtr<SceneProxy> m_grumkinClip;
    Handler m_grumkinClipEndHandler;
    Handler m_grumkinPodiumHandler;
    Handler m_startNextRoundHandler;
    Handler m_showBoardCountersHandler;
    Handler m_nextBoardPlayerHandler;
    Handler m_awaitComputerChoiceHandler;
    Handler m_startSpinChatterHandler;
    Handler m_spinOrPassTimeUpHandler;
    std::array<Handler, 3> m_chatterHandlers;
    std::array<AGAvatar*, 2> m_faceOffAvatars{};
    FRect m_stagePlace{};
    bool m_stagePlaceRecorded = false;
    FPoint m_helpPoint{240, 170};  // the help place's corner (keyed 25), recorded at activation
    // ===== end of the board family =====
    // ---- The opening and the end of the show (GameScreenEnds.cpp) ----
public:
    // The opening's and the end's steps as the trace names them (ShowEvent::k_step).
    enum EndsStep : std::int32_t {
        k_stepOpeningGrumkin = 100,
        k_stepOpeningBoard,
        k_stepHoldOpeningBoard,
        k_stepOpeningCamera,
        k_stepIntroduceGuest,
        k_stepFinishOpening,
        k_stepPresentResults,
        k_stepResultButtons,
        k_stepReplay,
        k_stepLeaveShow,
        k_stepResetShow,
    };
    static constexpr std::int32_t k_openingCamera = 9;  // the zoom out over the studio at the activation
    static constexpr std::int32_t k_openingDelayMs = 1000;  // from the stage camera's arrival
    static constexpr std::int32_t k_openingHoldMs = 2000;
    static constexpr std::int32_t k_guestPoseMs = 3000;
    static constexpr std::int32_t k_returnToMenuMs = 3000;

    // The activation's camera: the view in place, camera 9 flown from its start, the board up;
    // the camera's arrival arms the opening's first step.
    void startStageCamera();
    void onStageCameraArrived();
    // The opening (each step does its work only while the opening runs).
    void playOpeningGrumkin();
    void showOpeningBoard();
    void holdOpeningBoard();
    void playOpeningCamera();
    void introduceGuest();
    void finishOpening();
    // The board's intro fill hands back: holdOpeningBoard after `ms` on the show timer.
    void continueOpeningAfter(std::int32_t ms);
    bool isOpeningRunning() const { return m_introRunning; }

    // The end of the show and the results.
    void presentResults();
    void bindResultButtons();
    void onReplayClicked();
    void onLeaveClicked();
    void returnToMenu();
    // The show is left: its steps stop (stopShowSteps), the profile keeps the show, the show is
    // reset and the application discards the screen.
    void leaveShow();
    // Nothing of the show takes a step any more: every effect and timer of the show stops, its
    // sounds stop, the sound's and the stage camera's end handlers are cleared and a pause's hold
    // of the sound is let go, at once (the screen may outlive the leave until the next screen is
    // switched in).
    void stopShowSteps();
    void resetShow(std::int32_t showNumber, bool restart);
    void onQuitConfirmed();
    void onQuitCancelled();
    // The pause panel shown again, in front (the pop-up layer, when the question is declined).
    void showPausePanel();
    void quitShow();
    void setUpResults();
    void resetResults();
    void stopResultEffects();
    void stopResultAnimations();
    // The result buttons' pointer handlers (press, enter and click act only while the show runs;
    // leave always).
    void onResultPointerDown(FSceneObject2D* object, std::int32_t device, std::int32_t code, const FPoint& at);
    void onResultPointerEnter(FSceneObject2D* object, std::int32_t device, const FPoint& at);
    void onResultPointerLeave(FSceneObject2D* object, std::int32_t device);
    void onResultPointerUp(FSceneObject2D* object, std::int32_t device, std::int32_t code, const FPoint& at);
    // The result buttons' labels: yellow while the pointer is over their button, else white (ARGB).
    static constexpr std::uint32_t k_resultLabelHighlighted = 0xFFFFFF00u;
    static constexpr std::uint32_t k_resultLabelNormal = 0xFFFFFFFFu;
    bool humanWon() const { return m_humanWon; }
    std::int32_t resultWinnings() const { return m_resultWinnings; }
    // The host caption's text as the end of the show wrote it.
    const FString& endCaption() const { return m_endCaption; }
    bool areResultButtonsBound() const { return m_resultButtonsBound; }

protected:
    // The timed steps of the results.
    void showResultAvatar();
    void playSecondResultAnimation();
    void hideSecondResultAnimation();
    void showFirstWinnerPanel();
    void showSecondWinnerPanel();
    void showResultHighlight();
    void showResultWinnings();
    void showResultMoney();
    void afterResultMoney();
    void showFirstLoserPanel();
    void showOtherLoserPanels();
    void afterResultSlides();
    void showResultButtons();
    void showResultLabels();
    void slideResultsImageHome();
    void pulseResultHighlight();
    void showWinnerPanel(std::int32_t picture, std::int32_t text, CountFrom since);
    void showLoserPanel(std::size_t panel, std::int32_t fadeMs, CountFrom since);
    // When the result timer's or the moved object's effect last ran out (its end ran the step).
    std::int32_t resultTimerEnded(std::size_t timer) const;
    std::int32_t resultMoveEnded(std::int32_t key) const;
    // The label of a result button (the replay or the leave button) takes a colour.
    void setResultLabelColour(FSceneObject2D* button, std::uint32_t colour);
    // The two buttons' (or labels') rise from under the screen into their places, fading in;
    // the first one's end runs `end`.
    void slideUpResultChoices(std::int32_t first, std::int32_t second, const Handler& end, CountFrom since);
    // The results image's first (0) and second (1) stop: over the middle, then framing the
    // results view.
    FRect resultsImageStop(std::size_t stop) const;
    // Plays an animation of the asset set once on a results image through frame effect
    // `effect` (0 or 1); its end runs `end`. False when there is nothing to play.
    bool playResultAnimation(std::size_t effect, std::int32_t imageKey, std::int32_t animation, const Handler& end,
                             CountFrom since = {});
    void hideResults();
    // The job the reset posts: the results animations' proxies of the show before are stopped
    // and the three animation assets unloaded.
    void unloadResultProxies();

public:
    // An animation of the game screen's asset set (gamescreenassets ids); empty without it.
    FAssetRef resultAnimation(std::int32_t animation) const;

protected:
    // The opening's and the results' handlers and effects, then the results' set-up (the
    // constructor).
    void prepareEnds();
    // The results' effects below count from `since` when a step started by an effect's end
    // starts them (CountFrom).
    void armResultTimer(std::size_t timer, const Handler& handler, std::int32_t ms, CountFrom since = {});
    // The result buttons' four pointer listeners (null: none).
    void setResultButtonListeners(const FSceneObject2D::PointerButtonListener* down,
                                  const FSceneObject2D::PointerListener* enter,
                                  const FSceneObject2D::PointerLeaveListener* leave,
                                  const FSceneObject2D::PointerButtonListener* up);
    // The current profile when there is one to write into (none, or an empty slot: none).
    GMRPlayerProfile* writableProfile();
    void storeQuestionPosition();
    FSceneObject2D* keyedObject2D(std::int32_t key) const;
    void fadeKeyed(std::int32_t key, std::int32_t to, std::int32_t ms, CountFrom since = {});
    // A moved object of the results: put at `from`, then tweened to `to`; its end runs `end`.
    void moveKeyed(std::int32_t key, const FRect& from, const FRect& to, std::int32_t ms, const Handler& end,
                   CountFrom since = {});
    // The layout rectangle of a moved object of the results, as the set-up recorded it.
    FRect resultHome(std::int32_t key) const;
    FSharedPtr<FString> layoutText(std::int32_t id) const;

    bool m_humanWon = false;
    std::int32_t m_resultWinnings = 0;
    std::int32_t m_featuredSeat = -1;
    std::size_t m_loserPanelCount = 0;  // the loser panels with a contestant to show
    AGAvatar* m_resultAvatar = nullptr;  // the results view's figure, while it is built
    bool m_resultButtonsBound = false;
    FString m_endCaption;
    FSharedPtr<FFrameSequenceEffect2D> m_openingClipEffect;
    FSharedPtr<SceneProxy> m_openingClip;
    std::vector<FSharedPtr<FDelayEffect2D>> m_resultTimers;  // see GameScreenEnds.cpp: ResultTimer
    std::vector<FSharedPtr<FFadeEffect2D>> m_resultFades;  // one a faded object, by slot
    std::vector<FSharedPtr<FRectTweenEffect2D>> m_resultMoves;  // one a moved object, by slot
    std::vector<FSharedPtr<FFrameSequenceEffect2D>> m_resultFrames;  // the two images' animations
    std::vector<FSharedPtr<SceneProxy>> m_resultProxies;
    std::vector<FSharedPtr<SceneProxy>> m_unloadingProxies;  // the reset's, until its job runs
    // The results' proxies as a test sees them (the ones the results play now).
public:
    const std::vector<FSharedPtr<SceneProxy>>& resultProxies() const { return m_resultProxies; }

protected:
    std::vector<FRect> m_resultRects;  // the recorded rectangles of the moved objects, by slot
    Handler m_holdOpeningBoardHandler;
    Handler m_playOpeningCameraHandler;
    Handler m_introduceGuestHandler;
    Handler m_finishOpeningHandler;
    Handler m_showOpeningBoardHandler;
    Handler m_playOpeningGrumkinHandler;
    Handler m_stageCameraArrivedHandler;
    Handler m_returnToMenuHandler;
    std::vector<Handler> m_resultHandlers;
    std::vector<Handler> m_armedEnds;  // the one end handler each timer, frame effect and tween holds
    // ---- end of the opening and the end of the show ----

    // ---- The online relay's handlers and what a pause holds besides the effects (GameScreen.cpp) ----
protected:
    // The relay's slot gets a direct delegate of the handler; the screen remembers what it stored
    // there, and its destructor takes back whatever of it the relay still holds.
    void bindRelay(std::size_t slot, void (GameScreen::*handler)(std::int32_t));
    void releaseRelay();
    // A local buzz goes through the relay's dispatch, which runs it at once in the local modes.
    void relayBuzz(std::int32_t seat);
    // The figure at a seat's podium (a two-player local show hides seat 2's); null without one.
    AGAvatar* seatFigure(std::int32_t seat) const;
    // The views a pause stood still besides the pausable effects, which its resume lets go again.
    std::vector<FGraphSceneObjectBase*> pausedViews() const;
    // A view (keyed) that a step shows while the show is paused (a step posted in the frame of the
    // pause runs in the paused show) stands still with the show until the resume lets it go, and
    // the pause menu stays in front of it. Nothing while the show runs.
    void holdShownView(std::int32_t key);
    void setCursorShown(bool shown);
    // The podiums' big-board displays (the stage's own, or its backgrounds resumed).
    void showBoardDisplays();

    std::array<const BuzzDelegate*, BuzzRelay::k_slots> m_relayBound{};
    std::vector<FGraphSceneObjectBase*> m_pausedViews;
    // ---- end of the online relay and the pause ----

private:
    void applyPause(std::int32_t delta, std::vector<FGraphSceneObjectBase*> effects);
    void pauseOwnParts(std::int32_t delta);
    void buildHostLines();
    void skipIntro();
};
