// StageManager: the turn bookkeeping of a show: who buzzed first, whose turn it is, who answered
// the current question right, the play order of a big-board round and the contestants still in
// it, the target of a pass, the winners, the skip flag of a computer turn and the pool of
// grumkin clips. It writes the contestants' numbers onto the podium counters through its host,
// the game screen of the running show. One lives in the game model for the model's whole life
// and serves every show; contestants are named by seat (0 to 2).
//
// Threads: the application thread; it takes no lock.
#pragma once

#include "Agnostic/Model/GMRShowState.h"
#include "Agnostic/Model/ShowPodiums.h"
#include "Audio/FSoundAsset.h"
#include "Graph/SceneProxy.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <vector>

class GMRGameModel;
class GSContestant;

// What the stage manager asks of the game screen of the running show.
class StageManagerHost {
public:
    // The podiums of the show's stage.
    virtual ShowPodiums& podiums() = 0;
    virtual void hideSkipButton() = 0;
    virtual void hideSpinOrPassPanel() = 0;
    // The grumkin clips (animated images) and their sounds, clip number i at index i.
    virtual std::vector<FAssetRef> grumkinClips() = 0;
    virtual std::vector<FSharedPtr<FSoundAsset>> grumkinClipSounds() = 0;

protected:
    ~StageManagerHost() = default;
};

class StageManager {
public:
    static constexpr std::int32_t k_clipCount = 49;
    static constexpr std::int32_t k_countersPerSeat = 4;
    enum Counter : std::int32_t { k_winningsCounter = 0, k_questionSpinsCounter, k_earnedCounter, k_passedCounter };
    // The podium counter's number (0-11) of a seat: the one way the show addresses a counter.
    static constexpr std::int32_t counterOf(std::int32_t seat, Counter counter) {
        return seat * k_countersPerSeat + counter;
    }

    explicit StageManager(GMRGameModel* owner) : m_owner(owner) {}
    StageManager(const StageManager&) = delete;
    StageManager& operator=(const StageManager&) = delete;

    // Round start: the host, no first buzzer, no pass target, the skip button hidden, the clip
    // pool loaded from the current profile, the seats in play counted.
    void startRound(StageManagerHost* host);
    // Once a show, when every seat's avatar is built: startRound, answers cleared, the
    // spin-or-pass panel hidden, no right answerers, skip flag clear.
    void startQuestionRound(StageManagerHost* host);
    // answer = -1 for the seats in play.
    void resetAnswers();
    // A right answer scores 3 spins for the first buzzer and 1 for anyone else at once.
    void scoreAnswer(GSContestant& contestant);
    void showQuestionSpins(const GSContestant& contestant);
    void recordBuzzerContestant();
    // The lowest seat in play not out and without an answer; playerCount when none.
    std::int32_t nextToAnswer() const;
    // The lowest seat not out becomes the current player; nobody (the seat count) when all are.
    void selectFirstActivePlayer();
    // The board round's play order: round 1 by earned spins, round 3 by winnings, fewest first,
    // ties by seat; the queue holds those with earned spins.
    void buildBoardOrder(std::int32_t round);
    // The queue's front seat; the seat count when it is empty.
    std::int32_t frontOfBoardQueue() const;
    // In the local modes the richest active seat other than the current player (the lower seat
    // on a tie), -1 when no other seat is active; the online mode leaves the target as it is.
    void choosePassTarget();
    void setPassTarget(std::int32_t seat) { m_passTarget = seat; }
    std::int32_t spinsInPlay() const;
    // Takes the seat out of both board lists; a seat missing from either raises the engine error.
    void inactivatePlayer(std::int32_t seat);
    // Takes the front seat off the play queue; an empty queue raises the engine error.
    void removeFrontPlayer();
    // Every seat still in with the top winnings above 0, in seat order.
    const std::vector<std::int32_t>& computeWinners();
    void removeGrumkin();
    void showWinnings();
    void showBoardSpins();
    void showEarnedSpins(std::int32_t seat, std::int32_t value);
    void showPassedSpins(std::int32_t seat, std::int32_t value);
    void resetTurnDisplay();
    // A new proxy over a clip the profile has not seen yet (all 49 again once every one was
    // shown); the clip's number is recorded in the profile. Empty when the host has no such clip.
    FSharedPtr<SceneProxy> takeGrumkinClip();
    void loadGrumkinClips();
    // The sound of the clip taken last; empty when there is none.
    FSharedPtr<FSoundAsset> getCurrentImageRef() const;

    // Sets the current player; the skip flag clears when the player changes.
    void setCurrentPlayer(std::int32_t seat);
    // Seats in play: the player count in game mode 2, else 3.
    std::int32_t seatCount() const;

    StageManagerHost* m_gameScreen = nullptr;
    std::vector<std::int32_t> m_rightList;
    std::vector<std::int32_t> m_boardQueue;
    std::vector<std::int32_t> m_activePlayers;
    GSContestant* m_buzzerContestant = nullptr;
    std::int32_t m_firstBuzzer = -1;
    std::int32_t m_currentPlayer = -1;
    std::int32_t m_passTarget = -1;
    std::vector<std::int32_t> m_winners;
    bool m_skipFlag = false;
    std::vector<FAssetRef> m_grumkinClips;
    std::vector<std::int32_t> m_unseenClips;
    std::vector<FSharedPtr<FSoundAsset>> m_grumkinClipSounds;
    std::int32_t m_chosenClip = -1;
    std::int32_t m_playerCount = GMRShowState::k_seats;

private:
    GSContestant* contestant(std::int32_t seat) const;
    bool isOut(std::int32_t seat) const;
    std::vector<std::int32_t>* profileClips() const;

    GMRGameModel* m_owner;
};
