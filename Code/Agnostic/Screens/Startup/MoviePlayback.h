// What both start-up movie screens do with their movie: show it full screen, play its sound
// track once, step its frames. The screen steps the frames itself, one application turn at a
// time: the frames due are passed through in order, so a late turn catches up frame by frame,
// and the movie never goes past its last frame.
//
// Threads: built, activated and updated on the application thread; the delay's end handler is
// posted there.
#pragma once

#include "Agnostic/Screens/Startup/AnimationFrames.h"
#include "Agnostic/Screens/Startup/StartupScreen.h"
#include "Agnostic/Screens/Layouts/LayoutLoading.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FScreen.h"
#include "Graph/FImageWidget.h"

#include <memory>

namespace startup {

class MoviePlayback {
public:
    // Builds the full-screen picture over the movie on `screen` and the delay of the end wait.
    MoviePlayback(FScreen& screen, const layouts::ObjectHandle& movie, const layouts::ObjectHandle& soundTrack);
    ~MoviePlayback();

    // The posted handler of the end delay (the screen's finish routine).
    void setEndDelayHandler(const EndHandler& handler) { setEndHandler(*m_delay, handler); }
    // Starts playing and plays the sound track on the interface voices.
    void activate();
    // One turn: steps the frames due. At the end it stops playing and either starts the end
    // delay or answers true: the screen finishes now.
    bool update(std::int32_t elapsedMs);
    // Lets go of the movie's decoding state.
    void stop();

    bool isPlaying() const { return m_playing; }
    std::int32_t framePeriod() const { return m_period; }
    std::int32_t frameOnScreen() const { return m_frames->currentFrame(); }
    std::int32_t frameCount() const { return m_frames->frameCount(); }
    void setEndDelay(std::int32_t ms) { m_endDelay = ms; }

private:
    // Playing stops; true when the screen finishes now, false when the end delay runs first.
    bool end();

    FScreen& m_screen;
    FSharedPtr<FSoundAsset> m_soundTrack;
    FSceneObject2DRef m_picture;  // an FImageWidget
    std::unique_ptr<AnimationFrames> m_frames;
    FSharedPtr<FDelayEffect2D> m_delay;
    bool m_playing = false;
    std::int32_t m_period = 0;
    std::int32_t m_accumulator = 0;
    std::int32_t m_endDelay = 0;
};

}  // namespace startup
