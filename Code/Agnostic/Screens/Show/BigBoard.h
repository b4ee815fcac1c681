// BigBoard: the widget on which the big-board rounds are played: 18 squares in a ring, each with
// its picture, frame and highlight. During a spin the highlight jumps at random and every second
// jump all pictures change to another of the spin's three boards; the current contestant stops
// it (a human by key or click, or the board's own timer), and the square under the highlight is
// applied: cash, spins, moves, choices, grumkins. The widget is built by the widget factory when
// the game screen's folder loads; the game screen then connects it (setHost).
//
// Threads: every step of the board runs on the application thread: set-up, turns, stops and
// landings, and the jump, the redraw and the blink steps, which the board's timers and fades post
// there when they end, so the square, its type, the current board and the blinks' armed steps
// have one thread. Every scene change goes through the OnOwnerThread setters.
#pragma once

#include "Agnostic/Model/GSContestant.h"
#include "Agnostic/Screens/Show/BoardHost.h"
#include "Agnostic/Screens/Show/ShowTimer.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"
#include "Graph/FImageWidget.h"
#include "Stage/FCustomWidget.h"
#include "Utilities/FSharedPtr.h"

#include <array>
#include <cstdint>
#include <vector>

class BoardSet;
class FButtonWidget;
class FCallDispatcher;
class FRandomService;
class FScriptInstance;
class GMRGameModel;

class BigBoard : public FCustomWidget {
public:
    static constexpr std::int32_t k_squares = 18;
    static constexpr std::int32_t k_types = 46;
    // Behaviour states the board switches a contestant to.
    static constexpr std::int32_t k_landingReaction = 8;
    static constexpr std::int32_t k_lossReaction = 9;
    // Board action codes.
    static constexpr std::int32_t k_stopComplete = -1;
    static constexpr std::int32_t k_chooseNext = 4;
    static constexpr std::int32_t k_choosePrevious = 5;
    static constexpr std::int32_t k_takeCash = 8;
    static constexpr std::int32_t k_removeGrumkin = 9;

    // What the board runs on; the factory's board takes them from the application object.
    struct Services {
        GMRGameModel* gameModel = nullptr;
        FScriptInstance* tunables = nullptr;
        FRandomService* random = nullptr;
        FCallDispatcher* dispatcher = nullptr;
    };

    // The factory's board: services from the application object (none outside the game).
    BigBoard();
    // Reads the ten board tunables from the script (its errors end the run).
    explicit BigBoard(const Services& services);
    ~BigBoard() override;

    // The game screen connects itself.
    void setHost(BoardHost* host) { m_host = host; }

    void createRenderObject() override {}
    void customHook() override {}
    virtual void noOperation() {}
    virtual void startTurn();
    // The game screen's per-frame call; the board's timers and blinks run as its effects.
    virtual void frameUpdate(std::int32_t) {}
    virtual void finishLanding();

    // The board's timers and blinks, for the show's pause and resume.
    std::vector<FEffect2D*> effects() const;

    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;

    void collectWidgets();
    void playIntroFill();
    void stopTimers();
    void revealAtStop();
    void onBoardAction(std::int32_t code);
    void skipTurn();
    void hideBoard();
    void hideBoardAndResetCamera();

    // The spin.
    void jumpHighlight();
    void showHighlightAt(std::int32_t square);
    void switchBoardAndRedraw();
    void redrawContents();
    void paintSquareFrame(std::int32_t square);
    void resetSquareAlphas();
    void armChoiceDefaults(std::int32_t choiceDefault);
    void pressStop();
    // The prize choice's defaults: the game screen's two option buttons.
    void optionAByDefault();
    void optionBByDefault();
    void runDispatcher();

    // The landing.
    void startLanding();
    void resolveLanding();
    void applySquare();
    void applyAddOne();
    void applyGrumkin();
    void moveToTarget();
    void onMoveLineEnd();
    void restoreOrigin();
    void jumpToBestOnOtherSide();
    void offerNeighbourChoice();
    void offerPrizeChoice();
    void chooseNext();
    void choosePrevious();
    void ignoreClick() {}
    // The neighbour-choice panel's buttons: the square before, the square after.
    void onSquareButtonClicked(FButtonWidget* button);
    void playOutcomeLine(std::int32_t type);
    // Whether a landing on `type` is commented by an outcome line (never in a skipped turn).
    bool hasOutcomeLine(std::int32_t type) const;
    void updateApplause();
    // The common finish of a landing that reached its last square.
    void commonFinish();

    // The blinks.
    void blinkLandedDown();
    void blinkLandedUp();
    void blinkNextDown();
    void blinkNextUp();
    void blinkPreviousDown();
    void blinkPreviousUp();
    void stopLandedBlink();
    // A blink's fade ended: its next half, while the blink still waits for that end (a blink
    // stopped meanwhile has no step armed and stays stopped).
    void continueLandedBlink();
    void continueNextBlink();
    void continuePreviousBlink();

    // The last spin.
    void prepareLastSpin();
    void showLastSpinViews();
    void hideLastSpinViews();
    // The other seat still playing (not out) with the highest winnings (the later seat on a tie),
    // among seats 0 to n - 1.
    std::int32_t leadingOpponent() const;

    // Read by the show.
    std::int32_t squareType() const { return m_squareType; }
    std::int32_t square() const { return m_square; }
    std::int32_t lastGain() const { return m_lastGain; }
    void setLastGain(std::int32_t gain) { m_lastGain = gain; }
    const std::vector<std::int32_t>& typeValues() const { return m_typeValues; }
    const std::vector<FImageRef>& typePictures() const { return m_typePictures; }
    bool choosing() const { return m_choosing; }
    // From the turn's set-up until its first stop: a later stop is late and does nothing.
    bool awaitingStop() const { return m_awaitingStop; }
    std::int32_t nextOption() const { return m_nextSquare; }
    std::int32_t previousOption() const { return m_previousSquare; }
    std::int32_t choiceDefault() const { return m_choiceDefault; }
    FDelayEffect2D& stopTimer() { return *m_stopTimer; }
    FDelayEffect2D& highlightTimer() { return *m_highlightTimer; }
    FDelayEffect2D& choiceTimer() { return *m_choiceTimer; }
    FDelayEffect2D& prizeTimer() { return *m_prizeTimer; }
    std::int32_t stopTime() const { return m_stopTime; }
    GSContestant* contestant() const { return m_contestant.get(); }

private:
    using Action = FDelegate<void(std::int32_t)>;
    using Listener = FEffect2D::Listener;

    void readTunables(FScriptInstance& script);
    void buildEffectsAndDelegates();
    // Hands a state change to the game model's action relay.
    void relay(void (BigBoard::*member)(std::int32_t), std::int32_t argument);
    void relayedShowHighlightAt(std::int32_t square) { showHighlightAt(square); }
    void relayedSwitchBoard(std::int32_t) { switchBoardAndRedraw(); }
    void relayedAction(std::int32_t code) { onBoardAction(code); }
    void relayedArmDefaults(std::int32_t choiceDefault) { armChoiceDefaults(choiceDefault); }
    Listener posted(void (BigBoard::*member)());
    Listener direct(void (BigBoard::*member)());
    void setEndCallback(FEffect2D& effect, Listener& current, const Listener& callback);
    // The intro fill's beat: the next square, while the fill runs (a long frame posts several
    // steps at once, and those after the fill's end start nothing over).
    void continueIntroFill();
    // One half of a blink: picture and highlight fade to `alpha` over 200 ms; `then` follows.
    void blinkStep(FFadeEffect2D& picture, FFadeEffect2D& highlight, Listener& current, std::int32_t alpha,
                   const Listener& then);
    // The line-end callback: a posted call of the member (or a direct one).
    void onLineEnd(void (BigBoard::*member)(), bool posted = true);
    void playLine(std::int32_t list, bool announcement);
    void recordScore();
    bool skipped() const;
    std::int32_t typeOnBoard(std::int32_t square) const;
    FImageRef typePicture(std::int32_t type) const;
    FImageWidget* content(std::int32_t square) const;
    FImageWidget* frame(std::int32_t square) const;
    FImageWidget* highlight(std::int32_t square) const;
    FSceneObject2D* keyed(std::int32_t index) const;
    void showPicture(FImageWidget* widget, std::int32_t pictureId);
    bool lastSpinOfShow() const;
    void applyFurtherSquare(bool& deferred);
    void targetLandedBlink(std::int32_t square);
    // The four option fades: on the two options' pictures and highlights, or (the pointer over
    // an option) on the layout's four stand-ins (keyed 163 to 166).
    void targetOptionFades(bool onOptions);
    void startOptionBlinks();
    // The two options' frames: a press chooses (while choosing), or nothing and no cursor image.
    void setOptionPressHandlers(bool choosing);
    void onOptionPressed(FSceneObject2D* object, std::int32_t device, std::int32_t code, const FPoint& at);
    // The choice made: the options' blinks and the chosen square's own stop at once, both
    // options opaque.
    void stopOptionBlinks();
    bool overFrame(std::int32_t square, const FPoint& position) const;
    std::int32_t randomRange(std::int32_t low, std::int32_t high);

    FSharedPtr<GSContestant> m_contestant;
    GMRGameModel* m_gameModel = nullptr;
    BoardHost* m_host = nullptr;
    BoardSet* m_boardSet = nullptr;
    FScriptInstance* m_tunables = nullptr;
    FRandomService* m_random = nullptr;
    FCallDispatcher* m_dispatcher = nullptr;
    std::vector<FImageRef> m_typePictures;
    std::vector<FImageWidget*> m_squareContents;
    std::vector<FImageWidget*> m_squareFrames;
    std::vector<FImageWidget*> m_squareHighlights;
    std::vector<std::int32_t> m_typeValues;
    // The blinks: landed picture and highlight, next option, previous option.
    FSharedPtr<FFadeEffect2D> m_landedPictureFade, m_landedHighlightFade;
    FSharedPtr<FFadeEffect2D> m_nextPictureFade, m_nextHighlightFade;
    FSharedPtr<FFadeEffect2D> m_previousPictureFade, m_previousHighlightFade;
    FSharedPtr<ShowTimer> m_stopTimer, m_highlightTimer;
    FSharedPtr<FDelayEffect2D> m_choiceTimer, m_prizeTimer;
    std::int32_t m_square = 0;
    std::int32_t m_squareType = 0;
    std::int32_t m_nextSquare = -1;
    std::int32_t m_previousSquare = -1;
    std::int32_t m_originSquare = -1;
    std::int32_t m_originType = -1;
    std::int32_t m_highlightMoveTime = 0;
    std::int32_t m_timeToShift = 0;
    std::int32_t m_showingTime = 0;
    std::int32_t m_answerTime = 0;
    std::int32_t m_timeToChoose = 0;
    std::int32_t m_timeToPutOff = 0;
    std::int32_t m_skippedTurnTime = 0;
    std::int32_t m_bestValue = 0;
    bool m_outcomePlayed = false;
    std::int32_t m_skippedHighlightMoveTime = 0;
    std::int32_t m_skippedShiftTime = 0;
    std::int32_t m_lastGain = 0;
    std::int32_t m_applauseLevel1 = 0;
    std::int32_t m_applauseLevel2 = 0;
    bool m_choosing = false;
    std::int32_t m_jumpCount = 0;
    bool m_introFilling = false;  // the intro fill's beat runs
    bool m_landingDeferred = false;
    std::int32_t m_choiceDefault = 0;
    std::int32_t m_stopTime = 0;
    bool m_faceOffShown = false;
    bool m_awaitingStop = false;
    // The choice the landing offers now: 0, k_chooseNext (the neighbours) or k_takeCash (the
    // prize). Choice codes of any other choice are late or stray and change nothing, so a
    // landing is paid once.
    std::int32_t m_offeredChoice = 0;
    // The squares a landing has reached; a move back onto one of them pays that square's value.
    std::array<bool, k_squares> m_visited{};
    bool m_revisit = false;
    // The delegates, and the end callback each timer or fade holds now.
    Listener m_pressStop, m_jump, m_nextByDefault, m_takeCashByDefault, m_previousByDefault, m_removeGrumkinByDefault;
    Listener m_finishLanding, m_dispatch, m_introStep, m_redraw;
    Listener m_blinkLandedUp, m_blinkLandedDown, m_blinkNextUp, m_blinkNextDown, m_blinkPreviousUp, m_blinkPreviousDown;
    Listener m_stopTimerCallback, m_highlightTimerCallback, m_choiceTimerCallback, m_prizeTimerCallback;
    Listener m_landedBlinkCallback, m_nextBlinkCallback, m_previousBlinkCallback;
};
