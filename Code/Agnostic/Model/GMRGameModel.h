// GMRGameModel: the game's model, owned by the application object. This is the part the
// application's start-up and its pause and resume need: the user data (settings, profiles and
// their load/save worker), the sound director and the seat input's device events. The show's
// contestants, boards, questions and guests join it with the show.
//
// Threads: the application thread.
#pragma once

#include "Agnostic/Model/GMRUserData.h"
#include "Agnostic/Audio/SoundDirector.h"

#include <cstdint>
#include <memory>

class FApplicationModule;

// The seats' pointer input: receives the input listener's four device events (which this
// system's input module never raises).
class SeatInputMap {
public:
    virtual ~SeatInputMap() = default;
    virtual void deviceEvent0(std::int32_t) {}
    virtual void deviceEvent1(std::int32_t) {}
    virtual void deviceEvent2(std::int32_t) {}
    virtual void deviceEvent3(std::int32_t) {}
};

class GMRGameModel {
public:
    // Builds the sound director over the engine's audio service, when there is one.
    explicit GMRGameModel(FApplicationModule& owner);
    virtual ~GMRGameModel();
    GMRGameModel(const GMRGameModel&) = delete;
    GMRGameModel& operator=(const GMRGameModel&) = delete;

    // The guests of the shows; none exist before the show does.
    virtual void loadGuests() {}
    // Settings, profile slots and the profile index, through the started worker.
    void loadUserData();

    GMRUserData& userData() { return m_userData; }
    GSLoadWorker& worker() { return m_userData.worker(); }
    GameSettings& settings() { return m_userData.settings(); }
    // Null when the engine has no audio service.
    SoundDirector* soundDirector() { return m_soundDirector.get(); }
    SeatInputMap& seatInput() { return *m_seatInput; }
    FApplicationModule& owner() { return m_owner; }

private:
    FApplicationModule& m_owner;
    GMRUserData m_userData;
    std::unique_ptr<SoundDirector> m_soundDirector;
    std::unique_ptr<SeatInputMap> m_seatInput;
};
