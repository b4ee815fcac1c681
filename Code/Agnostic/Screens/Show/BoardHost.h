// BoardHost: what the big board asks of the show around it: the game screen's layout objects,
// host lines and handlers, the stage manager's turn bookkeeping, the stage scene's cameras and
// lights, and the contestants' behaviour machines. The game screen implements it; the board
// calls nothing of the show but through it.
//
// Threads: the application thread, except where the board's direct delegates run (the jump and
// the redraw read boardStopArmed and keyed objects on the draining thread).
#pragma once

#include "Graph/FSceneObject2D.h"
#include "Images/FImage.h"
#include "Utilities/FDelegate.h"

#include <cstdint>

class BoardHost {
public:
    virtual ~BoardHost() = default;

    // ---- the game screen's layout (folder 5)
    // Keyed object `index`; null when the layout has none.
    virtual FSceneObject2D* keyedObject(std::int32_t index) = 0;
    // The picture of object id `id`.
    virtual FImageRef picture(std::int32_t id) = 0;

    // ---- the game screen
    // The board runs and waits for the current contestant's stop.
    virtual bool boardStopArmed() const = 0;
    virtual void onStopClicked() = 0;
    virtual void onBoardOptionAClicked() = 0;
    virtual void onBoardOptionBClicked() = 0;
    virtual void dispatchPhase() = 0;
    virtual void setShowPhase(std::int32_t phase) = 0;
    // The show intro is running; its next step after `delay` ms (the show timer).
    virtual bool introRunning() const = 0;
    virtual void continueIntroAfter(std::int32_t delay) = 0;
    // Plays a random line of host-line list `list` (0 to 81).
    virtual void playRandomLine(std::int32_t list, bool notifyAtEnd, bool secondFlag) = 0;
    // The line-end callback (replacing the previous one; null clears it).
    virtual void setLineEndCallback(const FDelegate<void()>* callback) = 0;
    // Sound director: the board's music, background and background fade.
    virtual void playMusic(std::int32_t soundId) = 0;
    virtual void playBackground(std::int32_t soundId) = 0;
    virtual void fadeBackground(std::int32_t volume, std::int32_t milliseconds) = 0;
    // The background back to the effects volume over 500 ms, flagged as restored.
    virtual void restoreBackground() = 0;
    // The grumkin sequence.
    virtual void playLandingCrowd() = 0;
    virtual void playGrumkinClip() = 0;
    virtual void showGrumkinOnPodium() = 0;
    virtual void onGrumkinClipEnd() = 0;
    // The stage view back in the rectangle the game screen keeps for it.
    virtual void restoreStageView() = 0;
    // The face-off views' avatars of the last spin: built for the two seats, and deleted.
    virtual void buildFaceOffAvatars(std::int32_t spinningSeat, std::int32_t opponentSeat) = 0;
    virtual void deleteFaceOffAvatars() = 0;

    // ---- the stage scene
    // Rewinds camera `camera`, plays it once and makes it current.
    virtual void playStageCamera(std::int32_t camera) = 0;
    virtual void addGrumkinLights(std::int32_t count, std::int32_t seat) = 0;

    // ---- the stage manager
    virtual std::int32_t currentPlayer() const = 0;
    virtual bool skipFlag() const = 0;
    virtual std::int32_t spinsInPlay() const = 0;
    virtual std::int32_t activePlayerCount() const = 0;
    virtual void choosePassTarget() = 0;
    virtual void removeGrumkin() = 0;
    virtual void showPassedSpins(std::int32_t seat, std::int32_t count) = 0;
    virtual void showEarnedSpins(std::int32_t seat, std::int32_t count) = 0;
    virtual void showBoardSpins() = 0;
    virtual void showWinnings() = 0;
    // A contestant's fourth grumkin: its spins gone, it leaves the board play and the front of
    // the queue plays next. True when that ends the big-board play (the one-player show's human,
    // or everybody out): the show phase is then the next round's, for the dispatcher.
    virtual bool putSeatOut(std::int32_t seat) = 0;

    // ---- the contestants' behaviour machines
    virtual void switchBehaviour(std::int32_t seat, std::int32_t state) = 0;

protected:
    BoardHost() = default;
    BoardHost(const BoardHost&) = default;
    BoardHost& operator=(const BoardHost&) = default;
};
