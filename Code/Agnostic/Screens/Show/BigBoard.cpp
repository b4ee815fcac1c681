/*
 * Plays one contestant's turn on a board of squares: a highlight jumps at random until a stop, the
 * square it rests on changes the contestant's winnings, spins or grumkins, and the host's
 * dispatcher then takes over. startTurn arms the timers, the host reports the stop and the answers
 * to choices through onBoardAction, and applySquare settles the square. Kinds that need a spoken
 * line, a move or an answer set m_landingDeferred and go on from a callback, while the others
 * finish after a showing time. The steps share m_square and m_squareType, which have to change
 * together. When the host's skip flag is set, the same steps call each other directly and leave
 * out the blinks and lines.
 */
#include "BigBoard.h"

#include "Agnostic/Catalogue/BoardObjects.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/ParamsTable.h"
#include "Agnostic/Model/BigBoardGenerator.h"
#include "Agnostic/Model/SquareKinds.h"
#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Graph/FButtonWidget.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Script/FScriptInstance.h"

#include <stdexcept>

namespace {

namespace gs = layouts::gamescreen;
namespace bb = layouts::gamescreen::bigboard;

// One half of a blink: the alpha goes from 255 to 127 in 200, then back to 255 in another 200, so
// a full blink takes 400.
constexpr std::int32_t k_blinkTime = 200;
constexpr std::int32_t k_blinkLow = 127;
constexpr std::int32_t k_linearCurve = 0;
constexpr std::int32_t k_introStep = 200;
constexpr std::int32_t k_introPause = 2000;
constexpr std::int32_t k_grumkinFade = 2000;
constexpr std::int32_t k_boardTurnPhase = 8;
constexpr std::int32_t k_audienceCamera = 0;
// The seat number is added to this: a grumkin for seat 2 plays stage camera 12.
constexpr std::int32_t k_firstGrumkinCamera = 10;
constexpr std::int32_t k_secondBoardRound = 3;
constexpr std::int32_t k_firstBoardRound = 1;
constexpr std::int32_t k_faceOffCamera = 3;
constexpr std::int32_t k_prizeCash = 2000;

}  // namespace

// ---- construction

BigBoard::BigBoard()
    : BigBoard([] {
          // The tunables and the dispatcher are taken just when the host has a game model. Without
          // one they stay as Services leaves them, and a board with no dispatcher makes direct
          // listeners instead of posted ones.
          Services services;
          interactive::InteractiveHost& host = interactive::interactiveHost();
          if (GMRGameModel* model = host.gameModel()) {
              services.gameModel = model;
              if (ParamsTable* params = host.params()) services.tunables = &params->script();
              services.dispatcher = FApplicationModule::instance();
          }
          services.random = getService<FRandomService>(FEngine::k_slotRandom);
          return services;
      }()) {}

// The initializer list has to set m_dispatcher before the body runs, because posted reads it while
// buildEffectsAndDelegates makes the listeners.
BigBoard::BigBoard(const Services& services)
    : m_gameModel(services.gameModel),
      m_tunables(services.tunables),
      m_random(services.random),
      m_dispatcher(services.dispatcher) {
    // This points into the game model, so the model has to outlive the board. It also means that a
    // non-null m_boardSet implies a non-null m_gameModel, which startTurn relies on.
    if (m_gameModel) m_boardSet = &m_gameModel->m_boardSet;
    buildEffectsAndDelegates();
    if (m_tunables) readTunables(*m_tunables);
}

BigBoard::~BigBoard() {
    // The effects hold these listeners too, and each one calls a member of this board. Dropping
    // the handles here would leave the effects' shares alive, so the holder ends the call for
    // everyone who shares it.
    for (Listener* listener :
         {&m_pressStop, &m_jump, &m_nextByDefault, &m_takeCashByDefault, &m_previousByDefault,
          &m_removeGrumkinByDefault, &m_finishLanding, &m_dispatch, &m_introStep, &m_redraw, &m_blinkLandedUp,
          &m_blinkLandedDown, &m_blinkNextUp, &m_blinkNextDown, &m_blinkPreviousUp, &m_blinkPreviousDown})
        if (!listener->isNull()) listener->holder()->destroyObjectForAll();
}

// Read once, from the constructor. The two answer times are left out because startTurn reads one
// of them afresh each turn, depending on who plays.
void BigBoard::readTunables(FScriptInstance& script) {
    m_highlightMoveTime = script.getInt(ParamsTable::k_bbTimeForHighLightMove);
    m_timeToShift = script.getInt(ParamsTable::k_bbTimeToShift);
    m_showingTime = script.getInt(ParamsTable::k_bbTimeForShowing);
    m_timeToChoose = script.getInt(ParamsTable::k_bbTimeToChoose);
    m_timeToPutOff = script.getInt(ParamsTable::k_bbTimeToPutOff);
    m_skippedTurnTime = script.getInt(ParamsTable::k_bbTimeForSkippedTurn);
    m_skippedHighlightMoveTime = script.getInt(ParamsTable::k_bbTimeForSkippedHighLightMove);
    m_skippedShiftTime = script.getInt(ParamsTable::k_bbTimeForSkippedShift);
    m_applauseLevel1 = script.getInt(ParamsTable::k_bbOneCashLevelToApplause);
    m_applauseLevel2 = script.getInt(ParamsTable::k_bbTwoCashLevelToApplause);
}

void BigBoard::buildEffectsAndDelegates() {
    // The fades come in pairs, one for a square's picture and one for its highlight: a pair for
    // the square landed on and one for each of the two neighbours on offer.
    for (FSharedPtr<FFadeEffect2D>* fade : {&m_landedPictureFade, &m_landedHighlightFade, &m_nextPictureFade,
                                            &m_nextHighlightFade, &m_previousPictureFade, &m_previousHighlightFade}) {
        *fade = makeSharedPtr<FFadeEffect2D>();
        addChildOnOwnerThread(FSceneObjectRef(*fade));
    }
    for (FSharedPtr<ShowTimer>* timer : {&m_stopTimer, &m_highlightTimer}) {
        *timer = makeSharedPtr<ShowTimer>();
        addChildOnOwnerThread(FSceneObjectRef(*timer));
    }
    for (FSharedPtr<FDelayEffect2D>* timer : {&m_choiceTimer, &m_prizeTimer}) {
        *timer = makeSharedPtr<FDelayEffect2D>();
        addChildOnOwnerThread(FSceneObjectRef(*timer));
    }
    // These handles are made once and kept, because setEndCallback removes a listener by its
    // handle and the blink steps compare handles to find the next half.
    m_pressStop = posted(&BigBoard::pressStop);
    m_jump = posted(&BigBoard::jumpHighlight);
    m_nextByDefault = posted(&BigBoard::chooseNext);
    m_takeCashByDefault = posted(&BigBoard::optionAByDefault);
    m_removeGrumkinByDefault = posted(&BigBoard::optionBByDefault);
    m_previousByDefault = posted(&BigBoard::choosePrevious);
    m_finishLanding = posted(&BigBoard::finishLanding);
    m_dispatch = posted(&BigBoard::runDispatcher);
    m_introStep = posted(&BigBoard::continueIntroFill);
    m_redraw = posted(&BigBoard::redrawContents);
    // Each blink's two halves: two handles, so that the armed one tells which half comes next.
    m_blinkLandedUp = posted(&BigBoard::continueLandedBlink);
    m_blinkLandedDown = posted(&BigBoard::continueLandedBlink);
    m_blinkNextUp = posted(&BigBoard::continueNextBlink);
    m_blinkNextDown = posted(&BigBoard::continueNextBlink);
    m_blinkPreviousUp = posted(&BigBoard::continuePreviousBlink);
    m_blinkPreviousDown = posted(&BigBoard::continuePreviousBlink);
}

// Makes a listener that posts the member to the dispatcher, so the member runs as a later job and
// not inside the effect's notification. The state may have changed by then, which is why members
// such as jumpHighlight and continueIntroFill test it again. With no dispatcher it falls back to a
// direct call.
BigBoard::Listener BigBoard::posted(void (BigBoard::*member)()) {
    if (!m_dispatcher) return direct(member);
    FDelegate<void()>* call = makePostedDelegate(m_dispatcher, this, member);
    Listener listener = makeSharedDelegate(call);
    freeDelegate(call);
    return listener;
}

BigBoard::Listener BigBoard::direct(void (BigBoard::*member)()) {
    FDelegate<void()>* call = makeMemberDelegate(this, member);
    Listener listener = makeSharedDelegate(call);
    // The shared delegate stands on its own once it is made, so the raw one is given back here and
    // the caller owns nothing but the listener.
    freeDelegate(call);
    return listener;
}

// Keeps at most one of the board's listeners on an effect. `current` has to be the slot that
// belongs to this effect, since it names the listener to remove. An empty callback just clears the
// slot.
void BigBoard::setEndCallback(FEffect2D& effect, Listener& current, const Listener& callback) {
    if (!current.isNull()) effect.removeEndListener(current);
    current = callback;
    if (!callback.isNull()) effect.addEndListener(callback);
}

// Sends a call with its argument through the game model's relay, or runs it at once when there is
// no model. Random values are drawn before the relay and travel as the argument.
void BigBoard::relay(void (BigBoard::*member)(std::int32_t), std::int32_t argument) {
    Action* call = makeMemberDelegate(this, member);
    if (m_gameModel) m_gameModel->buzzRelay().dispatch(call, argument);
    else call->invoke(argument);
    // The delegate is freed as soon as the dispatch returns, so the relay must not hold on to this
    // pointer.
    freeDelegate(call);
}

// Both ends are possible results: callers pass 0 and k_squares - 1 to reach each square. Without a
// random service the low end comes back, so the highlight would stay on square 0.
std::int32_t BigBoard::randomRange(std::int32_t low, std::int32_t high) {
    return m_random ? m_random->range(low, high) : low;
}

// ---- the layout's objects

FSceneObject2D* BigBoard::keyed(std::int32_t index) const { return m_host ? m_host->keyedObject(index) : nullptr; }

// The square accessors throw std::out_of_range for a bad number, for a negative one (the cast
// makes it huge) and before collectWidgets has filled the lists. A null result means that the
// layout has no such image.
FImageWidget* BigBoard::content(std::int32_t square) const {
    return m_squareContents.at(static_cast<std::size_t>(square));
}
FImageWidget* BigBoard::frame(std::int32_t square) const { return m_squareFrames.at(static_cast<std::size_t>(square)); }
FImageWidget* BigBoard::highlight(std::int32_t square) const {
    return m_squareHighlights.at(static_cast<std::size_t>(square));
}

// Throws for a type outside the collected pictures, the same exception as the square accessors
// give.
FImageRef BigBoard::typePicture(std::int32_t type) const {
    if (type < 0 || static_cast<std::size_t>(type) >= m_typePictures.size()) throw std::out_of_range("vector");
    return m_typePictures[static_cast<std::size_t>(type)];
}

void BigBoard::showPicture(FImageWidget* widget, std::int32_t pictureId) {
    if (widget && m_host) widget->setImageOnOwnerThread(m_host->picture(pictureId), false);
}

// Looks up the layout's objects again at each turn. The lists are emptied first, so a second call
// does not append a second set behind the first.
void BigBoard::collectWidgets() {
    m_squareFrames.clear();
    m_squareHighlights.clear();
    m_squareContents.clear();
    m_typePictures.clear();
    m_typeValues.clear();
    for (std::int32_t i = 0; i < k_squares; ++i) {
        // A missing object, or one that is not an image, is stored as null and not left out, so
        // that position i in each list stays square i.
        m_squareFrames.push_back(dynamic_cast<FImageWidget*>(keyed(bb::k_firstFrame + i)));
        m_squareHighlights.push_back(dynamic_cast<FImageWidget*>(keyed(bb::k_firstHighlight + i)));
        m_squareContents.push_back(dynamic_cast<FImageWidget*>(keyed(bb::k_firstContent + i)));
    }
    for (std::int32_t t = 0; t < k_types; ++t) {
        m_typePictures.push_back(m_host ? m_host->picture(bb::k_typePictures[t]) : FImageRef());
        m_typeValues.push_back(board::valueOf(t));
    }
    // One handler serves both buttons; onSquareButtonClicked tells them apart by their pointers.
    auto* click = makeMemberDelegate(this, &BigBoard::onSquareButtonClicked);
    for (std::int32_t index : {gs::k_squareBeforeButton, gs::k_squareAfterButton})
        if (auto* button = dynamic_cast<FButtonWidget*>(keyed(index))) button->setOnClick(click);
    freeDelegate(click);
}

// ---- state

bool BigBoard::skipped() const { return m_host && m_host->skipFlag(); }

// Reads the type from the board in play now. m_squareType is a copy of it, to be read again
// whenever m_square or the board changes.
std::int32_t BigBoard::typeOnBoard(std::int32_t square) const {
    if (!m_boardSet) throw std::out_of_range("vector");
    return m_boardSet->currentType(square);
}

// Copies the winnings into the contestant's history record. It has to follow each change of
// m_winnings, or the record falls behind; without a contestant or a record it does nothing.
void BigBoard::recordScore() {
    if (!m_contestant) return;
    if (const FSharedPtr<GSPlayerHistory> record = m_contestant->getPlayerInfoRef())
        record->m_playerScore = m_contestant->m_winnings;
}

// True when no spins are left in play and the round index is 3. A square that earns a spin or
// leads on to another square does not end the show, so callers test for that separately.
bool BigBoard::lastSpinOfShow() const {
    return m_host && m_gameModel && m_host->spinsInPlay() == 0 && m_gameModel->m_roundIndex == k_secondBoardRound;
}

// The pointers do not own the effects and hold as long as the board lives.
std::vector<FEffect2D*> BigBoard::effects() const {
    return {m_landedPictureFade.get(), m_landedHighlightFade.get(), m_nextPictureFade.get(),
            m_nextHighlightFade.get(), m_previousPictureFade.get(), m_previousHighlightFade.get(),
            m_stopTimer.get(),         m_highlightTimer.get(),      m_choiceTimer.get(),
            m_prizeTimer.get()};
}

// ---- the intro fill

void BigBoard::playIntroFill() {
    // m_square counts the squares here. Each call shows one square and returns, and the call that
    // finds the counter at k_squares ends the fill. The widgets must have been collected before,
    // since content throws on an empty list.
    if (m_square < k_squares) {
        // A square shows the type with its own number, so square 7 shows type 7. Squares 1, 4, 5
        // and 14 are the exceptions, and 4 and 14 also get the grumkin frame and highlight.
        std::int32_t type = m_square;
        if (m_square == 1) type = board::k_bestOfOtherSide;
        else if (m_square == 4) type = board::k_grumkin;
        else if (m_square == 5) type = 18;
        else if (m_square == 14) type = board::k_secondGrumkin;
        if (FImageWidget* picture = content(m_square)) picture->setImageOnOwnerThread(typePicture(type), false);
        if (m_square == 4 || m_square == 14) {
            showPicture(frame(m_square), bb::k_grumkinFrame);
            showPicture(highlight(m_square), bb::k_grumkinHighlight);
        }
        m_square += 1;
        // The squares come on the timer's own beat, one a step however late each job runs.
        if (!m_introFilling) {
            // The first square comes from the direct call, which starts the beat once; the later
            // ones come from the beats. Square 5 therefore appears after 5 beats, at 1000.
            m_introFilling = true;
            setEndCallback(*m_highlightTimer, m_highlightTimerCallback, m_introStep);
            m_highlightTimer->beatOnOwnerThread(k_introStep);
        }
        return;
    }
    // Cleared so that a beat's job still waiting in the dispatcher finds the fill ended.
    m_introFilling = false;
    m_highlightTimer->pauseOnOwnerThread();
    m_square = 0;
    // From here on the same timer redraws the contents if it is started again; startTurn later
    // replaces this listener with the highlight's jump.
    setEndCallback(*m_highlightTimer, m_highlightTimerCallback, m_redraw);
    if (m_host && m_host->introRunning()) m_host->continueIntroAfter(k_introPause);
}

void BigBoard::continueIntroFill() {
    // After the end m_square is 0 again, so a late beat without this test would begin the whole
    // fill anew.
    if (m_introFilling) playIntroFill();
}

// ---- a turn

void BigBoard::startTurn() {
    // The order below matters: the contestant decides the answer time, the collected pictures go
    // into the boards, and the boards must exist before the first jump reads a type.
    m_choosing = false;
    m_awaitingStop = true;
    m_offeredChoice = 0;
    m_jumpCount = 0;
    // Let go before the search, so that a seat without a match leaves no contestant instead of the
    // one from the turn before. The later steps test for null.
    m_contestant.release();
    if (m_gameModel && m_host)
        for (const FSharedPtr<GSContestant>& c : m_gameModel->contestants())
            if (c && c->m_seatId == m_host->currentPlayer()) {
                m_contestant = c;
                break;
            }
    // A computer's turn takes its own answer time and disables the stop button, so that nobody
    // presses stop for it. A missing contestant is treated as a human one.
    if (m_contestant && m_contestant->m_isComputer) {
        m_answerTime = m_tunables ? m_tunables->getInt(ParamsTable::k_bbTimeForAIToAnswer) : 0;
        if (auto* stop = dynamic_cast<FButtonWidget*>(keyed(gs::k_stopButton))) stop->setEnabledOnOwnerThread(false);
    } else {
        m_answerTime = m_tunables ? m_tunables->getInt(ParamsTable::k_bbTimeForHumanToAnswer) : 0;
    }
    collectWidgets();
    if (auto* backdrop = dynamic_cast<FImageWidget*>(keyed(gs::k_boardBackdropPicture)))
        showPicture(backdrop, gs::k_boardBackdrop);
    for (FImageWidget* h : m_squareHighlights)
        if (h) h->setVisibleOnOwnerThread(false);
    // The model is not tested here because m_boardSet is set just when there is one. The type
    // pictures passed along come from collectWidgets above.
    if (m_boardSet && m_tunables && m_random)
        BigBoardGenerator::generateBoards(*m_boardSet,
                                          {*m_tunables, *m_random, m_typePictures, m_gameModel->m_roundIndex});
    // Both timers are reused: the stop timer also ends a landing and calls the dispatcher, and the
    // highlight timer also runs the intro fill. Their listeners have to be set again for each
    // turn.
    setEndCallback(*m_stopTimer, m_stopTimerCallback, m_pressStop);
    setEndCallback(*m_highlightTimer, m_highlightTimerCallback, m_jump);
    // Drawn once for the turn, as 0 or 1: it settles what happens if the contestant lets a choice
    // run out.
    m_choiceDefault = randomRange(0, 1);
    resetSquareAlphas();
    relay(&BigBoard::relayedSwitchBoard, 0);
    // The first highlight is asked for at once; otherwise it would come after the first full beat.
    jumpHighlight();
    // The later jumps keep the timer's own rhythm, however late each one's job runs.
    m_highlightTimer->beatOnOwnerThread(skipped() ? m_skippedHighlightMoveTime : m_highlightMoveTime);
    std::int32_t base = m_answerTime;
    if (skipped()) base = m_skippedTurnTime;
    m_stopTime = base;
    // A human turn that is not skipped gets the exact time. The others are spread by half of it
    // either way: a base of 3000 gives h = 1500 and a stop between 1500 and 4500.
    if (skipped() || (m_contestant && m_contestant->m_isComputer)) {
        const std::int32_t h = base / 2;
        m_stopTime = base + randomRange(-h, h);
    }
    // For a human this is a deadline: if it runs out, pressStop stops the board through the host.
    m_stopTimer->waitOnOwnerThread(m_stopTime);
    // Needs m_contestant, because the views it may show are built around that seat.
    prepareLastSpin();
    relay(&BigBoard::relayedArmDefaults, m_choiceDefault);
    m_lastGain = 0;
}

// Sets what the two choice timers do when they run out but does not start them; the offers do
// that. 1 stands for the next square and the cash, any other value for the previous square and the
// removal of a grumkin.
void BigBoard::armChoiceDefaults(std::int32_t choiceDefault) {
    setEndCallback(*m_choiceTimer, m_choiceTimerCallback, choiceDefault == 1 ? m_nextByDefault : m_previousByDefault);
    setEndCallback(*m_prizeTimer, m_prizeTimerCallback,
                   choiceDefault == 1 ? m_takeCashByDefault : m_removeGrumkinByDefault);
}

void BigBoard::resetSquareAlphas() {
    // The listener goes first, so that a blink left from an earlier landing does not start another
    // half after the alphas are back at 255.
    setEndCallback(*m_landedHighlightFade, m_landedBlinkCallback, {});
    if (skipped()) return;
    for (std::int32_t i = 0; i < k_squares; ++i)
        for (FImageWidget* w : {content(i), highlight(i), frame(i)})
            if (w) w->setAlphaOnOwnerThread(255);
}

void BigBoard::jumpHighlight() {
    // A posted jump can arrive after the stop. Without this test it would hide the highlight on
    // the square the turn has just landed on.
    if (!m_host || !m_host->boardStopArmed()) return;
    if (FImageWidget* h = highlight(m_square)) h->setVisibleOnOwnerThread(false);
    // The draw may give the same square again, so a jump does not always move the highlight.
    relay(&BigBoard::relayedShowHighlightAt, randomRange(0, k_squares - 1));
}

void BigBoard::showHighlightAt(std::int32_t square) {
    // Tested again because the call has been through the relay since jumpHighlight made the same
    // test.
    if (!m_host || !m_host->boardStopArmed()) return;
    // The board changes with each second highlight: the count goes from 0 to 1 without a change,
    // then to 2, which switches the board and starts again at 0.
    if (++m_jumpCount == 2) {
        m_jumpCount = 0;
        switchBoardAndRedraw();
    }
    // Set after the possible switch, so that the type below is read from the new board and not
    // from the one just left.
    m_square = square;
    m_squareType = typeOnBoard(square);
    if (FImageWidget* picture = content(square)) picture->setImageOnOwnerThread(typePicture(m_squareType), false);
    if (FImageWidget* h = highlight(square)) h->setVisibleOnOwnerThread(true);
}

void BigBoard::switchBoardAndRedraw() {
    if (!m_boardSet || m_boardSet->m_boards.empty() || !m_random) return;
    const std::vector<FImageRef>& pictures = BigBoardGenerator::nextBoard(*m_boardSet, *m_random);
    // The stop is tested for each square, so a stop in the middle leaves the rest undrawn.
    // revealAtStop then draws all squares from the current board, unless the turn is skipped.
    for (std::int32_t i = 0; i < k_squares && m_host && m_host->boardStopArmed(); ++i) {
        if (FImageWidget* picture = content(i))
            picture->setImageOnOwnerThread(pictures.at(static_cast<std::size_t>(i)), false);
        paintSquareFrame(i);
    }
}

void BigBoard::redrawContents() { relay(&BigBoard::relayedSwitchBoard, 0); }

void BigBoard::paintSquareFrame(std::int32_t square) {
    if (board::isGrumkin(typeOnBoard(square))) {
        showPicture(frame(square), bb::k_grumkinFrame);
        showPicture(highlight(square), bb::k_grumkinHighlight);
        return;
    }
    // Ordinary squares repeat six colours by position, so square 8 takes colour 2. Entry 0 is the
    // frame's picture and entry 1 the highlight's.
    const auto& colour = bb::k_colourPictures[square % 6];
    showPicture(frame(square), colour[0]);
    showPicture(highlight(square), colour[1]);
}

// Timeouts go to the host's own click operations, so a stop or an option chosen by default takes
// the same path as a pressed one.
void BigBoard::pressStop() {
    if (m_host) m_host->onStopClicked();
}

void BigBoard::optionAByDefault() {
    if (m_host) m_host->onBoardOptionAClicked();
}

void BigBoard::optionBByDefault() {
    if (m_host) m_host->onBoardOptionBClicked();
}

void BigBoard::runDispatcher() {
    if (m_host) m_host->dispatchPhase();
}

// ---- the stop

void BigBoard::stopTimers() {
    // Both timers have to rest once the stop is accepted: the one would press stop again and the
    // other would move the highlight on.
    m_awaitingStop = false;
    m_stopTimer->pauseOnOwnerThread();
    m_highlightTimer->pauseOnOwnerThread();
}

void BigBoard::revealAtStop() {
    if (!skipped()) {
        // The highlight is off while paintSquareFrame changes its picture and comes back on after
        // the loop.
        if (FImageWidget* h = highlight(m_square)) h->setVisibleOnOwnerThread(false);
        const std::vector<FImageRef>& pictures = m_boardSet->currentBoard().squarePictures();
        for (std::int32_t i = 0; i < k_squares; ++i) {
            if (FImageWidget* picture = content(i))
                picture->setImageOnOwnerThread(pictures.at(static_cast<std::size_t>(i)), false);
            paintSquareFrame(i);
        }
        if (FImageWidget* h = highlight(m_square)) h->setVisibleOnOwnerThread(true);
    }
    // Read again in a skipped turn too, since the board may have been switched after the highlight
    // last stored its type.
    m_squareType = typeOnBoard(m_square);
}

void BigBoard::skipTurn() {
    // The wait is ended here and not paused as in stopTimers, because the turn still has to go on.
    m_stopTimer->endWaitOnOwnerThread();
    hideBoardAndResetCamera();
}

// Takes the stop and the answers to both choices. An answer counts only while its choice is on
// offer, and the first one clears m_offeredChoice, so a click and a timeout for the same choice
// cannot both take effect.
void BigBoard::onBoardAction(std::int32_t code) {
    switch (code) {
        case k_stopComplete:
            if (auto* stop = dynamic_cast<FButtonWidget*>(keyed(gs::k_stopButton)))
                stop->setEnabledOnOwnerThread(false);
            if (skipped()) resolveLanding();
            else startLanding();
            break;
        case k_chooseNext:
        case k_choosePrevious: {
            // k_chooseNext marks the neighbour choice as a whole, so it is also the value to test
            // when the answer is the previous square.
            if (m_offeredChoice != k_chooseNext) break;
            m_offeredChoice = 0;
            m_choosing = false;
            m_choiceTimer->pauseOnOwnerThread();
            if (!skipped()) {
                // Has to come before m_square changes, since it restores the square that m_square
                // names.
                stopLandedBlink();
                if (FSceneObject2D* panel = keyed(gs::k_neighbourChoicePanel)) panel->setVisibleOnOwnerThread(false);
                setOptionPressHandlers(false);
            }
            // Both numbers were stored by offerNeighbourChoice. The square and its type move
            // together here, before anything is applied.
            m_square = code == k_chooseNext ? m_nextSquare : m_previousSquare;
            m_squareType = typeOnBoard(m_square);
            if (!skipped()) {
                if (FImageWidget* h = highlight(m_square)) h->setVisibleOnOwnerThread(true);
                targetLandedBlink(m_square);
                targetOptionFades(true);
                blinkLandedDown();
            }
            bool deferred = false;
            // The chosen square may itself be a move or a choice. `deferred` is then true and its
            // own follow-up ends the landing; otherwise it is ended below.
            applyFurtherSquare(deferred);
            if (FImageWidget* picture = content(m_square))
                picture->setImageOnOwnerThread(typePicture(m_squareType), false);
            if (!skipped()) {
                // Undoes what offerNeighbourChoice did so that presses could reach the frames
                // under the pictures.
                for (std::int32_t s : {m_nextSquare, m_previousSquare})
                    if (FImageWidget* picture = content(s)) picture->setIgnoreInputOnOwnerThread(false);
                // This also stops the blink begun above. The chosen square keeps its highlight,
                // now steady, and the other option loses its own.
                stopOptionBlinks();
                if (!deferred) commonFinish();
            } else if (!deferred) {
                finishLanding();
            }
            break;
        }
        case k_takeCash:
        case k_removeGrumkin:
            // k_takeCash marks the prize choice as a whole, for both answers, and an answer that
            // comes second finds 0 here.
            if (m_offeredChoice != k_takeCash) break;
            m_offeredChoice = 0;
            m_prizeTimer->pauseOnOwnerThread();
            if (!skipped()) stopLandedBlink();
            if (FSceneObject2D* panel = keyed(bb::k_prizeChoicePanel)) panel->setVisibleOnOwnerThread(false);
            if (code == k_takeCash) {
                if (m_contestant) m_contestant->m_winnings = board::addMoney(m_contestant->m_winnings, k_prizeCash);
                recordScore();
                m_lastGain = k_prizeCash;
            } else if (m_host) {
                m_host->removeGrumkin();
            }
            updateApplause();
            // m_squareType is still the prize choice, so finishLanding plays no outcome line and
            // waits for the showing time before it dispatches.
            finishLanding();
            break;
        default:
            break;
    }
    // All ways out of the switch arrive here, ignored codes included; writing an unchanged score
    // again does no harm.
    recordScore();
}

// ---- the landing

void BigBoard::startLanding() {
    // The blink starts before the square is applied, because the follow-up steps stop it or aim it
    // at another square.
    targetLandedBlink(m_square);
    blinkLandedDown();
    resolveLanding();
}

void BigBoard::resolveLanding() {
    // Each landing starts its own record of reached squares, with the landing square marked. If 3
    // sends the contestant to 7 and 7 back to 3, the second arrival at 3 is recognised and ends
    // the chain.
    m_visited.fill(false);
    m_visited[static_cast<std::size_t>(m_square)] = true;
    m_revisit = false;
    m_landingDeferred = false;
    applySquare();
    // A deferred square ends its landing from its own follow-up; going on here would end it twice.
    if (m_landingDeferred) return;
    if (skipped()) {
        finishLanding();
        return;
    }
    updateApplause();
    setEndCallback(*m_stopTimer, m_stopTimerCallback, m_finishLanding);
    m_stopTimer->waitOnOwnerThread(m_showingTime);
}

void BigBoard::finishLanding() {
    // The phase is set before any path below reaches the dispatcher, in a skipped turn as well.
    if (m_host) m_host->setShowPhase(k_boardTurnPhase);
    if (skipped()) {
        runDispatcher();
        return;
    }
    if (FSceneObject2D* skip = keyed(gs::k_skipButton)) skip->setVisibleOnOwnerThread(false);
    hideBoardAndResetCamera();
    stopLandedBlink();
    if (m_host && m_contestant) m_host->switchBehaviour(m_contestant->m_seatId, k_landingReaction);
    // commonFinish sets m_outcomePlayed when it has dealt with the line, so a square reached
    // through a follow-up does not get its line twice. Without a line, the showing time leads to
    // the dispatcher instead.
    if (m_squareType != board::k_prizeChoice && !m_outcomePlayed && hasOutcomeLine(m_squareType)) {
        onLineEnd(&BigBoard::runDispatcher);
        playOutcomeLine(m_squareType);
    } else {
        setEndCallback(*m_stopTimer, m_stopTimerCallback, m_dispatch);
        m_stopTimer->waitOnOwnerThread(m_showingTime);
    }
}

// Names the member that runs when the host's line ends: as a posted job, or directly inside the
// host's callback when isPosted is false. Without a host the callback is not set.
void BigBoard::onLineEnd(void (BigBoard::*member)(), bool isPosted) {
    if (!m_host) return;
    const Listener callback = isPosted ? posted(member) : direct(member);
    m_host->setLineEndCallback(callback.get());
}

void BigBoard::playLine(std::int32_t list, bool announcement) {
    // A negative list number means that the square has no line. The host's last argument is the
    // reverse of `announcement`.
    if (m_host && list >= 0) m_host->playRandomLine(list, true, !announcement);
}

bool BigBoard::hasOutcomeLine(std::int32_t type) const {
    // The range is tested before outcomeList is asked, so an unknown type simply has no line. A
    // skipped turn has none either.
    return !skipped() && type >= 0 && type < k_types && board::outcomeList(type) >= 0;
}

void BigBoard::playOutcomeLine(std::int32_t type) {
    if (!hasOutcomeLine(type)) return;
    playLine(board::outcomeList(type), false);
}

// Ends a landing that went through a follow-up step. The outcome line comes first and
// finishLanding after it, whereas a plain landing shows its result first and has its line played
// by finishLanding.
void BigBoard::commonFinish() {
    if (skipped()) {
        finishLanding();
        return;
    }
    if (hasOutcomeLine(m_squareType)) {
        onLineEnd(&BigBoard::finishLanding);
        playOutcomeLine(m_squareType);
    } else {
        // A square reached without a comment of its own (the other side's best is a choice, a
        // move or a grumkin; a move chain that came back): no line will end, so the result
        // shows for the showing time.
        setEndCallback(*m_stopTimer, m_stopTimerCallback, m_finishLanding);
        m_stopTimer->waitOnOwnerThread(m_showingTime);
    }
    updateApplause();
    // Tells finishLanding that the line is done. applySquare clears the flag, so this has to come
    // after the square was applied.
    m_outcomePlayed = true;
}

// Applies a square reached from another one, hands its own deferral to the caller and leaves the
// shared flag true. In a skipped turn this runs inside the first applySquare: if a move leads to
// plain cash, the inner call ends the landing, and the true flag keeps resolveLanding from ending
// it again.
void BigBoard::applyFurtherSquare(bool& deferred) {
    m_landingDeferred = false;
    applySquare();
    deferred = m_landingDeferred;
    m_landingDeferred = true;
}

// Pays the plain kinds at once and defers the rest. A deferring case sets m_landingDeferred before
// its follow-up, because a skipped turn runs that follow-up inside this very call.
void BigBoard::applySquare() {
    m_outcomePlayed = false;
    const std::int32_t t = m_squareType;
    const bool choiceOrMove = board::isMoveKind(t) || t == board::k_bestOfOtherSide || t == board::k_neighbourChoice;
    // The music belongs to a square that settles the last spin. Spin kinds give another spin, and
    // moves and choices lead to a further square, so they are left out; jumpToBestOnOtherSide
    // makes its own test once it knows the square.
    if (!board::isSpinKind(t) && !choiceOrMove && lastSpinOfShow() && m_host) m_host->playMusic(bb::k_lastSpinMusic);
    GSContestant* c = m_contestant.get();
    if (m_revisit) {
        // A move chain that comes back to a square it reached: that square pays its value and
        // the chain ends.
        m_revisit = false;
        // Just the value is paid: a spin kind earns no spin here and a choice is not offered
        // again.
        m_lastGain = board::valueOf(t);
        if (c) c->m_winnings = board::addMoney(c->m_winnings, m_lastGain);
        recordScore();
        return;
    }
    switch (board::kindOf(t)) {
        case board::Kind::Cash:
        case board::Kind::CashAndSpin:
            m_lastGain = board::valueOf(t);
            if (c) {
                c->m_winnings = board::addMoney(c->m_winnings, m_lastGain);
                if (board::isSpinKind(t)) c->m_earnedSpins += 1;
            }
            recordScore();
            break;
        case board::Kind::DoubleMoney:
            if (c) {
                // The gain is taken before the winnings change: with 3000 the gain is 3000 and
                // addMoney is asked to add another 3000. One spin is earned as well.
                m_lastGain = c->m_winnings;
                c->m_winnings = board::addMoney(c->m_winnings, c->m_winnings);
                c->m_earnedSpins += 1;
            }
            recordScore();
            break;
        case board::Kind::AddOne:
            applyAddOne();
            break;
        case board::Kind::PrizeChoice:
            m_landingDeferred = true;
            if (skipped()) {
                offerPrizeChoice();
            } else {
                onLineEnd(&BigBoard::offerPrizeChoice);
                playLine(board::announcementList(t), true);
            }
            break;
        case board::Kind::Move:
            m_landingDeferred = true;
            // A skipped chain of moves runs as nested calls. Each move marks its target as reached
            // and a second arrival ends the chain, so the nesting is bounded by the number of
            // squares.
            if (skipped()) {
                moveToTarget();
                bool deferred = false;
                applyFurtherSquare(deferred);
                // The innermost square that does not defer ends the landing; the outer levels see
                // `deferred` as true and leave it alone.
                if (!deferred) finishLanding();
            } else {
                playLine(board::announcementList(t), true);
                onLineEnd(&BigBoard::onMoveLineEnd);
            }
            break;
        case board::Kind::BestOfOtherSide:
            m_landingDeferred = true;
            if (skipped()) {
                jumpToBestOnOtherSide();
            } else {
                onLineEnd(&BigBoard::jumpToBestOnOtherSide);
                playLine(board::announcementList(t), true);
            }
            break;
        case board::Kind::NeighbourChoice:
            m_landingDeferred = true;
            if (skipped()) {
                offerNeighbourChoice();
            } else {
                onLineEnd(&BigBoard::offerNeighbourChoice);
                playLine(board::announcementList(t), true);
                // A human contestant sees the panel while the announcement is still spoken, but
                // the answer counts only once offerNeighbourChoice has run at the line's end.
                if (c && !c->m_isComputer)
                    if (FSceneObject2D* panel = keyed(gs::k_neighbourChoicePanel)) panel->setVisibleOnOwnerThread(true);
            }
            break;
        case board::Kind::Grumkin:
            m_landingDeferred = true;
            if (skipped()) {
                applyGrumkin();
            } else {
                if (m_host) {
                    m_host->fadeBackground(0, k_grumkinFade);
                    m_host->playLandingCrowd();
                }
                // Passing false makes applyGrumkin run directly in the line-end callback, not as a
                // posted job like the other follow-ups.
                onLineEnd(&BigBoard::applyGrumkin, false);
                playLine(board::announcementList(t), true);
            }
            break;
    }
}

void BigBoard::applyAddOne() {
    if (!m_contestant) return;
    const std::int32_t before = m_contestant->m_winnings;
    m_contestant->m_winnings = board::addOne(before);
    // addOne decides how much the winnings grow, so the gain is measured as the difference.
    m_lastGain = m_contestant->m_winnings - before;
    recordScore();
}

void BigBoard::moveToTarget() {
    // The origin is kept before m_square is overwritten, because restoreOrigin needs its number
    // and type.
    m_originSquare = m_square;
    m_originType = m_squareType;
    const std::int32_t target = board::moveTarget(m_squareType, m_square);
    // Tested before the target is marked; the other way round, each move would look like a return.
    m_revisit = m_visited[static_cast<std::size_t>(target)];
    m_visited[static_cast<std::size_t>(target)] = true;
    restoreOrigin();
    m_square = target;
    m_squareType = typeOnBoard(target);
    if (FImageWidget* picture = content(target)) picture->setImageOnOwnerThread(typePicture(m_squareType), false);
    if (FImageWidget* h = highlight(target)) h->setVisibleOnOwnerThread(true);
}

void BigBoard::restoreOrigin() {
    if (FImageWidget* picture = content(m_originSquare))
        picture->setImageOnOwnerThread(typePicture(m_originType), false);
    if (FImageWidget* h = highlight(m_originSquare)) h->setVisibleOnOwnerThread(false);
}

void BigBoard::onMoveLineEnd() {
    // Works on m_square, so it has to come before the move; the blink is then aimed at the new
    // square and started again.
    stopLandedBlink();
    moveToTarget();
    targetLandedBlink(m_square);
    blinkLandedDown();
    bool deferred = false;
    applyFurtherSquare(deferred);
    if (!deferred) commonFinish();
}

void BigBoard::jumpToBestOnOtherSide() {
    // Clears the square the contestant leaves, so it has to run before m_square takes the best
    // one.
    if (!skipped()) stopLandedBlink();
    board::Row row{};
    for (std::int32_t i = 0; i < k_squares; ++i) row[static_cast<std::size_t>(i)] = typeOnBoard(i);
    const board::BestSquare best = board::bestOnOtherSide(row, m_square);
    m_bestValue = best.value;
    m_square = best.square;
    if (!skipped()) {
        if (FImageWidget* h = highlight(m_square)) h->setVisibleOnOwnerThread(true);
        targetLandedBlink(m_square);
        blinkLandedDown();
    }
    // The best square is paid here and not through applySquare, so it starts no move or choice of
    // its own. Its value and its spin both come from the search result.
    if (m_contestant) m_contestant->m_winnings = board::addMoney(m_contestant->m_winnings, m_bestValue);
    recordScore();
    m_lastGain = m_bestValue;
    m_squareType = best.type;
    if (best.spin) {
        if (m_contestant) m_contestant->m_earnedSpins += 1;
    } else if (lastSpinOfShow() && m_host) {
        m_host->playMusic(bb::k_lastSpinMusic);
    }
    commonFinish();
}

void BigBoard::offerNeighbourChoice() {
    m_nextSquare = board::nextSquare(m_square);
    m_previousSquare = board::previousSquare(m_square);
    m_offeredChoice = k_chooseNext;
    // A computer answers at once from the two types, so it gets no timer and no blinking options.
    if (m_contestant && m_contestant->m_isComputer) {
        const bool next = board::computerChoosesNext(typeOnBoard(m_previousSquare), typeOnBoard(m_nextSquare));
        relay(&BigBoard::relayedAction, next ? k_chooseNext : k_choosePrevious);
        return;
    }
    for (std::int32_t s : {m_nextSquare, m_previousSquare})
        if (FImageWidget* picture = content(s)) picture->setIgnoreInputOnOwnerThread(true);
    // A press on an option's frame chooses it (the pictures over the frames let the pointer by).
    setOptionPressHandlers(true);
    // armChoiceDefaults has already set what happens when this time runs out. From m_choosing on,
    // pointer input counts as an answer.
    m_choiceTimer->setDelayOnOwnerThread(m_timeToChoose, true);
    m_choosing = true;
    stopLandedBlink();
    for (FImageWidget* w : {content(m_square), highlight(m_square)})
        if (w) w->setAlphaOnOwnerThread(255);
    startOptionBlinks();
}

void BigBoard::setOptionPressHandlers(bool choosing) {
    auto* press = choosing ? makeMemberDelegate(this, &BigBoard::onOptionPressed) : nullptr;
    for (std::int32_t s : {m_nextSquare, m_previousSquare}) {
        // A negative number stands for no option, and frame would throw on it.
        FImageWidget* f = s >= 0 ? frame(s) : nullptr;
        if (!f) continue;
        f->setPressHandler(press);
        if (!choosing) f->clearStateImage(0);
    }
    if (press) freeDelegate(press);
}

void BigBoard::onOptionPressed(FSceneObject2D* object, std::int32_t, std::int32_t, const FPoint&) {
    // A press that arrives after the choice has closed is ignored.
    if (!m_choosing || !object) return;
    if (m_nextSquare >= 0 && object == frame(m_nextSquare)) chooseNext();
    else if (m_previousSquare >= 0 && object == frame(m_previousSquare)) choosePrevious();
}

void BigBoard::chooseNext() { relay(&BigBoard::relayedAction, k_chooseNext); }

void BigBoard::choosePrevious() { relay(&BigBoard::relayedAction, k_choosePrevious); }

void BigBoard::onSquareButtonClicked(FButtonWidget* button) {
    if (!m_choosing || !button) return;
    if (button == keyed(gs::k_squareBeforeButton)) choosePrevious();
    else if (button == keyed(gs::k_squareAfterButton)) chooseNext();
}

void BigBoard::offerPrizeChoice() {
    // Set before the host is called, because the answer may come back within that call and would
    // be refused without an offer.
    m_offeredChoice = k_takeCash;
    // With no grumkin to remove there is nothing to choose, and a computer is not asked: both take
    // the cash through option A. A missing contestant goes the same way.
    if (!m_contestant || m_contestant->m_grumkins == 0 || m_contestant->m_isComputer) {
        if (m_host) m_host->onBoardOptionAClicked();
        return;
    }
    if (FSceneObject2D* panel = keyed(bb::k_prizeChoicePanel)) panel->setVisibleOnOwnerThread(true);
    m_prizeTimer->setDelayOnOwnerThread(m_timeToChoose, true);
}

void BigBoard::applyGrumkin() {
    GSContestant* c = m_contestant.get();
    if (!c || !m_host) return;
    c->m_winnings = 0;
    recordScore();
    c->m_grumkins += 1;
    // Passed spins turn into earned ones: with 2 passed and 1 earned the contestant has 3 earned
    // and 0 passed, and the host's display is set to match.
    if (c->m_passedSpins > 0) {
        c->m_earnedSpins += c->m_passedSpins;
        c->m_passedSpins = 0;
        m_host->showPassedSpins(c->m_seatId, 0);
    }
    if (!skipped()) {
        stopLandedBlink();
        // hideBoard alone, without the camera reset, because the grumkin's own stage camera
        // follows on the usual path.
        hideBoard();
        m_host->switchBehaviour(c->m_seatId, k_lossReaction);
        // The last spin leaves out the camera and the clip: the podium is updated and the host's
        // clip-end step is called directly.
        if (lastSpinOfShow()) {
            m_host->showGrumkinOnPodium();
            m_host->onGrumkinClipEnd();
            return;
        }
        m_host->playStageCamera(k_firstGrumkinCamera + c->m_seatId);
        m_host->playGrumkinClip();
        return;
    }
    // A skipped turn plays no clip, so the podium, the phase and the dispatcher are seen to here.
    // At four grumkins the seat is put out before the dispatcher runs.
    m_host->showGrumkinOnPodium();
    m_host->setShowPhase(k_boardTurnPhase);
    if (c->m_grumkins >= 4) {
        m_host->addGrumkinLights(4, c->m_seatId);
        m_host->showBoardSpins();
        m_host->showWinnings();
        // Out as after a presented grumkin: when that ends the board play, the dispatcher goes
        // on to the next round.
        m_host->putSeatOut(c->m_seatId);
    }
    runDispatcher();
}

void BigBoard::updateApplause() {
    if (!m_host || !m_gameModel || !m_contestant) return;
    // Round index 1 uses the first level and any other round the second. The winnings must be
    // above the level: exactly the level brings no applause.
    const std::int32_t level = m_gameModel->m_roundIndex == k_firstBoardRound ? m_applauseLevel1 : m_applauseLevel2;
    if (m_contestant->m_winnings > level) m_host->playBackground(bb::k_applauseBackground);
    else m_host->restoreBackground();
}

// ---- the blinks

void BigBoard::targetLandedBlink(std::int32_t square) {
    m_landedPictureFade->setTargetOnOwnerThread(content(square));
    m_landedHighlightFade->setTargetOnOwnerThread(highlight(square));
}

void BigBoard::blinkStep(FFadeEffect2D& picture, FFadeEffect2D& highlight, Listener& current, std::int32_t alpha,
                         const Listener& then) {
    picture.fadeToOnOwnerThread(alpha, k_blinkTime, true, k_linearCurve);
    // Both fades run for the same time, but just the highlight's carries the listener, so one half
    // leads to one next half and not two. It is set before the fade starts.
    setEndCallback(highlight, current, then);
    highlight.fadeToOnOwnerThread(alpha, k_blinkTime, true, k_linearCurve);
}

void BigBoard::blinkLandedDown() {
    // Going down names the upward half as the next one, and blinkLandedUp names this one, which
    // keeps the blink going until the slot is cleared.
    blinkStep(*m_landedPictureFade, *m_landedHighlightFade, m_landedBlinkCallback, k_blinkLow, m_blinkLandedUp);
}

void BigBoard::blinkLandedUp() {
    blinkStep(*m_landedPictureFade, *m_landedHighlightFade, m_landedBlinkCallback, 255, m_blinkLandedDown);
}

void BigBoard::blinkNextDown() {
    blinkStep(*m_nextPictureFade, *m_nextHighlightFade, m_nextBlinkCallback, k_blinkLow, m_blinkNextUp);
}

void BigBoard::blinkNextUp() {
    blinkStep(*m_nextPictureFade, *m_nextHighlightFade, m_nextBlinkCallback, 255, m_blinkNextDown);
}

void BigBoard::blinkPreviousDown() {
    blinkStep(*m_previousPictureFade, *m_previousHighlightFade, m_previousBlinkCallback, k_blinkLow, m_blinkPreviousUp);
}

void BigBoard::blinkPreviousUp() {
    blinkStep(*m_previousPictureFade, *m_previousHighlightFade, m_previousBlinkCallback, 255, m_blinkPreviousDown);
}

void BigBoard::continueLandedBlink() {
    // The slot holds the handle of the half that is due. Once a stop has cleared it, neither
    // handle matches, so a half already posted does nothing.
    if (m_landedBlinkCallback == m_blinkLandedUp) blinkLandedUp();
    else if (m_landedBlinkCallback == m_blinkLandedDown) blinkLandedDown();
}

void BigBoard::continueNextBlink() {
    if (m_nextBlinkCallback == m_blinkNextUp) blinkNextUp();
    else if (m_nextBlinkCallback == m_blinkNextDown) blinkNextDown();
}

void BigBoard::continuePreviousBlink() {
    if (m_previousBlinkCallback == m_blinkPreviousUp) blinkPreviousUp();
    else if (m_previousBlinkCallback == m_blinkPreviousDown) blinkPreviousDown();
}

void BigBoard::stopLandedBlink() {
    // The listener is removed before the fades are paused, so that no further half is started. The
    // alpha may have stopped anywhere between 127 and 255 and is set back to full.
    setEndCallback(*m_landedHighlightFade, m_landedBlinkCallback, {});
    m_landedHighlightFade->pauseOnOwnerThread();
    m_landedPictureFade->pauseOnOwnerThread();
    for (FImageWidget* w : {content(m_square), highlight(m_square)})
        if (w) w->setAlphaOnOwnerThread(255);
    if (FImageWidget* h = highlight(m_square)) h->setVisibleOnOwnerThread(false);
}

void BigBoard::targetOptionFades(bool onOptions) {
    FFadeEffect2D* const fades[4] = {m_nextPictureFade.get(), m_nextHighlightFade.get(), m_previousPictureFade.get(),
                                     m_previousHighlightFade.get()};
    FSceneObject2D* const options[4] = {content(m_nextSquare), highlight(m_nextSquare), content(m_previousSquare),
                                        highlight(m_previousSquare)};
    // Off the options the fades run on the layout's four stand-ins, so the options hold still.
    for (std::int32_t i = 0; i < 4; ++i)
        fades[i]->setTargetOnOwnerThread(onOptions ? options[i] : keyed(gs::k_firstNeighbourOption + i));
}

void BigBoard::startOptionBlinks() {
    targetOptionFades(true);
    for (std::int32_t s : {m_nextSquare, m_previousSquare})
        if (FImageWidget* h = highlight(s)) h->setVisibleOnOwnerThread(true);
    // Both neighbours start downward together, so they blink in step.
    blinkNextDown();
    blinkPreviousDown();
}

void BigBoard::stopOptionBlinks() {
    setEndCallback(*m_nextHighlightFade, m_nextBlinkCallback, {});
    setEndCallback(*m_previousHighlightFade, m_previousBlinkCallback, {});
    setEndCallback(*m_landedHighlightFade, m_landedBlinkCallback, {});
    for (FFadeEffect2D* fade : {m_nextPictureFade.get(), m_nextHighlightFade.get(), m_previousPictureFade.get(),
                                m_previousHighlightFade.get(), m_landedPictureFade.get(), m_landedHighlightFade.get()})
        fade->pauseOnOwnerThread();
    for (std::int32_t s : {m_nextSquare, m_previousSquare}) {
        for (FImageWidget* w : {content(s), highlight(s)})
            if (w) w->setAlphaOnOwnerThread(255);
        // After an answer m_square is the chosen neighbour, whose highlight has to stay on.
        if (s != m_square)
            if (FImageWidget* h = highlight(s)) h->setVisibleOnOwnerThread(false);
    }
}

// ---- pointer input during the neighbour choice

bool BigBoard::overFrame(std::int32_t square, const FPoint& position) const {
    if (square < 0) return false;
    const FImageWidget* f = frame(square);
    return f && f->getRect().contains(position);
}

void BigBoard::onPointerMove(std::int32_t device, const FPoint& position) {
    if (m_choosing && isVisible()) {
        const bool overNext = overFrame(m_nextSquare, position), overPrevious = overFrame(m_previousSquare, position);
        if (overNext || overPrevious) {
            targetOptionFades(false);
            for (std::int32_t s : {m_nextSquare, m_previousSquare})
                for (FImageWidget* w : {content(s), highlight(s)})
                    if (w) w->setAlphaOnOwnerThread(255);
            if (FImageWidget* h = highlight(overNext ? m_previousSquare : m_nextSquare))
                h->setVisibleOnOwnerThread(false);
            if (FImageWidget* h = highlight(overNext ? m_nextSquare : m_previousSquare))
                h->setVisibleOnOwnerThread(true);
        } else {
            for (std::int32_t s : {m_nextSquare, m_previousSquare})
                if (FImageWidget* h = highlight(s)) h->setVisibleOnOwnerThread(true);
            targetOptionFades(true);
        }
    }
    FCustomWidget::onPointerMove(device, position);
}

void BigBoard::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    if (m_choosing && isVisible()) {
        // A release over a frame asks for the same choice as a press on it; the offer in
        // onBoardAction lets one of the two through.
        if (overFrame(m_nextSquare, position)) relay(&BigBoard::relayedAction, k_chooseNext);
        else if (overFrame(m_previousSquare, position)) relay(&BigBoard::relayedAction, k_choosePrevious);
    }
    FCustomWidget::onPointerUp(device, code, position);
}

// ---- hiding and the last spin

void BigBoard::hideBoard() {
    setVisibleOnOwnerThread(false);
    hideLastSpinViews();
    if (m_host) m_host->restoreStageView();
    if (FSceneObject2D* panel = keyed(gs::k_skipPanel)) panel->setVisibleOnOwnerThread(false);
}

void BigBoard::hideBoardAndResetCamera() {
    hideBoard();
    if (m_host) m_host->playStageCamera(k_audienceCamera);
}

void BigBoard::prepareLastSpin() {
    // A pass needs somebody to pass to, so a single remaining player gets neither a target nor the
    // face-off views. A skipped turn still chooses the target.
    if (!lastSpinOfShow() || !m_host || m_host->activePlayerCount() <= 1) return;
    m_host->choosePassTarget();
    if (!skipped()) showLastSpinViews();
}

std::int32_t BigBoard::leadingOpponent() const {
    if (!m_gameModel || !m_host) return -1;
    const std::int32_t seats = m_gameModel->seatCount();
    std::int32_t best = 0, seat = -1;
    for (std::int32_t s = 0; s < seats; ++s) {
        // The opponent is one still playing: a seat that is out may have the top winnings.
        if (s == m_host->currentPlayer() || m_gameModel->isSeatOut(s)) continue;
        const GSContestant* c = m_gameModel->contestantInSeat(s);
        // The test is >=, so an opponent with 0 is still found and the higher seat wins a tie: if
        // seats 0 and 1 both hold 500, the result is 1. It is -1 when nobody else is playing.
        if (c && c->m_winnings >= best) {
            best = c->m_winnings;
            seat = s;
        }
    }
    return seat;
}

// The caller has to make sure there is a host, as prepareLastSpin does, since it is used below
// without a test.
void BigBoard::showLastSpinViews() {
    if (auto* backdrop = dynamic_cast<FImageWidget*>(keyed(gs::k_boardBackdropPicture)))
        showPicture(backdrop, gs::k_lastSpinBackdrop);
    for (std::int32_t index : {gs::k_lastSpinViewA, gs::k_lastSpinFrameA, gs::k_lastSpinViewB, gs::k_lastSpinFrameB})
        if (FSceneObject2D* view = keyed(index)) view->setVisibleOnOwnerThread(true);
    if (FSceneObject2D* frameA = keyed(gs::k_lastSpinFrameA))
        if (FSceneObject2D* viewA = keyed(gs::k_lastSpinViewA)) frameA->reorderOnOwnerThread(viewA);
    if (m_contestant) m_host->buildFaceOffAvatars(m_contestant->m_seatId, leadingOpponent());
    if (FSceneObject2D* stage = keyed(gs::k_stageScene)) stage->setVisibleOnOwnerThread(false);
    // Remembered so that hideLastSpinViews deletes the avatars once, and just when they were asked
    // for.
    m_faceOffShown = true;
    (void)k_faceOffCamera;
}

void BigBoard::hideLastSpinViews() {
    // Runs whenever the board is hidden, not just after a last spin, so it has to work when none
    // of these views were shown. The stage scene is made visible again in either case.
    for (std::int32_t index : {gs::k_lastSpinViewA, gs::k_lastSpinFrameA, gs::k_lastSpinViewB, gs::k_lastSpinFrameB})
        if (FSceneObject2D* view = keyed(index)) view->setVisibleOnOwnerThread(false);
    if (m_faceOffShown && m_host) m_host->deleteFaceOffAvatars();
    m_faceOffShown = false;
    if (FSceneObject2D* stage = keyed(gs::k_stageScene)) stage->setVisibleOnOwnerThread(true);
}
