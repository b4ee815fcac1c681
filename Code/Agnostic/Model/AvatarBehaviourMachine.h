// AvatarBehaviourMachine: the state machine of one contestant. It keeps the contestant's avatar
// acting in step with the show (idle, waiting at the buzzer, thinking, hitting the button,
// cheering, losing, passing, applauding) and it is the computer opponent: in the states where a
// contestant acts, a computer-played one decides when to buzz, which answer to give and whether
// to spin or pass, and acts through the same operations of the show floor (the game screen) that
// a human's key or click reaches.
//
// States by number: 0 idle, 1 start, 2 wait to buzz, 3 answer, 4 spin or pass, 5 applause,
// 6 reaction after the reveal, 7 pass, 8 win, 9 lose, 10 hit the button. The show switches them
// with switchActiveObject; a few move on by themselves when the show phase changes or when their
// animation ends.
//
// The avatar reports the end of an animation on the drawing thread; the machine posts each
// report to the application thread (its dispatcher), where the step runs, in report order. A
// report that arrives after the machine is gone does nothing.
//
// Threads: the application thread, except the avatar's end reports (drawing thread), which only
// post.
#pragma once

#include "Agnostic/Model/ContestantAvatar.h"
#include "Agnostic/Model/ShowFloor.h"
#include "Utilities/FDelegate.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class GMRGameModel;
class GSContestant;
class AvatarBehaviourMachine;

class AvatarBehaviourState {
public:
    AvatarBehaviourState(AvatarBehaviourMachine& machine, std::int32_t id) : m_machine(machine), m_id(id) {}
    virtual ~AvatarBehaviourState() = default;
    std::int32_t id() const { return m_id; }
    virtual void enter() {}
    virtual void update(std::int32_t /*elapsedMs*/) {}
    virtual void exit() {}

protected:
    AvatarBehaviourMachine& m_machine;

private:
    std::int32_t m_id;
};

// The current and the previous state of a machine.
struct AvatarStateSlot {
    AvatarBehaviourState* m_active = nullptr;
    AvatarBehaviourState* m_previous = nullptr;
};

// previous := active; the active state's exit runs; active := newState; its enter runs. No
// check against the state already active: switching to it runs its enter again.
void switchActiveObject(AvatarBehaviourState* newState, AvatarStateSlot& slot);

class AvatarBehaviourMachine {
public:
    static constexpr std::int32_t k_stateCount = 11;
    enum StateId : std::int32_t {
        k_idle = 0,
        k_start = 1,
        k_waitToBuzz = 2,
        k_answer = 3,
        k_spinOrPass = 4,
        k_applause = 5,
        k_reaction = 6,
        k_passState = 7,
        k_win = 8,
        k_lose = 9,
        k_hitButton = 10,
    };
    // The state a machine starts in when the game model adds its contestant: it hands over to
    // the applause at the first update, so a new contestant applauds until the show moves it.
    static constexpr std::int32_t k_startState = k_start;
    // What the application thread does when an animation played once ends.
    enum class EndStep : std::int32_t {
        k_backToIdleLoop = 0,  // play Idle_Loop looped; the state stays
        k_toIdleState = 1,  // switch to state 0
        k_decide = 2,  // spin or pass: decide now
        k_hitButtonEnd = 3,  // the end of hitting the button
    };
    // Computer buzz rolls come after each stretch of more than this much buzzer window.
    static constexpr std::int32_t k_buzzRollMs = 300;

    AvatarBehaviourMachine(GMRGameModel* model, GSContestant* contestant);
    virtual ~AvatarBehaviourMachine();
    AvatarBehaviourMachine(const AvatarBehaviourMachine&) = delete;
    AvatarBehaviourMachine& operator=(const AvatarBehaviourMachine&) = delete;

    // Runs the active state's update, if there is one.
    virtual void update(std::int32_t elapsedMs);
    // switchActiveObject to the state of the id (nothing for an id outside 0 to 10).
    void switchTo(std::int32_t id);

    // The state of an id 0 to 10; null for any other id.
    AvatarBehaviourState* state(std::int32_t id) const;
    AvatarStateSlot& stateSlot() { return m_stateSlot; }
    // The active state's id, -1 when none is active.
    std::int32_t activeStateId() const { return m_stateSlot.m_active ? m_stateSlot.m_active->id() : -1; }

    // Where end reports are posted; by default the game model's application module. Without
    // one (a model with no application) the step runs at once on the reporting thread.
    void setDispatcher(FCallDispatcher* dispatcher) { m_dispatcher = dispatcher; }
    // A show floor used in place of the application's cached game screen (a harness's).
    void setShowOverride(ShowFloor* show) { m_showOverride = show; }

    // --- For the states ---
    // The show floor: the application's cached game screen (or the override); null when there
    // is none.
    ShowFloor* fetchShow() const;
    // The show floor a state fetched on entering, when it is still the current one; else null.
    ShowFloor* liveShow(ShowFloor* fetched) const;
    // Plays a slot on the avatar (nothing without one).
    void play(std::int32_t slot, std::uint32_t mode, bool blend);
    // Sets the avatar's end callback to post `step` to this machine; clearEndStep removes it.
    void armEndStep(EndStep step);
    void clearEndStep();
    // Application thread: runs an end step reported by the avatar.
    void runEndStep(std::int32_t step);
    // A number from low to high, both included, from the engine's random service.
    std::int32_t roll(std::int32_t low, std::int32_t high) const;
    // The contestant's seat, and whether a computer plays it.
    std::int32_t seat() const;
    bool isComputer() const;
    // The show phase, the round index, whether it is a big-board round and whether the game
    // mode is a local one (0 or 2).
    std::int32_t showPhase() const;
    std::int32_t roundIndex() const;
    bool isBoardRound() const;
    bool isLocalMode() const;
    // The spin-or-pass decision: 6 spin or 7 pass, by the value of the round's boards (square
    // types, 18 a board) at the board's values by square type, against the contestant's winnings.
    std::int32_t spinOrPass(const std::vector<std::int32_t>& amounts,
                            const std::vector<std::vector<std::int32_t>>& boards) const;

    GSContestant* m_contestant;
    AvatarStateSlot m_stateSlot;
    std::array<std::unique_ptr<AvatarBehaviourState>, k_stateCount> m_states;
    std::int32_t m_buzzerSpeed = 0;
    std::int32_t m_questionStrength = 0;
    std::int32_t m_bigBoardStrength = 0;  // kept with the others; no decision reads it
    ContestantAvatar* m_avatar = nullptr;  // not owned
    GMRGameModel* m_gameModel;

private:
    FCallDispatcher* m_dispatcher = nullptr;
    ShowFloor* m_showOverride = nullptr;
    std::uint64_t m_serial = 0;  // names the machine in its avatar's end reports
};

// The value of square `position` (0 to 17) of a board of 18 square types for the spin-or-pass
// decision: `amounts` are the board's values by square type, `winnings` the contestant's. Moves
// are followed to the square they lead to; a chain that comes back to a square it passed is
// worth 0.
std::int32_t squareValueForDecision(const std::vector<std::int32_t>& types, std::int32_t position,
                                    const std::vector<std::int32_t>& amounts, std::int32_t winnings);
