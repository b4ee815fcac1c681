#include "Agnostic/Screens/Startup/MoviePlayback.h"

#include "Audio/FSoundAsset.h"

namespace startup {

MoviePlayback::MoviePlayback(FScreen& screen, const layouts::ObjectHandle& movie,
                             const layouts::ObjectHandle& soundTrack)
    : m_screen(screen),
      m_soundTrack(assetOf<FSoundAsset>(soundTrack)),
      m_picture(FSceneObject2DRef::wrap(new FImageWidget)),
      m_delay(makeSharedPtr<FDelayEffect2D>()) {
    screen.setSize({k_screenWidth, k_screenHeight});
    screen.addChild(m_picture);
    m_frames = makeAnimationFrames(movie, static_cast<FImageWidget*>(m_picture.get()));
    m_picture->setSize({k_screenWidth, k_screenHeight});
    const std::int32_t fps = m_frames->framesPerSecond();
    // Movies run at 1 to 100 frames a second; anything else plays at 25.
    m_period = 1000 / (fps >= 1 && fps <= 100 ? fps : 25);
    screen.addChildOnOwnerThread(m_delay);
    m_frames->playFrom(0, 0, false);  // the first frame is on screen before the movie plays
}

MoviePlayback::~MoviePlayback() { stop(); }

void MoviePlayback::activate() {
    m_playing = true;
    if (m_soundTrack) m_screen.playUiSound(m_soundTrack);
}

bool MoviePlayback::update(std::int32_t elapsedMs) {
    if (!m_playing) return false;
    m_accumulator += elapsedMs;
    const std::int32_t due = m_accumulator / m_period;
    m_accumulator %= m_period;
    const std::int32_t current = m_frames->currentFrame();
    if (current + due >= m_frames->frameCount()) return end();
    // Every frame in between is passed through (decoders need them in order); only the last
    // one of the turn is left standing.
    for (std::int32_t k = 1; k < due; ++k) m_frames->playFrom(current + k, 0, true);
    if (due >= 1) m_frames->playFrom(current + due, 0, false);
    // A video that learns its length only at its end has just ended.
    if (due >= 1 && current + due >= m_frames->frameCount()) return end();
    return false;
}

bool MoviePlayback::end() {
    m_playing = false;
    if (m_endDelay <= 0) return true;
    m_delay->setDelayOnOwnerThread(m_endDelay, true);
    return false;
}

void MoviePlayback::stop() { m_frames->stop(); }

}  // namespace startup
