/*
 * Turns the contestants' answers, spins and winnings into play order, pass targets and winners,
 * and writes the numbers to the podium counters while a host is attached. A round start comes
 * first: it stores the host and fixes m_playerCount, the bound of later loops over the seats.
 * buildBoardOrder then fills two lists, the queue of seats with earned spins and the wider list of
 * active seats, which later calls read and shrink. The lists hold seat numbers only, so spins and
 * winnings are read afresh from the contestants.
 */
#include "Agnostic/Model/StageManager.h"

#include "Agnostic/Model/GMRGameModel.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// An absent value leaves the list as it is, so a clip number that a profile holds twice or that
// lies outside the pool is skipped.
void eraseFirst(std::vector<std::int32_t>& list, std::int32_t value) {
    const auto at = std::find(list.begin(), list.end(), value);
    if (at != list.end()) list.erase(at);
}

}  // namespace

GSContestant* StageManager::contestant(std::int32_t seat) const { return m_owner->contestantInSeat(seat); }

bool StageManager::isOut(std::int32_t seat) const { return m_owner->isSeatOut(seat); }

std::int32_t StageManager::seatCount() const { return m_owner->seatCount(); }

void StageManager::setCurrentPlayer(std::int32_t seat) {
    // The comparison must precede the assignment; afterwards both seats would be equal and the
    // flag would stay set.
    if (seat != m_currentPlayer) m_skipFlag = false;
    m_currentPlayer = seat;
}

// --- Rounds and questions ---

void StageManager::startRound(StageManagerHost* host) {
    // Stored first because loadGrumkinClips fetches the clips through it. With null, the counters
    // stay unwritten and the clip lists empty, while the seat bookkeeping goes on.
    m_gameScreen = host;
    m_firstBuzzer = -1;
    m_passTarget = -1;
    if (m_gameScreen) m_gameScreen->hideSkipButton();
    loadGrumkinClips();
    m_playerCount = seatCount();
}

void StageManager::startQuestionRound(StageManagerHost* host) {
    // Must run before resetAnswers, which loops up to the m_playerCount set here.
    startRound(host);
    resetAnswers();
    if (m_gameScreen) m_gameScreen->hideSpinOrPassPanel();
    m_rightList.clear();
    m_skipFlag = false;
}

void StageManager::resetAnswers() {
    for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
        if (GSContestant* c = contestant(seat)) c->m_answer = -1;
    }
}

void StageManager::scoreAnswer(GSContestant& c) {
    const FSharedPtr<Question> question = m_owner->m_questionList.currentQuestion();
    if (!question || c.m_answer != question->m_correctPosition) return;
    // Spins add up on each call, while the search below lists the seat only once, so call this
    // once per contestant and question. A first buzzer holding 2 spins goes to 5, anyone else to
    // 3.
    c.m_earnedSpins += c.m_seatId == m_firstBuzzer ? 3 : 1;
    if (std::find(m_rightList.begin(), m_rightList.end(), c.m_seatId) == m_rightList.end())
        m_rightList.push_back(c.m_seatId);
}

void StageManager::showQuestionSpins(const GSContestant& c) {
    // The seat limits keep the counter number in range: seat 2 gives 2 * 4 + 1 = 9.
    if (c.m_seatId < 0 || c.m_seatId >= GMRShowState::k_seats || !m_gameScreen) return;
    m_gameScreen->podiums().setSpinCounter(counterOf(c.m_seatId, k_questionSpinsCounter), c.m_earnedSpins);
}

// A snapshot: later changes of m_firstBuzzer, including the reset in startRound, do not reach this
// pointer until the next call.
void StageManager::recordBuzzerContestant() { m_buzzerContestant = contestant(m_firstBuzzer); }

std::int32_t StageManager::nextToAnswer() const {
    for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
        const GSContestant* c = contestant(seat);
        // Four grumkins put a contestant out, and -1 is the mark resetAnswers leaves for no answer
        // yet.
        if (c && c->m_grumkins < 4 && c->m_answer == -1) return seat;
    }
    return m_playerCount;
}

// --- Board rounds ---

void StageManager::selectFirstActivePlayer() {
    for (std::int32_t seat = 0; seat < GMRShowState::k_seats; ++seat) {
        const GSContestant* c = contestant(seat);
        if (c && c->m_grumkins < 4) {
            m_currentPlayer = seat;
            return;
        }
    }
    // Everybody is out: nobody plays (the seat count), never the seat of an earlier turn.
    m_currentPlayer = seatCount();
}

void StageManager::buildBoardOrder(std::int32_t round) {
    m_boardQueue.clear();
    m_activePlayers.clear();
    resetAnswers();
    // For any other round both lists stay empty, with the answers already cleared.
    if (round != 1 && round != 3) return;
    std::vector<std::pair<std::int32_t, std::int32_t>> keyed;
    for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
        const GSContestant* c = contestant(seat);
        if (!c || isOut(seat)) continue;
        keyed.emplace_back(round == 1 ? c->m_earnedSpins : c->m_winnings, seat);
    }
    // Pairs compare by key, then by seat, which settles ties. In round 1, earned spins of 3, 1 and
    // 0 for seats 0, 1 and 2 give the active list 2, 1, 0 and the queue 1, 0.
    std::sort(keyed.begin(), keyed.end());
    for (const auto& [key, seat] : keyed) {
        m_activePlayers.push_back(seat);
        // Earned spins decide here in round 3 too, where the key is winnings. A seat without any
        // stays active and can still be chosen as a pass target.
        if (contestant(seat)->m_earnedSpins > 0) m_boardQueue.push_back(seat);
    }
}

std::int32_t StageManager::frontOfBoardQueue() const {
    return m_boardQueue.empty() ? seatCount() : m_boardQueue.front();
}

void StageManager::choosePassTarget() {
    std::vector<std::int32_t> candidates;
    // Walks the seats and not m_activePlayers, which is in play order, so that the stable sort
    // starts from seat order. With seat 0 playing and seats 1 and 2 both on 800, seat 1 becomes
    // the target.
    for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
        if (seat == m_currentPlayer || !contestant(seat)) continue;
        if (std::find(m_activePlayers.begin(), m_activePlayers.end(), seat) != m_activePlayers.end())
            candidates.push_back(seat);
    }
    // Equal winnings keep seat order: a stable sort, never a random tie-break.
    std::stable_sort(candidates.begin(), candidates.end(), [this](std::int32_t a, std::int32_t b) {
        return contestant(a)->m_winnings > contestant(b)->m_winnings;
    });
    if (m_owner->gameMode() == GMRGameModelBase::k_modeOnline) return;
    // No other seat is active: no target (-1), never the target of an earlier pass.
    setPassTarget(candidates.empty() ? -1 : candidates.front());
}

std::int32_t StageManager::spinsInPlay() const {
    std::int32_t sum = 0;
    // Sums over the active list, not the queue, so passed spins of a seat without earned ones
    // count as well.
    for (std::int32_t seat : m_activePlayers) {
        if (const GSContestant* c = contestant(seat)) sum += c->m_earnedSpins + c->m_passedSpins;
    }
    return sum;
}

void StageManager::inactivatePlayer(std::int32_t seat) {
    // Both searches come before either erase, so a seat missing from one list leaves the other
    // untouched. removeFrontPlayer takes a seat off the queue only, so calling this afterwards for
    // the same seat raises the error.
    const auto inQueue = std::find(m_boardQueue.begin(), m_boardQueue.end(), seat);
    if (inQueue == m_boardQueue.end())
        raiseError(beginError(F_SOURCE_TAG)
                   << "ERROR (StageManager::inactivatePlayer) : Could not find a player with id " << seat);
    const auto active = std::find(m_activePlayers.begin(), m_activePlayers.end(), seat);
    if (active == m_activePlayers.end())
        raiseError(beginError(F_SOURCE_TAG)
                   << "ERROR (StageManager::inactivatePlayer) : Could not find a player with id " << seat);
    m_boardQueue.erase(inQueue);
    m_activePlayers.erase(active);
}

void StageManager::removeFrontPlayer() {
    if (m_boardQueue.empty()) raiseError(beginError(F_SOURCE_TAG) << "ERROR (StageManager::removeFrontPlayer)");
    m_boardQueue.erase(m_boardQueue.begin());
}

const std::vector<std::int32_t>& StageManager::computeWinners() {
    m_winners.clear();
    std::int32_t best = 0;
    for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
        const GSContestant* c = contestant(seat);
        if (!c || isOut(seat)) continue;
        // The test above 0 is needed because best starts at 0; without it, contestants with
        // nothing would win. Winnings of 500, 900 and 900 give the list 0, then 1, then 1 and 2.
        // The list is empty when nobody has money.
        if (c->m_winnings == best && c->m_winnings > 0) {
            m_winners.push_back(seat);
        } else if (c->m_winnings > best) {
            best = c->m_winnings;
            m_winners.assign(1, seat);
        }
    }
    return m_winners;
}

void StageManager::removeGrumkin() {
    GSContestant* c = contestant(m_currentPlayer);
    // With no grumkin to take, light and count both stay, so the count cannot drop below 0.
    if (!c || c->m_grumkins < 1) return;
    if (m_gameScreen) m_gameScreen->podiums().removeGrumkinLight(m_currentPlayer);
    c->m_grumkins -= 1;
}

// --- Counters ---

void StageManager::showWinnings() {
    if (!m_gameScreen) return;
    for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
        if (const GSContestant* c = contestant(seat))
            m_gameScreen->podiums().setCashCounter(counterOf(seat, k_winningsCounter), c->m_winnings);
    }
}

void StageManager::showBoardSpins() {
    for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
        const GSContestant* c = contestant(seat);
        if (!c) continue;
        // A count of 0 is not written, so that counter keeps what it showed before.
        if (c->m_earnedSpins > 0) showEarnedSpins(seat, c->m_earnedSpins);
        if (c->m_passedSpins > 0) showPassedSpins(seat, c->m_passedSpins);
    }
}

void StageManager::showEarnedSpins(std::int32_t seat, std::int32_t value) {
    if (seat < 0 || seat >= GMRShowState::k_seats || !m_gameScreen) return;
    m_gameScreen->podiums().setSpinCounter(counterOf(seat, k_earnedCounter), value);
}

void StageManager::showPassedSpins(std::int32_t seat, std::int32_t value) {
    if (seat < 0 || seat >= GMRShowState::k_seats || !m_gameScreen) return;
    m_gameScreen->podiums().setSpinCounter(counterOf(seat, k_passedCounter), value);
}

void StageManager::resetTurnDisplay() {
    if (m_gameScreen) {
        m_gameScreen->hideSpinOrPassPanel();
        for (std::int32_t seat = 0; seat < m_playerCount; ++seat) {
            if (const GSContestant* c = contestant(seat))
                m_gameScreen->podiums().setSpinCounter(counterOf(seat, k_questionSpinsCounter), c->m_earnedSpins);
        }
    }
    m_rightList.clear();
    // Also clears the skip flag if a player was still current.
    setCurrentPlayer(-1);
}

// --- Grumkin clips ---

std::vector<std::int32_t>* StageManager::profileClips() const {
    // Points into the profile's own array, so changes made through it are changes to the profile;
    // null without a current profile.
    GMRPlayerProfile* profile = m_owner->profileManager().getCurrentProfile();
    return profile ? &profile->getSavedArray() : nullptr;
}

void StageManager::loadGrumkinClips() {
    m_grumkinClips.clear();
    m_grumkinClipSounds.clear();
    if (m_gameScreen) {
        m_grumkinClips = m_gameScreen->grumkinClips();
        m_grumkinClipSounds = m_gameScreen->grumkinClipSounds();
    }
    // The pool starts as 0 to 48 and loses each clip the profile has seen: seen clips 0 and 2
    // leave 1 and 3 to 48. It may end up empty, and takeGrumkinClip then refills it.
    m_unseenClips.resize(k_clipCount);
    std::iota(m_unseenClips.begin(), m_unseenClips.end(), 0);
    if (const std::vector<std::int32_t>* seen = profileClips()) {
        for (std::int32_t clip : *seen) eraseFirst(m_unseenClips, clip);
    }
}

FSharedPtr<SceneProxy> StageManager::takeGrumkinClip() {
    std::vector<std::int32_t>* seen = profileClips();
    if (m_unseenClips.empty()) {
        m_unseenClips.resize(k_clipCount);
        std::iota(m_unseenClips.begin(), m_unseenClips.end(), 0);
        // The profile's list restarts together with the pool; otherwise the next load would strike
        // out the clips again.
        if (seen) seen->clear();
    }
    auto* random = getService<FRandomService>(FEngine::k_slotRandom);
    const std::int32_t last = static_cast<std::int32_t>(m_unseenClips.size()) - 1;
    // After the refill the pool holds at least one clip, so last is 0 or more. Without a random
    // service the lowest unseen clip is taken, as the pool stays in ascending order.
    const std::int32_t k = random ? random->range(0, last) : 0;
    m_chosenClip = m_unseenClips[static_cast<std::size_t>(k)];
    m_unseenClips.erase(m_unseenClips.begin() + k);
    // Recorded before the host's list is checked, so a clip the host lacks is used up too and the
    // result is empty.
    if (seen) seen->push_back(m_chosenClip);
    const auto clip = static_cast<std::size_t>(m_chosenClip);
    if (clip >= m_grumkinClips.size() || !m_grumkinClips[clip]) return {};
    return FSharedPtr<SceneProxy>::wrap(new SceneProxy(m_grumkinClips[clip]));
}

FSharedPtr<FSoundAsset> StageManager::getCurrentImageRef() const {
    const auto clip = static_cast<std::size_t>(m_chosenClip);
    // Before the first take the number is -1, which the cast turns into a huge index, hence the
    // sign test. The number survives a new round, as loadGrumkinClips leaves it alone.
    if (m_chosenClip < 0 || clip >= m_grumkinClipSounds.size()) return {};
    return m_grumkinClipSounds[clip];
}
