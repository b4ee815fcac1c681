// What the game model asks of the scene view that holds the contestants' avatars: building an
// avatar from a description in a numbered slot.
//
// Threads: the application thread.
#pragma once

#include "Agnostic/Model/ContestantAvatar.h"
#include "PlayerData/AvatarVisualRecord.h"

#include <cstdint>

class ContestantAvatarView {
public:
    virtual ~ContestantAvatarView() = default;
    // Builds an avatar of the description in the slot (replacing the slot's avatar); the view
    // owns it. Null when it cannot be built.
    virtual ContestantAvatar* createAvatarInSlot(std::int32_t slot, const AvatarVisualRecord& visual) = 0;
};
