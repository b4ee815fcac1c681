// The game module of this game. Its hooks do nothing, so the hook interface has no effect.
#pragma once

#include "Agnostic/Application/GameModule.h"

#include <cstdint>

class GMRGameModule final : public GameModule {
protected:
    void onNotify(std::uint32_t&) override {}
    void onNotify() override {}
};
