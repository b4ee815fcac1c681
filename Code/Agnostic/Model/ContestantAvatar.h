// What the game model asks of a contestant's 3D avatar and of the scene view that holds the
// contestants' avatars: building an avatar from a description in a numbered slot, reading the
// description back, and putting the nametag model into the avatar's part 10. The game avatar
// and the stage's scene view implement them.
//
// Threads: the application thread; the avatar's scene changes queue themselves to the drawing
// thread.
#pragma once

#include "PlayerData/AvatarVisualRecord.h"

#include <cstdint>
#include <string>

class ContestantAvatar {
public:
    virtual ~ContestantAvatar() = default;
    // A copy of the description the avatar was built from.
    virtual AvatarVisualRecord getVisual() const = 0;
    // Loads the model into the nametag part (10), on the drawing thread.
    virtual void setPartModelOnOwnerThread(const std::string& modelName) = 0;
    // Makes part 10 visible, on the drawing thread.
    virtual void showPart10OnOwnerThread() = 0;
};

class ContestantAvatarView {
public:
    virtual ~ContestantAvatarView() = default;
    // Builds an avatar of the description in the slot (replacing the slot's avatar); the view
    // owns it. Null when it cannot be built.
    virtual ContestantAvatar* createAvatarInSlot(std::int32_t slot, const AvatarVisualRecord& visual) = 0;
};
