// What the game model and the contestants' behaviour machines ask of a contestant's 3D avatar:
// reading back the description it was built from, putting the nametag model into the avatar's
// part 10, playing the slots of its animation kit and reporting the end of an animation played
// once. The game avatar is reached through its adapter (ContestantAvatars.h).
//
// Threads: the application thread; the avatar's scene changes queue themselves to the drawing
// thread, and the end callback is invoked on the drawing thread.
#pragma once

#include "Agnostic/Model/AnimationKitSlots.h"
#include "PlayerData/AvatarVisualRecord.h"
#include "Utilities/FDelegate.h"

#include <cstdint>
#include <string>

class ContestantAvatar {
public:
    // The slots of the animation kit, by number.
    using Slot = animationkit::Slot;
    using enum animationkit::Slot;
    // Play modes: once, or looped.
    static constexpr std::uint32_t k_once = 2;
    static constexpr std::uint32_t k_loop = 3;
    using EndCallback = FDelegate<void()>;

    virtual ~ContestantAvatar() = default;
    // A copy of the description the avatar was built from.
    virtual AvatarVisualRecord getVisual() const = 0;
    // Loads the model into the nametag part (10), on the drawing thread.
    virtual void setPartModelOnOwnerThread(const std::string& modelName) = 0;
    // Makes part 10 visible, on the drawing thread.
    virtual void showPart10OnOwnerThread() = 0;
    // Plays the slot's next animation once or looped, cross-fading over 1000 ms when `blend` is
    // set. Playing the slot that runs already does nothing.
    virtual void playAnimation(std::int32_t slot, std::uint32_t mode, bool blend) = 0;
    // The callback invoked (on the drawing thread) each time an animation played once ends, until
    // another replaces it; a clone is kept. Null removes it.
    virtual void setAnimationEndCallback(const EndCallback* callback) = 0;
};
