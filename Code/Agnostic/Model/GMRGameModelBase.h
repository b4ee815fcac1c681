// GMRGameModelBase: what every game mode needs of the game model: the owning application object,
// the game mode, the sound director, the contestants in the order they were added and the
// player count, with the one operation that adds a contestant.
//
// Threads: the application thread (the start-up uses it on the starting thread before that
// thread runs).
#pragma once

#include "Agnostic/Model/GSContestant.h"
#include "Agnostic/Audio/SoundDirector.h"
#include "PlayerData/AvatarVisualRecord.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class FApplicationModule;

class GMRGameModelBase {
public:
    // Game modes.
    static constexpr std::int32_t k_modeOnePlayer = 0;  // one human, two computer opponents
    static constexpr std::int32_t k_modeOnline = 1;
    static constexpr std::int32_t k_modeLocalPlayers = 2;  // a chosen number of humans at one keyboard

    using Contestants = std::vector<FSharedPtr<GSContestant>>;

    // Builds the sound director over the engine's audio service, or its quiet twin (sounds end at
    // once) when the engine has none.
    explicit GMRGameModelBase(FApplicationModule* owner);
    virtual ~GMRGameModelBase();
    GMRGameModelBase(const GMRGameModelBase&) = delete;
    GMRGameModelBase& operator=(const GMRGameModelBase&) = delete;

    virtual FApplicationModule* getApplication() const = 0;

    // Builds a contestant (type 0 human, 1 computer) in the seat with a copy of the description,
    // appends it, then gives the new contestant its hot key. Returns it.
    GSContestant& addContestantToList(std::int32_t seat, AvatarVisualRecord visual, std::int32_t type,
                                      std::uint16_t hotKey);

    std::int32_t gameMode() const { return m_gameMode; }
    void setGameMode(std::int32_t mode) { m_gameMode = mode; }
    std::int32_t playerCount() const { return m_playerCount; }
    void setPlayerCount(std::int32_t count) { m_playerCount = count; }
    // The quiet director when the engine has no audio service; never null.
    SoundDirector& soundDirector() { return *m_soundDirector; }
    Contestants& contestants() { return m_contestants; }
    const Contestants& contestants() const { return m_contestants; }

protected:
    FApplicationModule* m_owner;
    std::int32_t m_gameMode = -1;
    std::unique_ptr<SoundDirector> m_soundDirector;
    Contestants m_contestants;
    std::int32_t m_playerCount = 1;
};
