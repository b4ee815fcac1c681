// AnimationFrames: drives the frames of an animated asset (a video, or a still picture as an
// animation of one frame) and shows the frame on an image widget. The loading animation and the
// start-up movies step their frames through it.
//
// Threads: one thread at a time drives it (the application thread for the movies, the draining
// thread for the loading animation's effect); the widget's image changes through its owner-thread
// twin, and the frame on screen can be read from any thread.
#pragma once

#include "Agnostic/Screens/Layouts/ScreenFolderService.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FImageWidget.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AnimationFrames : public FFrameSequenceTarget {
public:
    virtual ~AnimationFrames() = default;

    // The asset's frame count (loaded first when it is not); at least 1.
    std::int32_t frameCount() override = 0;
    // Frames per second of a video, 0 for a still picture.
    virtual std::int32_t framesPerSecond() = 0;
    // Positions the animation at `frame` and shows it; the frame shown becomes the frame on
    // screen. `start` asks a player with a clock of its own to play on from there.
    virtual void playFrom(std::int32_t frame, std::int32_t playerFlag, bool start) = 0;
    // Lets go of the player's decoding state for this widget; the frame on screen stays.
    virtual void stop() = 0;
    void playFromOnOwnerThread(std::int32_t frame) override { playFrom(frame, 0, true); }

    std::int32_t currentFrame() const { return m_current.load(); }

protected:
    std::atomic<std::int32_t> m_current{0};
};

// The frames of the asset behind the handle (a video or a picture) shown on `widget` (which may
// be null: nothing is shown). Application thread.
std::unique_ptr<AnimationFrames> makeAnimationFrames(const layouts::ObjectHandle& asset, FImageWidget* widget);
