// The question round: the question panel and its typing text, the buzzers, the answer windows
// with the human's countdown and the time-up, the answer markers, the others' answers in turn,
// the reveal and the announcements of the spins earned.
//
// Every step that an effect, the show timer or a host line ends runs posted on the application
// thread, in firing order.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Graph/FButtonWidget.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FDebug.h"
#include "Graph/FEasing.h"
#include "Utilities/FLog.h"

#include <algorithm>
#include <limits>
#include <string>

namespace gs = layouts::gamescreen;

namespace {

using namespace layouts::gamescreen::questionround;

// The host-line lists of the spins a seat earned: {1 spin, 3 spins} (the third seat's two are
// the other way round).
constexpr std::int32_t k_oneSpin = GameScreen::k_oneSpinEarnedLines;
constexpr std::int32_t k_seatStride = GameScreen::k_seatListStride;
constexpr std::int32_t k_announceLists[3][2] = {{k_oneSpin, k_oneSpin + 1},
                                                {k_oneSpin + k_seatStride, k_oneSpin + k_seatStride + 1},
                                                {k_oneSpin + 2 * k_seatStride + 1, k_oneSpin + 2 * k_seatStride}};

// The swoop of the question panel's copy by its three corners (ms).
constexpr std::int32_t k_swoopMs[gs::k_panelCornerCount] = {300, 120, 60};
constexpr std::int32_t k_markerLegMs = 175;
constexpr std::int32_t k_pointerDelayMs = 500;
constexpr std::int32_t k_countdownStart = 9;
constexpr std::int32_t k_countdownStepMs = 1000;
// The countdown's objects of the layout, back to front: the plate, the dial, the number.
constexpr std::int32_t k_countdownObjects[] = {gs::k_countdownPlate, gs::k_countdownDial, gs::k_countdownText};
// The round title card's slides (ms); its places are the folder's.
constexpr std::int32_t k_titleInMs = 400;
constexpr std::int32_t k_titleSettleMs = 100;
constexpr std::int32_t k_titleOutMs = 200;
constexpr std::int32_t k_wholeText = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t k_titleStart = 0, k_titleFirstStop = 1, k_titleSecondStop = 2, k_titleExit = 3;

FRandomService* randomService() { return getService<FRandomService>(FEngine::k_slotRandom); }

std::int32_t drawBetween(std::int32_t low, std::int32_t high) {
    FRandomService* random = randomService();
    return random ? random->range(low, high) : low;
}

FSharedPtr<FString> textOf(const std::string& utf8) { return makeSharedPtr<FString>(FString::fromUtf8(utf8)); }

FRect centredAt(const FPoint& centre, std::int32_t width, std::int32_t height) {
    return {centre.x - width / 2, centre.y - height / 2, centre.x - width / 2 + width, centre.y - height / 2 + height};
}

}  // namespace

// --- Widgets and effects of the round ---

void GameScreen::setEndStep(FEffect2D& effect, Handler& armed, const Handler& handler) {
    if (armed) effect.removeEndListener(armed);
    armed = handler;
    if (handler) effect.addEndListener(handler);
}

FTextWidget* GameScreen::captionText() const {
    return dynamic_cast<FTextWidget*>(m_gameLayout.keyed[gs::k_hostCaption].get());
}

void GameScreen::buildQuestionWidgets() {
    m_typingTimer = makeSharedPtr<FDelayEffect2D>();
    m_pointerDelay = makeSharedPtr<FDelayEffect2D>();
    m_chosenLookTimer = makeSharedPtr<FDelayEffect2D>();
    m_panelMove = makeSharedPtr<FMoveEffect2D>();
    m_markerFlight = makeSharedPtr<FRectTweenEffect2D>();
    m_titleTween = makeSharedPtr<FRectTweenEffect2D>();
    m_titleHold = makeSharedPtr<FDelayEffect2D>();
    FEffect2D* const effects[] = {m_typingTimer.get(), m_pointerDelay.get(), m_chosenLookTimer.get(),
                                  m_panelMove.get(),   m_markerFlight.get(), m_titleTween.get(),
                                  m_titleHold.get()};
    addChildOnOwnerThread(m_titleTween);
    addChildOnOwnerThread(m_titleHold);
    addChildOnOwnerThread(m_typingTimer);
    addChildOnOwnerThread(m_pointerDelay);
    addChildOnOwnerThread(m_chosenLookTimer);
    addChildOnOwnerThread(m_panelMove);
    addChildOnOwnerThread(m_markerFlight);
    for (FEffect2D* effect : effects) pauseWithShow(effect);
    m_typeHandler = posted(&GameScreen::typeQuestionText);
    m_countdownTickHandler = posted(&GameScreen::onCountdownTick);
    m_clipEndedHandler = posted(&GameScreen::onQuestionClipEnded);
    m_deliverHandler = posted(&GameScreen::deliverAnswer);
    setEndStep(*m_typingTimer, m_typingArmed, m_typeHandler);
    setEndStep(*m_pointerDelay, m_pointerArmed, posted(&GameScreen::onComputerPointerShown));
    setEndStep(*m_chosenLookTimer, m_chosenLookArmed, posted(&GameScreen::restoreChosenAnswer));

    // The swoop's corners and the copy's home.
    for (std::int32_t corner = 0; corner < gs::k_panelCornerCount; ++corner) {
        const FRect r = keyedRect(gs::k_firstPanelCorner + corner);
        m_panelCorners[static_cast<std::size_t>(corner)] = {r.left, r.top};
    }
    m_panelHome = keyedRect(gs::k_panelHome);
    if (const layouts::WidgetHandle& card = m_gameLayout.keyed[gs::k_roundTitleCard]) {
        m_titleHome = card->getRect();
        m_titleTween->setLinkedObject(card.get());
    }
    setEndStep(*m_titleHold, m_titleArmed, posted(&GameScreen::slideOutRoundTitle));
    buildAnswerLooks();
}

bool GameScreen::isMarkerShown(std::int32_t answer, std::int32_t level) const {
    if (answer < 0 || answer >= gs::k_answerButtonCount || level < 0 || level >= gs::k_answerMarkerLevels) return false;
    return isKeyedShown(gs::k_firstAnswerMarker + gs::k_answerButtonCount * level + answer);
}

bool GameScreen::isRevealShown() const { return isKeyedShown(gs::k_revealText); }

void GameScreen::hideAnswerMarkers() {
    for (std::int32_t marker = 0; marker < gs::k_answerMarkerCount; ++marker)
        setKeyedShown(gs::k_firstAnswerMarker + marker, false);
}

void GameScreen::clearRevealEffects() {
    stopRevealBursts();
    setKeyedShown(gs::k_revealPanel, false);
    setKeyedShown(gs::k_revealText, false);
}

void GameScreen::playReading(const FSharedPtr<FSoundAsset>& clip) {
    trace(ShowEvent::k_line, -1, 0);
    // Abortable: a buzz cuts the reading where it is (abortLine acts only on such a line).
    director().playLine(true, clip, true);
}

// --- 1, 2. The buzz help and the opening of the buzzers ---

void GameScreen::onBuzzHelpDone() {
    hideHelp();
    armLineEnd(m_openBuzzersHandler);
    playRandomLine(GameScreen::k_firstQuestionLines, true);
}

void GameScreen::openBuzzers() {
    m_answersPending = false;
    m_buzzOpen = false;
    m_questionShown = false;
    // The question panel swoops in from the left; its end shows the question.
    // The panel's copy (frame 1) swoops; the caption shows once the question comes.
    showCaptionPanel(false);
    if (FTextWidget* caption = captionText()) caption->setTextOnOwnerThread(makeSharedPtr<FString>());
    if (NineSliceFrame* copy = m_frames[k_panelIntroFrame].get()) {
        copy->setRectOnOwnerThread(m_panelHome);
        copy->setVisibleOnOwnerThread(true);
        copy->bringToFrontOnOwnerThread();
        m_panelMove->setTargetOnOwnerThread(copy);
    }
    if (const FSharedPtr<FSoundAsset> whoosh = soundOf(k_panelWhoosh)) director().playEffect(whoosh, false);
    swoopToCorner(0, posted(&GameScreen::questionPanelIntroStep2));
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
        if (GSContestant* c = m_gameModel.contestantInSeat(seat)) c->m_answerChosen = -1;
    }
    m_answerGiven = false;
    m_stageManager.m_firstBuzzer = -1;
    setPhase(k_buzzersOpen);
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
        const GSContestant* c = m_gameModel.contestantInSeat(seat);
        if (c && c->m_grumkins < 4) switchState(seat, AvatarBehaviourMachine::k_waitToBuzz);
    }
}

void GameScreen::swoopToCorner(std::int32_t corner, const Handler& then, CountFrom from) {
    setEndStep(*m_panelMove, m_panelArmed, then);
    m_panelMove->startFromOnOwnerThread(from, &FMoveEffect2D::start, m_panelCorners[static_cast<std::size_t>(corner)],
                                        k_swoopMs[static_cast<std::size_t>(corner)], true, FEasingCurve::k_easeLinear);
}

// Each move of the swoop counts from the end of the one before.
void GameScreen::questionPanelIntroStep2() {
    swoopToCorner(1, posted(&GameScreen::questionPanelIntroStep3), m_panelMove->endedAt());
}

void GameScreen::questionPanelIntroStep3() {
    swoopToCorner(2, posted(&GameScreen::onQuestionPanelShown), m_panelMove->endedAt());
}

void GameScreen::onQuestionPanelShown() {
    if (NineSliceFrame* copy = m_frames[k_panelIntroFrame].get()) {
        copy->setVisibleOnOwnerThread(false);
        copy->setRectOnOwnerThread(m_panelHome);
    }
    showQuestion();
}

// --- 3. The question ---

void GameScreen::showQuestion() {
    showCaptionPanel(true);
    m_questionShown = true;
    const FSharedPtr<Question> question = m_questionList.nextQuestion();
    const FSharedPtr<FSoundAsset> clip = question->getQuestionClip(*this);
    const std::int32_t chars = question->m_text ? static_cast<std::int32_t>(question->m_text->size()) : 0;
    const std::int32_t clipMs = clip ? std::max(0, clip->m_length) : 0;
    // The text has typed out when half the clip has played. An empty text has nothing to type:
    // it shows whole at once.
    m_msPerChar = chars > 0 ? static_cast<std::int32_t>(clipMs * 0.5 / chars) : 0;
    m_visibleChars = chars > 0 ? 0 : chars + 1;
    armLineEnd(m_clipEndedHandler);
    playReading(clip);
    if (FTextWidget* caption = captionText()) {
        caption->setVisibleLengthOnOwnerThread(std::min(m_visibleChars, chars));
        caption->setTextOnOwnerThread(question->m_text ? question->m_text : makeSharedPtr<FString>());
    }
    // The typing's rhythm is the timer's own: it starts over by itself at each character, so a
    // character waits for no turn of this thread before the next one is timed.
    if (chars > 0) m_typingTimer->startRepeatingOnOwnerThread(m_msPerChar);
    question->m_correctPosition = drawBetween(0, 3);
    trace(ShowEvent::k_question, question->m_id, question->m_correctPosition);
}

void GameScreen::typeQuestionText() {
    const FSharedPtr<Question> question = m_questionList.currentQuestion();
    const std::int32_t chars = question && question->m_text ? static_cast<std::int32_t>(question->m_text->size()) : 0;
    const std::int32_t phase = m_gameModel.m_showPhase;
    // Open buzzers: one more character. The others' turns (nobody buzzed, or the buzzer has
    // answered): the whole text. Otherwise (a buzz) the text stays as far as it got.
    if (phase == k_buzzersOpen) ++m_visibleChars;
    else if (phase == k_nobodyBuzzed) m_visibleChars = chars + 1;
    if (FTextWidget* caption = captionText()) caption->setVisibleLengthOnOwnerThread(std::min(m_visibleChars, chars));
    if (m_visibleChars > chars) m_typingTimer->pauseOnOwnerThread();
}

void GameScreen::onQuestionClipEnded() {
    if (m_buzzOpen) return;  // a buzz cut the reading
    m_buzzOpen = true;
    armShowTimer(m_dispatch, m_qrTimeForBuzzer);
}

// --- 5. A buzz ---

void GameScreen::onBuzz(std::int32_t seat) {
    trace(ShowEvent::k_buzz, seat);
    if (!m_buzzOpen) {
        m_buzzOpen = true;
        director().abortLine();
        armLineEnd(Handler());
    }
    setPhase(k_buzzed);
    stopShowTimer();
    m_stageManager.m_firstBuzzer = seat;
    if (seat != -1) m_stageManager.recordBuzzerContestant();
    setKeyedShown(gs::k_buzzerPhase, false);
    if (auto* scene = dynamic_cast<StageScene*>(keyedObject(gs::k_stageScene))) scene->pressPodiumButton(seat);
    switchState(seat, AvatarBehaviourMachine::k_hitButton);
    if (const FSharedPtr<FSoundAsset> buzz = soundOf(k_buzzEffect)) director().playEffect(buzz, false);
    if (seat >= 0 && seat <= 2) m_stage->resumeGroup(ShowStage::k_firstPodiumGlow + seat);
}

// --- 6. The buzzer's answer window; the human countdown ---

void GameScreen::openBuzzerAnswer() {
    hideHelp();
    const bool human = isHuman(m_stageManager.m_firstBuzzer);
    if (human) startAnswerCountdown();
    else armShowTimer(m_dispatch, m_qrTimeForAIPlayersToAnswer);
    setPhase(k_buzzerAnswering);
    enableAnswerButtons(human);
}

void GameScreen::enableAnswerButtons(bool enable) {
    setAnswerButtonsEnabled(enable);
    if (enable) setAnswerChosen(-1);
}

FTextWidget* GameScreen::countdownText() const {
    return dynamic_cast<FTextWidget*>(m_gameLayout.keyed[gs::k_countdownText].get());
}

void GameScreen::showCountdownValue() {
    if (FTextWidget* text = countdownText()) text->setTextOnOwnerThread(textOf(std::to_string(m_countdownValue)));
    trace(ShowEvent::k_countdown, m_countdownValue);
}

void GameScreen::startAnswerCountdown() {
    for (std::int32_t key : k_countdownObjects)
        if (FSceneObject2D* object = keyedObject2D(key)) {
            object->setVisibleOnOwnerThread(true);
            object->bringToFrontOnOwnerThread();
        }
    m_countdownValue = k_countdownStart;
    m_countdownShown = true;
    showCountdownValue();
    // The seconds are the timer's own beat: a second's tick waits for no turn of this thread
    // before the next second is timed, so the window lasts its ten seconds at any frame rate.
    setShowTimerCallback(m_countdownTickHandler);
    m_showTimer->beatOnOwnerThread(k_countdownStepMs);
}

void GameScreen::onCountdownTick() {
    if (!m_countdownShown) return;
    --m_countdownValue;
    if (m_countdownValue < 0) {
        // Time up, with the tenth second's beat: the dispatcher runs at the timer's next update
        // with time, held there by a pause taken later in this turn.
        setShowTimerCallback(m_dispatch);
        m_showTimer->endOnOwnerThread();
        return;
    }
    showCountdownValue();
    playSound(gs::k_countdownTick, false, false);
    if (m_countdownValue == 5) playRandomLine(k_hurryUpLines, false);
}

void GameScreen::hideAnswerCountdown() {
    for (std::int32_t key : k_countdownObjects) setKeyedShown(key, false);
    m_countdownShown = false;
    director().setEffectEndCallback(nullptr);
}

// Time up: a random wrong answer, never the right one.
void GameScreen::onAnswerTimeUp() {
    const FSharedPtr<Question> question = m_questionList.currentQuestion();
    const std::int32_t correct = question ? question->m_correctPosition : 0;
    std::int32_t index = 0;
    do index = drawBetween(0, 3);
    while (index == correct);
    const std::int32_t seat =
        m_gameModel.m_showPhase == k_buzzerAnswering ? m_stageManager.m_firstBuzzer : m_stageManager.m_currentPlayer;
    trace(ShowEvent::k_timeUp, seat, index);
    deliverAnswerCode(index);
}

// --- 7. Recording an answer ---

void GameScreen::takeAnswerClick(std::int32_t index) {
    if (m_countdownValue < 0 || m_pauseMenuOpen || m_gameModel.m_pauseDepth > 0) return;
    const std::int32_t phase = m_gameModel.m_showPhase;
    if (phase != k_buzzerAnswering && phase != k_answeringInTurn) return;
    m_answerGiven = true;
    setAnswerChosen(index);
    recordAnswer();
}

void GameScreen::recordAnswer() {
    const GSContestant* who = answerer(k_buzzerAnswering);
    const std::int32_t chosen = who ? who->m_answerChosen : -1;
    if (chosen < 0 || chosen > 3) return;
    stopShowTimer();
    m_countdownValue = -1;  // the window is closed: later clicks are not taken
    setAnswerButtonsEnabled(false);
    const std::int32_t seat = who->m_seatId;
    // The markers already on the answer: each computer's, and each human's that chose it
    // (a human whose time ran out has none).
    std::int32_t level = 0;
    for (std::int32_t other = 0; other < m_seatCount; ++other) {
        const GSContestant* c = m_gameModel.contestantInSeat(other);
        if (!c || c == who || c->m_answer != chosen) continue;
        if (c->m_isComputer || c->m_answerChosen >= 0) ++level;
    }
    level = std::min(level, 2);
    m_markerIndex = gs::k_answerButtonCount * level + chosen;
    // The marker wears the answering seat's picture.
    if (FImageWidget* marker = keyedImage(gs::k_firstAnswerMarker + m_markerIndex))
        marker->setImageOnOwnerThread(picture(k_firstSeatMarker + std::clamp(seat, 0, 2)), false);
    trace(ShowEvent::k_marker, chosen, level);
    if (!who->m_isComputer) {
        m_lastHumanAnswer = chosen;
        markChosenAnswer(true);
        flyAnswerMarker();
    } else {
        // The computer points first; the marker leaves half a second later.
        animateComputerPointer(seat, chosen, level);
        m_pointerDelay->setDelayOnOwnerThread(k_pointerDelayMs, true);
        playSound(k_computerAnswerEffect, false, false);
    }
}

// The marker leaves, and the chosen look's two seconds begin, when the pointer's half second is
// over.
void GameScreen::onComputerPointerShown() {
    if (m_markerIndex < 0) return;
    const CountFrom pointed = m_pointerDelay->endedAt();
    const std::int32_t answer = m_markerIndex % 4;
    if (auto* button = dynamic_cast<FButtonWidget*>(
            m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + answer)].get()))
        button->setEnabledOnOwnerThread(false);
    giveAnswerLook(answer, false);
    flyAnswerMarker(pointed);
    m_lastHumanAnswer = answer;
    markChosenAnswer(false, pointed);
}

void GameScreen::flyAnswerMarker(CountFrom from) {
    const GSContestant* who = answerer(k_buzzerAnswering);
    const bool computer = who && who->m_isComputer;
    // A human's answer sounds are two of the shared set; the computer's is the folder's own.
    if (!computer) {
        playSharedEffect(k_firstHumanMarkerEffect + drawBetween(0, 1));
    } else if (const FSharedPtr<FSoundAsset> effect = soundOf(k_computerMarkerEffect)) {
        director().playEffect(effect, false);
    }
    // From where it waits, by its pair's waypoint 2, onto its waypoint 1, where it lands.
    FImageWidget* marker = keyedImage(gs::k_firstAnswerMarker + m_markerIndex);
    if (!marker) return;
    marker->setRectOnOwnerThread(m_markerHomes[static_cast<std::size_t>(m_markerIndex)]);
    marker->setVisibleOnOwnerThread(true);
    m_markerFlight->setTargetOnOwnerThread(marker);
    setEndStep(*m_markerFlight, m_markerArmed, posted(&GameScreen::continueMarkerFlight));
    m_markerFlight->startFromOnOwnerThread(from, &FRectTweenEffect2D::start,
                                           keyedRect(gs::k_firstMarkerWaypoint + 2 * m_markerIndex + 1), k_markerLegMs,
                                           true, FEasingCurve::k_easeLinear);
}

// The second leg counts from the end of the first.
void GameScreen::continueMarkerFlight() {
    const std::int32_t firstLegEnded = m_markerFlight->endedAt();
    setEndStep(*m_markerFlight, m_markerArmed, posted(&GameScreen::onMarkerLanded));
    m_markerFlight->startFromOnOwnerThread(firstLegEnded, &FRectTweenEffect2D::start,
                                           keyedRect(gs::k_firstMarkerWaypoint + 2 * m_markerIndex), k_markerLegMs,
                                           true, FEasingCurve::k_easeLinear);
}

void GameScreen::onMarkerLanded() {
    if (m_markerIndex >= 0)
        if (FImageWidget* marker = keyedImage(gs::k_firstAnswerMarker + m_markerIndex))
            marker->bringToFrontOnOwnerThread();
    armLineEnd(m_deliverHandler);
    playRandomLine(k_answerChosenLines, true);
    hideAnswerCountdown();
}

void GameScreen::deliverAnswer() { deliverAnswerCode(answerChosen()); }

void GameScreen::deliverAnswerCode(std::int32_t answer) {
    const std::int32_t mode = gameMode();
    if (mode != GMRGameModelBase::k_modeOnePlayer && mode != GMRGameModelBase::k_modeLocalPlayers) return;
    if (answer < 0 || answer > 3) return;
    onPlayerAction(answer);
}

// --- 4, 8. Nobody buzzed; the others answer in turn ---

void GameScreen::announceTurnOrder() {
    if (isBoardRound()) {
        announceBoardOrder();
        return;
    }
    armLineEnd(m_askNextInTurnHandler);
    playRandomLine(k_afterBuzzLines, true);
    m_stageManager.selectFirstActivePlayer();
    removeOneAnswer();
    m_stage->finishCameraMove(ShowStage::k_wideCamera);
    m_stage->resumeGroup(ShowStage::k_background);
    for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat)
        m_stage->restartGroup(ShowStage::k_firstPodiumGlow + seat);
    playSound(gs::k_answersOpenEffect, false, false);
}

void GameScreen::askNextInTurn() {
    setAnswerButtonsEnabled(false);
    setShowTimerCallback(m_dispatch);
    if (m_gameModel.allContestantsAnswered()) {
        armShowTimer(m_dispatch, 0);
        setPhase(k_allAnswered);
        return;
    }
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    const GSContestant* c = m_gameModel.contestantInSeat(seat);
    if (!c || c->m_answer != -1) {
        armShowTimer(m_dispatch, 0);
        setPhase(k_nextInTurn);
        return;
    }
    const std::int32_t turnList = k_firstSeatLines + std::clamp(seat, 0, 2);
    if (!c->m_isComputer) {
        playRandomLine(gameMode() == GMRGameModelBase::k_modeOnePlayer ? k_turnLines : turnList, false);
        m_stage->playCameraOnce(ShowStage::k_firstPodiumCamera + std::clamp(seat, 0, 2));
        openTurnAnswer();
    } else {
        armLineEnd(posted(&GameScreen::openTurnAnswer));
        playRandomLine(turnList, true);
        m_stage->finishCameraMove(ShowStage::k_wideCamera);
        m_stage->resumeGroup(ShowStage::k_background);
    }
    m_stage->resumeGroup(ShowStage::k_firstPodiumGlow + std::clamp(seat, 0, 2));
    GMRPlayerProfile* profile = m_gameModel.profileManager().getCurrentProfile();
    if (m_questionHelp && !c->m_isComputer && profile && profile->getSavedInformation() == 1) {
        m_questionHelp = false;
        showHelpText(layoutText(gs::k_answerHelpText));
    }
}

void GameScreen::openTurnAnswer() {
    hideHelp();
    setPhase(k_answeringInTurn);
    const bool human = isHuman(m_stageManager.m_currentPlayer);
    if (human) startAnswerCountdown();
    else armShowTimer(m_dispatch, m_qrTimeForAIPlayersToAnswer);
    enableAnswerButtons(human);
}

// --- 10. The reveal ---

void GameScreen::revealAnswer() {
    setAnswerButtonsEnabled(false);
    giveShownAnswersLook(false);
    showCaptionPanel(false);
    m_typingTimer->pauseOnOwnerThread();
    const FSharedPtr<Question> question = m_questionList.currentQuestion();
    const std::int32_t correct = question ? question->m_correctPosition : 0;
    // The text and its panel centred on the right answer's button, the bursts turning behind.
    const FPoint centre = m_answerCentres[static_cast<std::size_t>(std::clamp(correct, 0, 3))];
    auto* text = dynamic_cast<FTextWidget*>(keyedObject2D(gs::k_revealText));
    FSceneObject2D* panel = keyedObject2D(gs::k_revealPanel);
    for (FSceneObject2D* piece : {static_cast<FSceneObject2D*>(text), panel})
        if (piece) piece->setRectOnOwnerThread(centredAt(centre, piece->getRect().width(), piece->getRect().height()));
    if (text)
        text->setTextOnOwnerThread(question && question->m_correctAnswer ? question->m_correctAnswer
                                                                         : makeSharedPtr<FString>());
    startRevealBursts(centre);
    if (panel) panel->setVisibleOnOwnerThread(true);
    if (text) text->setVisibleOnOwnerThread(true);
    if (question) {
        const FSharedPtr<FSoundAsset> clip = question->getAnswerClip(*this);
        trace(ShowEvent::k_line, -1, 0);
        director().playLine(false, clip, false);
    }
    if (panel) panel->bringToFrontOnOwnerThread();
    if (text) text->bringToFrontOnOwnerThread();
    for (std::int32_t marker = 0; marker < gs::k_answerMarkerCount; ++marker)
        if (FImageWidget* picture = keyedImage(gs::k_firstAnswerMarker + marker)) picture->bringToFrontOnOwnerThread();
    playSound(k_revealEffect, false, false);
    trace(ShowEvent::k_reveal, correct);
    armShowTimer(m_dispatch, m_qrTimeForReveal);
    setPhase(k_afterReveal);
    for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat)
        m_stage->restartGroup(ShowStage::k_firstPodiumGlow + seat);
    if (m_stageManager.m_rightList.empty()) {
        director().playBackground(soundOf(k_nobodyRightBackgrounds[drawBetween(0, 1)]), false);
        director().crossfadeBackground(3000, soundOf(gs::k_showBackground));
    } else {
        director().playBackground(soundOf(k_someoneRightBackground), false);
    }
}

// --- 11. Announcements and the next question ---

void GameScreen::checkQRResults() {
    std::vector<std::int32_t>& right = m_stageManager.m_rightList;
    if (right.empty()) {
        if (m_questionList.m_askedInRound < m_questionList.m_perRound) {
            setPhase(k_roundStart);
            if (FTextWidget* caption = captionText()) caption->setTextOnOwnerThread(makeSharedPtr<FString>());
        } else {
            showCaptionPanel(false);
            setPhase(k_nextRound);
        }
        dispatchPhase();
        return;
    }
    const std::int32_t seat = right.front();
    const std::int32_t spins = seat == m_stageManager.m_firstBuzzer ? 3 : 1;
    armLineEnd(m_checkResultsHandler);
    playRandomLine(k_announceLists[std::clamp(seat, 0, 2)][spins == 3 ? 1 : 0], true);
    m_stage->setGroupMode(ShowStage::k_firstPodiumGlow + std::clamp(seat, 0, 2), ShowStage::k_modePingPong);
    GSContestant* c = m_gameModel.contestantInSeat(seat);
    if (c && c->m_behaviour) {
        if (seat == 1 && (m_gameModel.m_showNumber + 1) % 4 == 0 && c->m_earnedSpins >= 8) {
            playGuestPose(true);
        } else {
            c->m_behaviour->armEndStep(AvatarBehaviourMachine::EndStep::k_backToIdleLoop);
            c->m_behaviour->play(ContestantAvatar::k_winSmall, ContestantAvatar::k_once, true);
        }
    }
    if (FTextWidget* caption = captionText()) {
        caption->setVisibleLengthOnOwnerThread(k_wholeText);
        FString text;
        const auto add = [&](std::int32_t id) {
            if (const FSharedPtr<FString> words = layoutText(id)) text += *words;
        };
        add(gs::k_announcePlayerText);
        text += FString::fromAscii(std::to_string(seat + 1));
        add(gs::k_announceEarnsText);
        text += FString::fromAscii(std::to_string(spins) + " ");
        add(spins == 3 ? gs::k_announceThreeSpinsText : gs::k_announceOneSpinText);
        caption->setTextOnOwnerThread(makeSharedPtr<FString>(text));
    }
    showCaptionPanel(true);
    if (c) m_stageManager.showQuestionSpins(*c);
    playSound(k_spinsEffect, false, false);
    trace(ShowEvent::k_announce, seat, spins);
    if (right.empty()) raiseError(beginError(F_SOURCE_TAG) << "ERROR (GameScreen::checkQRResults)");
    right.erase(right.begin());
}

// --- The round title card ---

bool GameScreen::isRoundTitleShown() const { return isKeyedShown(gs::k_roundTitleCard); }

void GameScreen::setRoundTitleImage(std::int32_t imageId) {
    static const std::vector<std::int32_t> ids = layouts::idTable(layouts::catalogueFolder(k_folder));
    const auto at = std::find(ids.begin(), ids.end(), imageId);
    auto* card = dynamic_cast<FImageWidget*>(m_gameLayout.keyed[gs::k_roundTitleCard].get());
    if (!card || at == ids.end()) return;
    card->assignImage(startup::assetOf<FImage>(m_gameLayout.ids.at(static_cast<std::size_t>(at - ids.begin()))), false);
}

void GameScreen::dimForRoundTitle() {
    m_overlay->setVisibleOnOwnerThread(true);
    if (FSceneObject2D* pause = keyedObject2D(gs::k_pauseButton)) pause->bringToFrontOnOwnerThread();
}

void GameScreen::slideInRoundTitle() {
    const layouts::WidgetHandle& card = m_gameLayout.keyed[gs::k_roundTitleCard];
    if (!card) return;
    // The card's band of light, then the card in front of it.
    if (FSceneObject2D* band = keyedObject2D(gs::k_roundTitleBackground)) {
        band->setVisibleOnOwnerThread(true);
        band->bringToFrontOnOwnerThread();
    }
    card->setRectOnOwnerThread(m_titlePlaces[k_titleStart]);
    card->setVisibleOnOwnerThread(true);
    card->bringToFrontOnOwnerThread();
    setEndStep(*m_titleTween, m_titleArmed, posted(&GameScreen::settleRoundTitle));
    m_titleTween->startOnOwnerThread(m_titlePlaces[k_titleFirstStop], k_titleInMs, true, FEasingCurve::k_easeOut);
    F_LOG(Default) << "show title card";
}

// The card's steps each count from the end of the one before: the settling and the hold from
// the slide in, the slide out from the hold.
void GameScreen::settleRoundTitle() {
    const std::int32_t slidIn = m_titleTween->endedAt();
    setEndStep(*m_titleTween, m_titleArmed, Handler());
    m_titleTween->startFromOnOwnerThread(slidIn, &FRectTweenEffect2D::start, m_titlePlaces[k_titleSecondStop],
                                         k_titleSettleMs, true, FEasingCurve::k_easeLinear);
    // The second question round's card stays a little longer.
    m_titleHold->startFromOnOwnerThread(slidIn, &FDelayEffect2D::start,
                                        k_titleSettleMs + (m_gameModel.m_roundIndex == 2 ? 2250 : 2100), true);
}

void GameScreen::slideOutRoundTitle() {
    setEndStep(*m_titleTween, m_titleArmed, posted(&GameScreen::hideRoundTitle));
    m_titleTween->startFromOnOwnerThread(m_titleHold->endedAt(), &FRectTweenEffect2D::start, m_titlePlaces[k_titleExit],
                                         k_titleOutMs, true, FEasingCurve::k_easeIn);
}

void GameScreen::hideRoundTitle() {
    setKeyedShown(gs::k_roundTitleBackground, false);
    const layouts::WidgetHandle& card = m_gameLayout.keyed[gs::k_roundTitleCard];
    if (!card) return;
    card->setVisibleOnOwnerThread(false);
    card->setRectOnOwnerThread(m_titleHome);
}
