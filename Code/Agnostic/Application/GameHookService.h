// The hook interface the game module publishes into the game-module slot.
#pragma once

#include "Modules/Core/FEngine.h"

#include <cstdint>

// The game-module hook service. Any thread.
class GameHookService : public FEngineInterface {
public:
    GameHookService() : FEngineInterface(FEngine::k_slotGameModule) {}

    virtual void notify(std::uint32_t& value) = 0;
    virtual void notify() = 0;
    virtual bool query() = 0;  // false
    // The last two operations of the interface have no effect; nothing calls them.
    virtual void withoutEffect1() = 0;
    virtual void withoutEffect2() = 0;
};
