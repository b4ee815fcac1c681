#include "Agnostic/Screens/Startup/MovieScreens.h"

#include "Audio/FSoundAsset.h"

namespace startup {
namespace {

constexpr std::int32_t k_introOwnFolder = 900;

}  // namespace

// --- The playback both screens share ---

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
    const std::int32_t count = m_frames->frameCount();
    if (current + due >= count) {
        m_playing = false;
        if (m_endDelay <= 0) return true;
        m_delay->setDelayOnOwnerThread(m_endDelay, true);
        return false;
    }
    // Every frame in between is passed through (decoders need them in order); only the last
    // one of the turn is left standing.
    for (std::int32_t k = 1; k < due; ++k) m_frames->playFrom(current + k, 0, true);
    if (due >= 1) m_frames->playFrom(current + due, 0, false);
    return false;
}

void MoviePlayback::stop() { m_frames->stop(); }

// --- Opening movie (folder 19: the movie, its sound track, a picture) ---

OpeningMovieScreen::OpeningMovieScreen() : m_playback(*this, m_layout.ids[0], m_layout.ids[1]) {
    m_playback.setEndDelayHandler(postedEndHandler(this, &OpeningMovieScreen::finish));
}

OpeningMovieScreen::~OpeningMovieScreen() = default;

void OpeningMovieScreen::onActivate() {
    logScreenUp(k_openingMovieScreen);
    m_playback.activate();
}

void OpeningMovieScreen::update(std::int32_t elapsedMs) {
    if (m_playback.update(elapsedMs)) finish();
}

void OpeningMovieScreen::finish() {
    m_playback.stop();
    requestScreen(k_logoScreen);
}

// --- Intro movie (asset folder 16, own empty folder 900) ---

IntroMovieScreen::IntroMovieScreen() {
    m_ownFolder.load(nullptr, k_introOwnFolder, 0, layouts::screenFolders().screenLanguage());
    m_playback = std::make_unique<MoviePlayback>(*this, idHandle(0), idHandle(1));
    m_playback->setEndDelayHandler(postedEndHandler(this, &IntroMovieScreen::finish));
}

// The proxy stops before anything is released; the folder goes last.
IntroMovieScreen::~IntroMovieScreen() {
    m_playback->stop();
    m_playback.reset();
    m_ownFolder.release();
}

void IntroMovieScreen::onActivate() {
    logScreenUp(k_introMovieScreen);
    m_playback->activate();
}

void IntroMovieScreen::update(std::int32_t elapsedMs) {
    if (m_playback->update(elapsedMs)) finish();
}

void IntroMovieScreen::reloadScreenFiles(std::int32_t language) {
    layouts::IntroMovieAssets::reloadScreenFiles(language);
    m_ownFolder.reload(language);
}

void IntroMovieScreen::finish() { requestScreen(k_titleScreen); }

}  // namespace startup
