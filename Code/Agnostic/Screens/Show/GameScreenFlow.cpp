// The show's flow: the phase dispatcher, the start of a round's play, the resume of a saved
// show, the instruction captions and the question flow's helpers.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Graph/FButtonWidget.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"

#include <algorithm>

namespace gs = layouts::gamescreen;

namespace {

// The show's events named in the program's log; `seat`: the first value is a seat.
struct LoggedEvent {
    ShowEvent::Kind kind;
    const char* name;
    bool seat;
};
// A kind missing from this table still reaches the Dev log and the observer through trace(), but
// gets no named line in the program's log.
constexpr LoggedEvent k_loggedEvents[] = {{ShowEvent::k_round, "round", false},
                                          {ShowEvent::k_question, "question", false},
                                          {ShowEvent::k_buzz, "buzz", true},
                                          {ShowEvent::k_countdown, "countdown", false},
                                          {ShowEvent::k_answer, "answer", true},
                                          {ShowEvent::k_reveal, "reveal", false},
                                          {ShowEvent::k_turn, "board turn", true},
                                          {ShowEvent::k_spin, "spin", true},
                                          {ShowEvent::k_stop, "board stop", true},
                                          {ShowEvent::k_pass, "pass", true},
                                          {ShowEvent::k_grumkinClip, "grumkin clip", false}};

// One draw with no check against the right answer; removeOneAnswer() repeats it until the index
// suits.
std::int32_t drawIndex() {
    auto* random = getService<FRandomService>(FEngine::k_slotRandom);
    return random ? random->range(0, 3) : 0;
}

}  // namespace

// --- Small helpers ---

void GameScreen::setPhase(std::int32_t phase) {
    // Storing a phase runs nothing: its action comes when dispatchPhase() is next called, directly
    // or at the show timer's end. A caller may therefore arm the timer first and set the phase
    // afterwards.
    m_gameModel.m_showPhase = phase;
    trace(ShowEvent::k_phase, phase);
}

// Rounds count from 0: 0 and 2 are question rounds, 1 and 3 board rounds.
void GameScreen::setRound(std::int32_t round) {
    m_gameModel.m_roundIndex = round;
    trace(ShowEvent::k_round, round);
}

// Each event goes to the Dev log as numbers, to the program's log if it has a name there, and last
// to the observer.
void GameScreen::trace(ShowEvent::Kind kind, std::int32_t a, std::int32_t b) {
    F_LOG(Dev) << "show event " << static_cast<int>(kind) << " " << a << " " << b;
    // Where the show is, in the program's log: "show <what> <a> <b>", with "(human)" after a
    // human's move; the opening's end and the results by name.
    for (const LoggedEvent& logged : k_loggedEvents)
        if (logged.kind == kind)
            F_LOG(Default) << "show " << logged.name << " " << a << " " << b
                           << (logged.seat && isHuman(a) ? " (human)" : "");
    // For k_step, `a` holds the step passed by laterStep(). The last arm below catches whatever
    // the others do not, so a step added to this condition needs its own arm or it is logged as
    // "left".
    if (kind == ShowEvent::k_step && (a == k_stepFinishOpening || a == k_stepPresentResults ||
                                      a == k_stepResultButtons || a == k_stepReplay || a == k_stepLeaveShow))
        F_LOG(Default) << "show "
                       << (a == k_stepFinishOpening    ? "opening finished"
                           : a == k_stepPresentResults ? "results"
                           : a == k_stepResultButtons  ? "result buttons"
                           : a == k_stepReplay         ? "replay"
                                                       : "left");
    if (m_observer) m_observer->onShowEvent({kind, a, b});
}

void GameScreen::laterStep(Step step) { trace(ShowEvent::k_step, step); }

// Keeps one step at a time behind the show timer: the former handler is removed first, or one end
// of the timer would run both. An empty handler leaves the timer without a step. The timer itself
// is not started here.
void GameScreen::setShowTimerCallback(const Handler& handler) {
    if (m_showTimerArmed) m_showTimer->removeEndListener(m_showTimerArmed);
    m_showTimerArmed = handler;
    if (handler) m_showTimer->addEndListener(handler);
}

// The handler is swapped before the wait starts, so this wait cannot end in the previous step. A
// wait of 0 ms, as in askNextInTurn(), lets the timer take the next step instead of a nested call.
void GameScreen::armShowTimer(const Handler& handler, std::int32_t ms) {
    setShowTimerCallback(handler);
    m_showTimer->waitOnOwnerThread(ms);
}

// Only pauses: the armed handler stays registered until setShowTimerCallback() replaces it.
void GameScreen::stopShowTimer() { m_showTimer->pauseOnOwnerThread(); }

// The director gets a clone, so a member handler such as m_openBuzzersHandler stays with the
// screen and can be armed again for the next question. An empty handler clears the callback, as
// onBuzz() does after cutting the reading.
void GameScreen::armLineEnd(const Handler& handler) {
    director().setLineEndCallback(handler ? cloneDelegate(handler.get()) : nullptr);
}

// The flow passes `notify` as true where the line's end has to take the step armed with
// armLineEnd(), and false where the line merely accompanies a step that goes on without it.
void GameScreen::playRandomLine(std::int32_t list, bool notify) { playRandomLine(list, notify, false); }

// Note the swapped arguments: playLine() takes `notify` first, playEffect() takes the sound first.
// The last false makes the line one that abortLine() does not cut, unlike the reading of a
// question.
void GameScreen::playSound(std::int32_t objectId, bool notify, bool line) {
    if (line) trace(ShowEvent::k_line, -1, objectId);
    if (line) director().playLine(notify, soundOf(objectId), false);
    else director().playEffect(soundOf(objectId), notify);
}

// Picks the first buzzer while the show is in the given phase, otherwise the current player. With
// buzzer 2, current player 0 and phase k_buzzerAtButton, fillAnswers() gets seat 2 because it asks
// for that phase, while answerChosen() would get seat 0. The result can be null, so callers check
// it.
GSContestant* GameScreen::answerer(std::int32_t buzzerPhase) {
    const std::int32_t seat =
        m_gameModel.m_showPhase == buzzerPhase ? m_stageManager.m_firstBuzzer : m_stageManager.m_currentPlayer;
    return m_gameModel.contestantInSeat(seat);
}

// -1 stands both for no contestant and for no choice yet; deliverAnswerCode() drops it, as it
// takes 0 to 3 only.
std::int32_t GameScreen::answerChosen() {
    const GSContestant* c = answerer(k_buzzerAnswering);
    return c ? c->m_answerChosen : -1;
}

void GameScreen::setAnswerChosen(std::int32_t answer) {
    if (GSContestant* c = answerer(k_buzzerAnswering)) c->m_answerChosen = answer;
}

// --- The dispatcher ---

void GameScreen::dispatchPhase() {
    // Phase and round are read once at entry. A case may set a new phase or even call
    // dispatchPhase() again, and the switch still finishes the case it began.
    const std::int32_t phase = m_gameModel.m_showPhase;
    const std::int32_t round = m_gameModel.m_roundIndex;
    SoundDirector& sound = director();
    switch (phase) {
        case k_roundStart:
            m_introRunning = false;
            m_stageManager.resetTurnDisplay();
            m_stageManager.resetAnswers();
            sound.fadeOutMusic();
            // A one-shot request: clearing it here limits the extra crossfade to one round start.
            if (m_crossfadePending) {
                m_crossfadePending = false;
                sound.crossfadeBackground(3000, soundOf(gs::k_showBackground));
            }
            // This phase returns for each further question of a round, so the light boxes and
            // board screens restart only before the first question of rounds 0 and 2. In round 2
            // the first question fades over 8000 ms and the later ones over 5000 ms.
            if (m_questionList.m_askedInRound != 0) {
                sound.crossfadeBackground(5000, soundOf(gs::k_showBackground));
            } else if (round == 0) {
                m_stage->restartGroup(ShowStage::k_lightBoxes);
                m_stage->restartGroup(ShowStage::k_boardScreens);
            } else if (round == 2) {
                sound.crossfadeBackground(8000, soundOf(gs::k_showBackground));
                m_stage->restartGroup(ShowStage::k_lightBoxes);
                m_stage->restartGroup(ShowStage::k_boardScreens);
            } else {
                sound.crossfadeBackground(5000, soundOf(gs::k_showBackground));
            }
            startRoundPlay();
            break;
        case k_buzzersOpen:
            // Reaching this case means the buzzer time ran out, since onBuzz() changes the phase
            // and stops the timer. The new phase also makes typeQuestionText() show the whole
            // question at its next tick.
            setPhase(k_nobodyBuzzed);
            switchEverySeat(AvatarBehaviourMachine::k_answer, true);
            setKeyedShown(gs::k_buzzerPhase, false);
            armLineEnd(m_announceTurnOrderHandler);
            playRandomLine(k_nobodyBuzzedLines, true);
            break;
        case k_nobodyBuzzed:
            setKeyedShown(gs::k_buzzerPhase, false);
            // This also fills and shows the buttons if they are still hidden, so it has to come
            // before a seat is asked.
            removeOneAnswer();
            askNextInTurn();
            break;
        case k_buzzerAtButton: {
            // Lets the answers open once per buzz: a second dispatch in the same phase finds the
            // flag cleared and does nothing.
            if (!m_answersPending) break;
            m_answersPending = false;
            setKeyedShown(gs::k_buzzerPhase, false);
            const std::int32_t buzzer = m_stageManager.m_firstBuzzer;
            bool helpShown = false;
            GMRPlayerProfile* profile = m_gameModel.profileManager().getCurrentProfile();
            if (isHuman(buzzer) && m_questionHelp && profile && profile->getSavedInformation() == 1) {
                // Cleared so that askNextInTurn() does not show the same help again.
                m_questionHelp = false;
                fillAnswers();
                playSound(gs::k_answersOpenEffect, false, false);
                // fillAnswers() has just enabled the buttons for a human buzzer. They are locked
                // again until the help's time is over and the answer window opens.
                setAnswerButtonsEnabled(false);
                showHelpText(layoutText(gs::k_answerHelpText));
                armShowTimer(m_openBuzzerAnswerHandler, m_qrTimeForShowHelp);
                helpShown = true;
            } else {
                fillAnswers();
                playSound(gs::k_answersOpenEffect, false, false);
            }
            if (isHuman(buzzer)) {
                playRandomLine(
                    gameMode() == GMRGameModelBase::k_modeOnePlayer ? k_turnLines : k_firstSeatLines + buzzer, false);
                m_stage->playCameraOnce(ShowStage::k_firstPodiumCamera + buzzer);
                // With the help up, the timer armed above opens the window. Opening it now would
                // remove the help at once, because openBuzzerAnswer() begins with hideHelp().
                if (!helpShown) openBuzzerAnswer();
            } else {
                // A computer's window opens when the host's line ends, a human's without waiting
                // for it.
                armLineEnd(m_openBuzzerAnswerHandler);
                // The clamp keeps the list within the three seats' lists: a buzzer of -1 would use
                // seat 0's.
                playRandomLine(k_firstSeatLines + std::clamp(buzzer, 0, 2), true);
                // Only the first question of a round begins on the question camera; for later ones
                // startRoundPlay() has already gone to the wide camera.
                if (m_questionList.m_askedInRound == 0) {
                    m_stage->finishCameraMove(ShowStage::k_wideCamera);
                    m_stage->resumeGroup(ShowStage::k_background);
                }
            }
            break;
        }
        case k_buzzerAnswering:
        case k_answeringInTurn: {
            // An answer already taken wins over a timer end that arrives after it.
            if (m_answerGiven) break;
            // askNextInTurn() puts the help up after opening the turn's window, so it can still be
            // showing when the time ends.
            if (phase == k_answeringInTurn && isHelpShown()) hideHelp();
            hideAnswerCountdown();
            setAnswerButtonsEnabled(false);
            // With -1 the seat counts as having made no choice, and recordAnswer() does not count
            // a marker for a human whose time ran out.
            if (GSContestant* c = answerer(k_buzzerAnswering)) c->m_answerChosen = -1;
            playSound(gs::k_timeUpLine, true, true);
            armLineEnd(m_answerTimeUpHandler);
            break;
        }
        case k_afterReveal:
            clearRevealEffects();
            hideAnswerMarkers();
            bindAnswerButtons();
            showCaptionPanel(false);
            // checkQRResults() announces the front seat and erases it, so sorting gives seat
            // order: {2, 0} is announced as 0, then 2.
            std::sort(m_stageManager.m_rightList.begin(), m_stageManager.m_rightList.end());
            // Counted before checkQRResults(), which compares it with m_perRound to choose between
            // another question and the next round. If m_perRound were 3, the third question would
            // bring the count to 3 and end the round.
            ++m_questionList.m_askedInRound;
            // With nobody to announce, the host's line plays first and its end leads to the
            // results check, which then finds the empty list and moves on.
            if (m_stageManager.m_rightList.empty()) {
                armLineEnd(m_checkResultsHandler);
                playRandomLine(k_nobodyRightLines, true);
            } else {
                checkQRResults();
            }
            break;
        case k_nextInTurn:
            setAnswerButtonsEnabled(false);
            nextAnswerer();
            break;
        case k_boardTurn:
            m_stage->playCameraOnce(ShowStage::k_boardCamera);
            continueBoardRound();
            break;
        case k_allAnswered:
            giveShownAnswersLook(false);
            m_stage->finishCameraMove(ShowStage::k_wideCamera);
            m_stage->resumeGroup(ShowStage::k_background);
            armLineEnd(m_revealHandler);
            playRandomLine(k_answerShownLines, true);
            break;
        case k_nextRound:
            startNextRound();
            break;
        case k_passedSpinsToPlay:
        case k_spinOrPass:
            // When the dispatcher runs in either phase, the spin starts as if clicked; there is no
            // button behind it, hence the null.
            onSpinClicked(nullptr);
            break;
        case k_endOfShow:
            startup::postedEndHandler(this, &GameScreen::endShow)->invoke();
            break;
        default:
            break;  // 10, 15, 16 and anything else: nothing
    }
}

void GameScreen::nextAnswerer() {
    // A result equal to m_playerCount means that nobody is left to ask: with three players the
    // seats are 0 to 2 and the value is 3. The show then goes straight on to k_allAnswered.
    const std::int32_t next = m_stageManager.nextToAnswer();
    m_stageManager.setCurrentPlayer(next);
    if (next == m_stageManager.m_playerCount) {
        setPhase(k_allAnswered);
        dispatchPhase();
        return;
    }
    // Depends on the current player set above, as it styles the buttons for a human or a computer.
    styleAnswerButtons();
    askNextInTurn();
}

// --- Rounds ---

void GameScreen::startRoundPlay() {
    // Puts the dispatcher back behind the show timer without starting it; a branch that needs
    // another step arms its own.
    setShowTimerCallback(m_dispatch);
    if (m_gameModel.allSeatsOut()) {
        startup::postedEndHandler(this, &GameScreen::endShow)->invoke();
        return;
    }
    GMRPlayerProfile* profile = m_gameModel.profileManager().getCurrentProfile();
    // Checked before the round is looked at, because the resume may replace the round.
    if (profile && profile->m_hasASaveGame) {
        resumeSavedShow();
        return;
    }
    const std::int32_t round = m_gameModel.m_roundIndex;
    if (round == 1 || round == 3) {
        setPhase(k_boardTurn);
        dispatchPhase();
        return;
    }
    for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat)
        m_stage->restartGroup(ShowStage::k_firstPodiumGlow + seat);
    // Later questions skip the title and the instructions and go straight to the question's intro.
    if (m_questionList.m_askedInRound != 0) {
        m_stage->finishCameraMove(ShowStage::k_wideCamera);
        m_stage->resumeGroup(ShowStage::k_background);
        playQuestionIntro();
        return;
    }
    m_reactionPoseShown = false;
    m_stage->playCameraOnce(ShowStage::k_questionCamera);
    showCaptionPanel(true);
    // Only round 0 has its title slid in here; round 2 goes on to the instructions at once.
    if (round != 0) {
        displayInstruction();
        return;
    }
    dimForRoundTitle();
    setRoundTitleImage(gs::k_roundOneTitle);
    showCaptionPanel(false);
    slideInRoundTitle();
    if (gameMode() == GMRGameModelBase::k_modeOnline) {
        displayInstruction();
        return;
    }
    // displayInstruction() removes an entry at each call, so it works on a copy of the list.
    if (gameMode() == GMRGameModelBase::k_modeLocalPlayers) m_instructionQueue = m_gameModel.copyContestants();
    armShowTimer(m_instruction, m_qrTimeToShowMessage);
}

void GameScreen::resumeSavedShow() {
    GMRPlayerProfile* profile = m_gameModel.profileManager().getCurrentProfile();
    if (!profile) return;
    // Cleared before the checks: the fallback below calls startRoundPlay(), which would otherwise
    // come back here without end.
    profile->m_hasASaveGame = false;
    // A saved show whose records miss a key or whose round is not 0 to 4 cannot be resumed: it
    // is dropped and the show starts from its beginning.
    bool usable = profile->m_round >= 0 && profile->m_round <= 4;
    // This pass only checks and the next one applies, so a save that fails at the last seat has
    // not changed the contestants before it.
    for (std::int32_t seat = 0; usable && seat < m_seatCount; ++seat) {
        const GSContestant* c = m_gameModel.contestantInSeat(seat);
        const FSharedPtr<GSPlayerHistory> record = c ? c->getPlayerInfoRef() : FSharedPtr<GSPlayerHistory>();
        if (!record) {
            usable = false;
            break;
        }
        for (std::int32_t key : {0, 1, 2}) usable = usable && record->m_informationPlayer.count(key) != 0;
    }
    if (!usable) {
        F_LOG(Warn) << "the saved show cannot be resumed: it is dropped and the show starts anew";
        profile->m_player.clear();
        startRoundPlay();
        return;
    }
    // The pass above found a contestant and a record for each of these seats, so neither pointer
    // is checked again.
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
        GSContestant* c = m_gameModel.contestantInSeat(seat);
        const FSharedPtr<GSPlayerHistory> record = c->getPlayerInfoRef();
        c->m_earnedSpins = record->getSavedInformation(GSPlayerHistory::k_earnedSpins);
        c->m_passedSpins = record->getSavedInformation(GSPlayerHistory::k_passedSpins);
        c->m_grumkins = record->getSavedInformation(GSPlayerHistory::k_grumkins);
        m_stage->podiums().setSpinCounter(StageManager::counterOf(seat, StageManager::k_earnedCounter),
                                          c->m_earnedSpins);
        m_stage->podiums().setSpinCounter(StageManager::counterOf(seat, StageManager::k_passedCounter),
                                          c->m_passedSpins);
    }
    setRound(profile->m_round);
    m_gameModel.setShowNumber(profile->m_idShow);
    for (std::int32_t seat = 0; seat < m_seatCount; ++seat)
        m_stage->podiums().setSpinCounter(StageManager::counterOf(seat, StageManager::k_questionSpinsCounter),
                                          m_gameModel.contestantInSeat(seat)->m_earnedSpins);
    const std::int32_t round = m_gameModel.m_roundIndex;
    // A question round with questions left goes on at its next question, without title or
    // instructions.
    if (m_questionList.m_askedInRound < m_questionList.m_perRound && (round == 0 || round == 2)) {
        playQuestionIntro();
        return;
    }
    // The show goes on through k_nextRound, so a save in round 1, 3 or 4 is first set back by one:
    // 3 becomes 2. A question round with no questions left keeps its number.
    if (round == 1 || round == 3 || round == 4) setRound(round - 1);
    setPhase(k_nextRound);
    dispatchPhase();
}

// --- Instruction captions and the question intro ---

void GameScreen::displayInstruction() {
    // With local players each call shows one human's caption, and the timer brings the next call.
    // For human 0, computer 1, human 2 the first call shows seat 0's, the second drops the
    // computer and shows seat 2's, and the third finds the queue empty and starts the intro.
    const std::int32_t mode = gameMode();
    if (mode != GMRGameModelBase::k_modeLocalPlayers) {
        switchEverySeat(AvatarBehaviourMachine::k_idle, false);
        if (mode == GMRGameModelBase::k_modeOnePlayer) showCaptionPanel(false);
        playQuestionIntro();
        return;
    }
    if (m_instructionQueue.empty()) {
        showCaptionPanel(false);
        playQuestionIntro();
        return;
    }
    showCaptionPanel(true);
    // Held by its own pointer, since the erase below removes the queue's entry.
    const FSharedPtr<GSContestant> front = m_instructionQueue.front();
    m_instructionQueue.erase(m_instructionQueue.begin());
    if (front && !front->m_isComputer) {
        // Armed before the seat is checked, so the queue moves on even when a seat has no caption.
        armShowTimer(m_instruction, m_qrTimeToShowMessage);
        const std::int32_t seat = front->m_seatId;
        if (seat >= 0 && seat < 3) setCaption(true, {{gs::k_instructionTexts[seat]}});
        return;
    }
    // A computer or empty entry is passed over at once; the recursion ends because each call
    // shortens the queue.
    displayInstruction();
}

void GameScreen::playQuestionIntro() {
    // Undoes what dimForRoundTitle() and slideInRoundTitle() put up, whether or not the card has
    // finished its slides.
    m_overlay->setVisibleOnOwnerThread(false);
    hideRoundTitle();
    GMRPlayerProfile* profile = m_gameModel.profileManager().getCurrentProfile();
    // The buzz help comes once, before the first question of a one-player show. Returning early
    // skips no line: onBuzzHelpDone() plays the first-question line and arms the buzzers itself.
    if (gameMode() == GMRGameModelBase::k_modeOnePlayer && m_questionList.m_askedInRound == 0 &&
        m_gameModel.m_roundIndex == 0 && profile && profile->getSavedInformation() == 1 && m_questionHelp &&
        !m_buzzHelpShown) {
        m_buzzHelpShown = true;
        showHelpText(layoutText(gs::k_buzzHelpText));
        armShowTimer(m_buzzHelpDoneHandler, m_qrTimeForShowHelp);
        return;
    }
    playRandomLine(m_questionList.m_askedInRound == 0 ? k_firstQuestionLines : k_nextQuestionLines, true);
    armLineEnd(m_openBuzzersHandler);
}

// --- Answers ---

void GameScreen::removeOneAnswer() {
    // Online, the lobby's side takes the answer away on every screen through the relay.
    if (gameMode() == GMRGameModelBase::k_modeOnline)
        bindRelay(BuzzRelay::k_hideAnswerSlot, &GameScreen::hideAnswerButton);
    const FSharedPtr<Question> question = m_questionList.currentQuestion();
    const std::int32_t correct = question ? question->m_correctPosition : 0;
    std::int32_t index = 0;
    // Button 0 stands for the whole set: hidden means the answers have not been filled in. No
    // buzzer's answer has to be spared then, so only the right one is kept.
    if (!isAnswerButtonShown(0)) {
        fillAnswers();
        setAnswerButtonsEnabled(false);
        do index = drawIndex();
        while (index == correct);
    } else {
        const GSContestant* buzzer = m_gameModel.contestantInSeat(m_stageManager.m_firstBuzzer);
        const std::int32_t theirs = buzzer ? buzzer->m_answer : -1;
        // Spares the right answer and the buzzer's own wrong one. With the right answer at 2 and
        // the buzzer's at 0, only 1 or 3 can go; with no buzzer's answer (-1) the second test
        // never matches.
        do index = drawIndex();
        while (index == correct || (theirs != correct && index == theirs));
    }
    m_buzzRelay.dispatchMember(this, &GameScreen::hideAnswerButton, index);
}

void GameScreen::hideAnswerButton(std::int32_t index) {
    // An index outside the buttons is ignored, since it would address some other keyed object.
    if (index < 0 || index >= gs::k_answerButtonCount) return;
    setKeyedShown(gs::k_firstAnswerButton + index, false);
    trace(ShowEvent::k_hiddenAnswer, index);
}

void GameScreen::fillAnswers() {
    const FSharedPtr<Question> question = m_questionList.currentQuestion();
    // Asks for k_buzzerAtButton because the buttons are filled before openBuzzerAnswer() moves the
    // phase on.
    const GSContestant* who = answerer(k_buzzerAtButton);
    for (std::int32_t i = 0; i < gs::k_answerButtonCount; ++i) {
        auto* button = dynamic_cast<FButtonWidget*>(
            m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + i)].get());
        if (!button) continue;
        if (question) {
            // Closes the gap left by the right answer. With it at 2, buttons 0, 1 and 3 take wrong
            // answers 0, 1 and 2. On the right button this value goes unused, so -1 does no harm
            // there.
            std::int32_t wrong = i < question->m_correctPosition ? i : i - 1;
            button->setCaption(i == question->m_correctPosition
                                   ? question->m_correctAnswer
                                   : question->m_wrongAnswers.at(static_cast<std::size_t>(wrong)));
        }
        // Also brings back a button that removeOneAnswer() hid for the previous question.
        button->setVisibleOnOwnerThread(true);
        button->setEnabledOnOwnerThread(who && !who->m_isComputer);
        giveAnswerLook(i, who && !who->m_isComputer);
    }
}

// Changes the skin only; enabling is left to the callers. A missing look or skin leaves the button
// as it was.
void GameScreen::giveAnswerLook(std::int32_t index, bool active) {
    auto* button = dynamic_cast<FButtonWidget*>(
        m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + index)].get());
    const layouts::ObjectHandle* look = objectById(active ? gs::k_answerActiveLook : gs::k_answerInactiveLook);
    if (button && look)
        if (const FButtonSkinRef skin = startup::assetOf<FButtonSkin>(*look)) setButtonLookOnOwnerThread(*button, skin);
}

void GameScreen::giveShownAnswersLook(bool active) {
    for (std::int32_t i = 0; i < gs::k_answerButtonCount; ++i)
        if (isAnswerButtonShown(i)) giveAnswerLook(i, active);
}

FButtonSkinRef GameScreen::answerLook(std::int32_t index) const {
    auto* button = dynamic_cast<FButtonWidget*>(
        m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + index)].get());
    return button ? button->skin() : FButtonSkinRef();
}

void GameScreen::styleAnswerButtons() {
    const bool human = isHuman(m_stageManager.m_currentPlayer);
    for (std::int32_t i = 0; i < gs::k_answerButtonCount; ++i) {
        // A removed answer stays out: only the buttons still shown are enabled and styled.
        if (!isAnswerButtonShown(i)) continue;
        if (auto* button = dynamic_cast<FButtonWidget*>(
                m_gameLayout.keyed[static_cast<std::size_t>(gs::k_firstAnswerButton + i)].get()))
            button->setEnabledOnOwnerThread(human);
        giveAnswerLook(i, human);
    }
}

void GameScreen::announceBoardPlayer() {
    const std::int32_t seat = m_stageManager.m_currentPlayer;
    // Outside the three seats no line plays and the dispatcher is not armed. nextAnswerer() can
    // leave such a value, 3 with three players.
    if (seat < 0 || seat > 2) return;
    armLineEnd(m_dispatch);
    // The seats' lists lie k_seatListStride apart, so seat 2 uses the first list plus twice the
    // stride.
    playRandomLine(k_boardPlayerLines + k_seatListStride * seat, true);
}
