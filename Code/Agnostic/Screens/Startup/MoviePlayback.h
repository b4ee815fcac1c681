// What both start-up movie screens do with their movie: show it full screen through a scene
// proxy, play its sound track once, step its frames. The screen steps the frames itself, one
// application turn at a time, at the movie's own rate (frame k is due k / fps seconds after the
// start, whatever the turns' lengths, so the pictures keep with the sound track): the frames due
// are passed through in order, so a late turn catches up frame by frame, and the movie never goes
// past its last frame.
//
// The sound track plays on a voice of its own, from the moment the screen is on the display (a
// switch may wait for the window to come back), and stands still with the frames while the
// window is away.
//
// Threads: built, activated and updated on the application thread; the delay's end handler is
// posted there. The frame changes go to the drawing thread while the proxy is live; each turn
// reads the frame the proxy shows.
#pragma once

#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Agnostic/Screens/Layouts/LayoutLoading.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FScreen.h"
#include "Graph/FImageWidget.h"
#include "Graph/SceneProxy.h"

#include <memory>

class FAudioVoiceHandle;

namespace startup {

class MoviePlayback {
public:
    // Builds the full-screen picture over the movie on `screen` and the delay of the end wait.
    MoviePlayback(FScreen& screen, const layouts::ObjectHandle& movie, const layouts::ObjectHandle& soundTrack);
    ~MoviePlayback();

    // The posted handler of the end delay (the screen's finish routine).
    void setEndDelayHandler(const EndHandler& handler) { setEndHandler(*m_delay, handler); }
    // Starts playing: the frames step from the screen's next turns on.
    void activate();
    // The screen is on the display: the sound track starts (held while the window is away).
    void shown();
    // The window went away (true) or came back: the frames and the sound track stand still.
    void hold(bool held);
    // One turn: steps the frames due. At the end it stops playing and either starts the end
    // delay or answers true: the screen finishes now.
    bool update(std::int32_t elapsedMs);
    // Stops the proxy: the movie's decoding state goes back to its player.
    void stop();

    bool isPlaying() const { return m_playing; }
    // The rate the frames step at: the movie's own, 1 to 100 (25 for a movie without one).
    std::int32_t framesPerSecond() const { return m_fps; }
    // The frame the proxy shows (the last one it could show once the movie has run out).
    std::int32_t frameOnScreen() const;
    // The movie's frame count; a video that tells its length only at its end counts the frames
    // shown once it has ended. At least 1.
    std::int32_t frameCount() const;
    const SceneProxyRef& proxy() const { return m_proxy; }
    void setEndDelay(std::int32_t ms) { m_endDelay = ms; }

private:
    // Playing stops; true when the screen finishes now, false when the end delay runs first.
    bool end();
    // Notes the end of a video whose player answered that it had no frame left.
    bool ranOut();

    FSharedPtr<FSoundAsset> m_soundTrack;
    FSceneObject2DRef m_picture;  // an FImageWidget
    SceneProxyRef m_proxy;
    FSharedPtr<FDelayEffect2D> m_delay;
    FSharedPtr<FAudioVoiceHandle> m_voice;  // the sound track's; made at the first showing
    bool m_playing = false;
    bool m_held = false;
    std::int32_t m_fps = 25;
    std::int64_t m_accumulator = 0;  // the time played since the last frame due, in ms times fps
    std::int32_t m_endDelay = 0;
    std::int32_t m_asked = 0;  // the last frame asked for
    std::int32_t m_endSeen = FVideoPlayer::k_endOfVideo;  // the first frame the player had not
};

}  // namespace startup
