// The three preset avatar descriptions, built before the game runs and kept until exit. Guy1
// fills the third seat of a local show for two players.
#pragma once

#include "PlayerData/AvatarVisualRecord.h"

struct AvatarPreset {
    static const AvatarVisualRecord Guy1;
    static const AvatarVisualRecord Guy2;
    static const AvatarVisualRecord Girl1;
};
