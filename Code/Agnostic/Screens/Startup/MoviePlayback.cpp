#include "Agnostic/Screens/Startup/MoviePlayback.h"

#include "Audio/FSoundAsset.h"
#include "Graph/FVideoAsset.h"
#include "Modules/Core/FAudioModuleService.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <algorithm>

namespace startup {

MoviePlayback::MoviePlayback(FScreen& screen, const layouts::ObjectHandle& movie,
                             const layouts::ObjectHandle& soundTrack)
    : m_soundTrack(assetOf<FSoundAsset>(soundTrack)),
      m_picture(FSceneObject2DRef::wrap(new FImageWidget)),
      m_proxy(makeSharedPtr<SceneProxy>(assetOf<FAsset>(movie))),
      m_delay(makeSharedPtr<FDelayEffect2D>()) {
    screen.setSize({k_screenWidth, k_screenHeight});
    screen.addChild(m_picture);
    // The picture's use starts the proxy: the first frame is on screen before the movie plays.
    static_cast<FImageWidget*>(m_picture.get())->assignImage(SceneProxy::imageRef(m_proxy), false);
    m_picture->setSize({k_screenWidth, k_screenHeight});
    m_proxy->frameCount();  // the movie is loaded: its header holds the frame rate
    const FSharedPtr<FVideoAsset> video = assetOf<FVideoAsset>(movie);
    const std::int32_t fps = video ? video->m_framesPerSecond : 0;
    // Movies run at 1 to 100 frames a second; anything else plays at 25.
    m_fps = fps >= 1 && fps <= 100 ? fps : 25;
    screen.addChildOnOwnerThread(m_delay);
}

MoviePlayback::~MoviePlayback() {
    stop();
    m_voice.release();
}

void MoviePlayback::activate() { m_playing = true; }

void MoviePlayback::shown() {
    if (!m_soundTrack) return;
    if (!m_voice) {
        if (const FServiceUse<FAudioService> audio(FEngine::k_slotAudio); audio) audio->createVoice(m_voice);
        if (!m_voice) return;
    }
    // The voice keeps its pause across a new sound: a track shown while the window is away waits.
    if (m_held) m_voice->pause();
    else m_voice->resume();
    m_voice->setSound(m_soundTrack);
}

void MoviePlayback::hold(bool held) {
    if (held == m_held) return;
    m_held = held;
    if (!m_voice) return;
    if (held) m_voice->pause();
    else m_voice->resume();
}

// A position past the end that the proxy took since the last turn already tells the length.
std::int32_t MoviePlayback::frameCount() const {
    std::int32_t end = m_endSeen;
    if (m_proxy->currentFrame() == FVideoPlayer::k_endOfVideo) end = std::min(end, m_asked);
    return std::max(std::min(m_proxy->frameCount(), end), 1);
}

std::int32_t MoviePlayback::frameOnScreen() const {
    const std::int32_t shown = m_proxy->currentFrame();
    return shown == FVideoPlayer::k_endOfVideo ? std::max(std::min(m_asked, m_endSeen) - 1, 0) : shown;
}

bool MoviePlayback::ranOut() {
    if (m_proxy->currentFrame() != FVideoPlayer::k_endOfVideo) return false;
    m_endSeen = std::min(m_endSeen, m_asked);
    return true;
}

bool MoviePlayback::update(std::int32_t elapsedMs) {
    if (!m_playing || m_held) return false;
    // Counted in thousandths of a frame: no rounding of the frame's length adds up over the movie.
    m_accumulator += std::int64_t{elapsedMs} * m_fps;
    const auto due = static_cast<std::int32_t>(m_accumulator / 1000);
    m_accumulator %= 1000;
    // A frame asked for in an earlier turn (applied at the drain since) was past the end.
    if (ranOut()) return end();
    const std::int32_t current = m_proxy->currentFrame();
    if (std::int64_t{current} + due >= frameCount()) return end();
    // Every frame in between is passed through (decoders need them in order); only the last
    // one of the turn is left standing. Positions applied at once are checked as they come.
    for (std::int32_t k = 1; k <= due; ++k) {
        m_asked = current + k;
        m_proxy->playFromOnOwnerThread(m_asked, k < due, false);
        if (ranOut()) return end();
    }
    return false;
}

bool MoviePlayback::end() {
    m_playing = false;
    if (m_endDelay <= 0) return true;
    m_delay->setDelayOnOwnerThread(m_endDelay, true);
    return false;
}

// Queued behind the frames while the proxy is live: the drawing side owns the decoding state.
void MoviePlayback::stop() {
    if (marshalCall(m_proxy.get(), &SceneProxy::stop)) requestCallQueueFlush();
}

}  // namespace startup
