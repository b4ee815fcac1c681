// Player actions: answers, spins and passes, from the buttons, the keys, the computer's
// decisions and the relay.
#include "Agnostic/Avatars/ContestantAvatars.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Model/AvatarBehaviourMachine.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"

#include <algorithm>

namespace gs = layouts::gamescreen;

// Turns a player's choice of spin, pass or answer into changes of game state, lights, sound and
// phase. The two button handlers send their action through the relay with onPlayerAction as its
// target, and onPlayerAction sorts it into one of three branches. A spin goes on to takeSpin, a
// pass moves spins and the turn to another seat, and the remaining values are treated as answers,
// scored according to the phase in force on entry. The pose functions stand apart: they keep one
// flag per pose and start the guest's animation for certain shows.
void GameScreen::onSpinClicked(FButtonWidget*) {
    setFocus(nullptr);  // the screen itself
    m_buzzRelay.dispatchMember(this, &GameScreen::onPlayerAction, k_actionSpin);
}

void GameScreen::onPassClicked(FButtonWidget*) {
    hideSpinOrPassPanel();
    m_buzzRelay.dispatchMember(this, &GameScreen::onPlayerAction, k_actionPass);
}

bool GameScreen::isPoseShown(Pose pose) const {
    switch (pose) {
        case Pose::k_reaction:
            return m_reactionPoseShown;
        case Pose::k_decision:
            return m_decisionPoseShown;
        case Pose::k_bigWin:
            return m_bigWinPoseShown;
    }
    return false;
}

void GameScreen::setPoseShown(Pose pose) {
    switch (pose) {
        case Pose::k_reaction:
            m_reactionPoseShown = true;
            break;
        case Pose::k_decision:
            m_decisionPoseShown = true;
            break;
        case Pose::k_bigWin:
            m_bigWinPoseShown = true;
            break;
    }
}

// Acts only for show numbers listed in the table; any other show falls out of the loop with
// nothing played.
void GameScreen::playGuestPose(bool blend) {
    static constexpr struct {
        std::int32_t show;
        const char* animation;
    } k_poses[] = {
        {3, "database/animation/gameshows/poses/male/relaxed/chm_atr_loopbreakext_0001.anm"},
        {7, "database/animation/gameshows/poses/female/shy/chf_atshy_loopbreakext_0001.anm"},
        {11, "database/animation/gameshows/poses/female/nervous/chf_atn_loopbreakext_0001.anm"},
        {15, "database/animation/gameshows/poses/male/relaxed/chm_atr_loopbreakext_0001.anm"},
        {19, "database/animation/gameshows/poses/male/nervous/chm_atn_loopbreakext_0002.anm"},
    };
    const GSContestant* guest = m_gameModel.contestantInSeat(1);
    // A missing guest or behaviour gives a null avatar, which the dynamic_cast below turns into
    // null again, so playback is skipped without a separate test.
    ContestantAvatar* avatar = guest && guest->m_behaviour ? guest->m_behaviour->m_avatar : nullptr;
    for (const auto& pose : k_poses) {
        if (pose.show != m_gameModel.m_showNumber) continue;
        if (auto* figure = dynamic_cast<GameAvatarAdapter*>(avatar))
            figure->avatar().playNamedAnimation(pose.animation, blend);
        return;
    }
}

void GameScreen::onPlayerAction(std::int32_t action) {
    // Runs before the action is sorted, so the ping-pong mode a pass sets on a podium glow comes
    // after this restart and is not undone by it.
    for (std::int32_t seat = 0; seat < GMRGameModel::k_seats; ++seat)
        m_stage->restartGroup(ShowStage::k_firstPodiumGlow + seat);

    if (action == k_actionSpin) {
        startup::postedEndHandler(this, &GameScreen::takeSpin)->invoke();
        return;
    }

    if (action == k_actionPass) {
        // The choice is made: its time limit must not start the next turn over the pass's lines.
        stopShowTimer();
        // Copied once so that every later step of this pass takes the same path, even if the
        // manager's flag changes meanwhile.
        const bool skip = m_stageManager.m_skipFlag;
        if (!skip) hideSkipButton();
        const std::int32_t passer = m_stageManager.m_currentPlayer;
        GSContestant* from = m_gameModel.contestantInSeat(passer);
        switchState(passer, AvatarBehaviourMachine::k_passState);
        if (passer >= 0 && passer <= 2)
            m_stage->setGroupMode(ShowStage::k_firstPodiumGlow + passer, ShowStage::k_modePingPong);
        m_stageManager.removeFrontPlayer();
        // The passer's own landing is not the target's to be applauded for.
        if (m_board) m_board->setLastGain(0);
        if (skip) armLineEnd(Handler());

        // Shared ending for both cases where the pass has no taker. The phase, and round 3 when
        // the round index is 1, must be set before dispatchPhase acts on them.
        const auto endBoardPlay = [this] {
            setPhase(k_nextRound);
            if (m_gameModel.m_roundIndex == 1) setRound(3);
            dispatchPhase();
        };
        if (seatsOut() >= 2) {
            endBoardPlay();
            return;
        }

        m_stageManager.choosePassTarget();
        std::int32_t target = m_stageManager.m_passTarget;
        // The range test comes first so that isSeatOut is never asked about a seat outside the
        // game.
        const auto usable = [&](std::int32_t seat) {
            return seat >= 0 && seat < m_seatCount && seat != passer && !m_gameModel.isSeatOut(seat);
        };
        if (!usable(target)) {
            // Falls back to the lowest usable seat: with three seats, passer 0 and seat 1 out, the
            // target becomes 2.
            for (std::int32_t seat = 0; seat < m_seatCount; ++seat) {
                if (usable(seat)) {
                    target = seat;
                    break;
                }
            }
        }
        // Nobody can take the spins (no other seat is still in the board play): the play ends.
        if (!usable(target)) {
            endBoardPlay();
            return;
        }
        GSContestant* to = m_gameModel.contestantInSeat(target);
        if (from && to) {
            // Only earned spins travel, and they arrive as passed spins: 4 earned added to a
            // target's 1 passed gives 5. The passer's own passed spins are cleared, not handed
            // over. The sum must precede the zeroing.
            to->m_passedSpins += from->m_earnedSpins;
            m_stageManager.showPassedSpins(target, to->m_passedSpins);
            from->m_earnedSpins = 0;
            m_stageManager.showEarnedSpins(passer, 0);
            from->m_passedSpins = 0;
            m_stageManager.showPassedSpins(passer, 0);
        }
        trace(ShowEvent::k_pass, passer, target);
        auto& queue = m_stageManager.m_boardQueue;
        // A target already queued keeps its place, so the front may be another seat: with 2, 1
        // queued and target 1, seat 2 plays next.
        if (std::find(queue.begin(), queue.end(), target) == queue.end()) queue.insert(queue.begin(), target);
        const std::int32_t next = queue.empty() ? m_stageManager.seatCount() : queue.front();
        setPhase(k_boardTurn);
        m_stageManager.setCurrentPlayer(next);
        // Normally the next player is announced when the pass line ends; when skipping, no line
        // plays, so the announcement is made directly.
        if (!skip) {
            if (target >= 0 && target <= 2) {
                playSound(gs::k_passLines[target], true, true);
                m_stage->setGroupMode(ShowStage::k_firstPodiumGlow + target, ShowStage::k_modePingPong);
            }
            armLineEnd(m_announceBoardPlayerHandler);
        } else {
            announceBoardPlayer();
        }
        playSound(gs::k_passEffect, false, false);
        return;
    }

    // An answer.
    setShowTimerCallback(m_dispatch);
    // Kept in a local because setPhase below changes the phase, while the later branches need the
    // one the answer arrived in.
    const std::int32_t phase = m_gameModel.m_showPhase;
    if (phase == k_nobodyBuzzed || phase == k_nextInTurn || phase == k_buzzerAtButton ||
        m_gameModel.allContestantsAnswered())
        return;
    if (action < 0 || action > 3) return;
    // Must precede the lookup below, which finds the answering contestant through the current
    // player.
    if (phase == k_buzzerAnswering) m_stageManager.setCurrentPlayer(m_stageManager.m_firstBuzzer);
    GSContestant* who = m_gameModel.contestantInSeat(m_stageManager.m_currentPlayer);
    if (!who) return;
    switchState(who->m_seatId, AvatarBehaviourMachine::k_idle);
    // Stored before scoring, since scoreAnswer receives only the contestant.
    who->m_answer = action;
    trace(ShowEvent::k_answer, who->m_seatId, action);
    m_stageManager.scoreAnswer(*who);
    trace(ShowEvent::k_score, who->m_seatId, who->m_earnedSpins);
    if (phase == k_buzzerAnswering) {
        armLineEnd(m_askNextInTurnHandler);
        playRandomLine(k_afterBuzzLines, true);
        // From here a further answer is dropped by the phase test above until the phase moves on.
        setPhase(k_nobodyBuzzed);
        if (!who->m_isComputer) {
            m_stage->finishCameraMove(ShowStage::k_wideCamera);
            m_stage->resumeGroup(ShowStage::k_background);
        }
        removeOneAnswer();
        playSound(gs::k_answerEffect, false, false);
        m_answerGiven = false;
    } else if (phase == k_answeringInTurn) {
        // This answer is already stored, so the last contestant to answer moves the show on at
        // once; otherwise the timer dispatches the next turn after a delay.
        if (m_gameModel.allContestantsAnswered()) {
            setPhase(k_allAnswered);
            dispatchPhase();
        } else {
            setPhase(k_nextInTurn);
            armShowTimer(m_dispatch, k_nextInTurnDelayMs);
        }
        m_answerGiven = false;
    }
}
