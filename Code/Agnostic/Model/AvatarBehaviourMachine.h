// AvatarBehaviourMachine: the state machine of one contestant: it keeps the contestant's avatar
// acting in step with the show and plays the computer opponent's part. It holds the contestant,
// eleven states (ids 0 to 10), the state holder (active and previous state), the three
// strengths of a computer opponent, the contestant's avatar and the game model. The show
// switches states with switchActiveObject and updates the machine once a frame; what each
// state does belongs to the show, whose states replace the plain ones built here.
//
// Threads: the application thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class ContestantAvatar;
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
    // The state a machine starts in when the game model adds its contestant (idle).
    static constexpr std::int32_t k_startState = 0;

    AvatarBehaviourMachine(GMRGameModel* model, GSContestant* contestant);
    virtual ~AvatarBehaviourMachine();
    AvatarBehaviourMachine(const AvatarBehaviourMachine&) = delete;
    AvatarBehaviourMachine& operator=(const AvatarBehaviourMachine&) = delete;

    // Runs the active state's update, if there is one.
    virtual void update(std::int32_t elapsedMs);

    // The state of an id 0 to 10; null for any other id.
    AvatarBehaviourState* state(std::int32_t id) const;
    // Replaces the state of its id (the show installs its own states).
    void setState(std::unique_ptr<AvatarBehaviourState> state);
    AvatarStateSlot& stateSlot() { return m_stateSlot; }
    // The active state's id, -1 when none is active.
    std::int32_t activeStateId() const { return m_stateSlot.m_active ? m_stateSlot.m_active->id() : -1; }

    GSContestant* m_contestant;
    AvatarStateSlot m_stateSlot;
    std::array<std::unique_ptr<AvatarBehaviourState>, k_stateCount> m_states;
    std::int32_t m_buzzerSpeed = 0;
    std::int32_t m_questionStrength = 0;
    std::int32_t m_bigBoardStrength = 0;
    ContestantAvatar* m_avatar = nullptr;  // not owned
    GMRGameModel* m_gameModel;
};
