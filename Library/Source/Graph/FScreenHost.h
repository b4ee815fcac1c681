// What a screen needs of the module that shows it (the application module): its screen cache,
// interface sounds, whether the window is active, and the pointer devices' default cursors. The
// application service in the engine's application slot is the host of the run.
#pragma once

#include "Utilities/FSharedPtr.h"

#include <cstdint>

class FCursor;
class FSoundAsset;

class FScreenHost {
public:
    // The host of the run, or null. Any thread.
    static FScreenHost* instance();

    // Application thread: releases every cached screen.
    virtual void clearScreenCache() = 0;
    // Application thread: plays a short interface sound, and stops them all.
    virtual void playUiSound(FSharedPtr<FSoundAsset> sound) = 0;
    virtual void stopUiSounds() = 0;
    // Any thread: the window is active.
    virtual bool isActive() const = 0;
    // Any thread: the default cursor of a pointer device (empty outside 0 to 3).
    virtual FSharedPtr<FCursor> deviceCursor(std::int32_t device) const = 0;

protected:
    ~FScreenHost() = default;
};
