#include "Agnostic/Screens/Startup/IntroMovieScreen.h"

namespace startup {
namespace {

// The screen's own folder: asset folder 16 holds its movie; this one holds no objects.
constexpr std::int32_t k_introOwnFolder = 900;

}  // namespace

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

void IntroMovieScreen::onShown() { m_playback->shown(); }

void IntroMovieScreen::onPause() { m_playback->hold(true); }

void IntroMovieScreen::onResume() { m_playback->hold(false); }

void IntroMovieScreen::update(std::int32_t elapsedMs) {
    if (m_playback->update(elapsedMs)) finish();
}

void IntroMovieScreen::reloadScreenFiles(std::int32_t language) {
    layouts::IntroMovieAssets::reloadScreenFiles(language);
    m_ownFolder.reload(language);
}

void IntroMovieScreen::finish() { requestScreen(k_titleScreen); }

}  // namespace startup
