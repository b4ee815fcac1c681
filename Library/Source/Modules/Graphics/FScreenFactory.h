// The game's screen factory: builds the screen that belongs to a screen id. The application module
// asks it once per id and caches what it gets (FApplicationModule::setScreen).
#pragma once

#include "Graph/FScreenBase.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>

class FScreenFactory {
public:
    // Application thread: a new screen for the id, or an empty handle for an id without a screen.
    virtual FSharedPtr<FScreenBase> createScreen(std::int32_t id) = 0;

protected:
    ~FScreenFactory() = default;
};
