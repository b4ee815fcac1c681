/*
 * Passes the screen's activation, showing, pauses and turns on to its playback, then asks for the
 * logo screen once the movie has ended.
 */
#include "Agnostic/Screens/Startup/OpeningMovieScreen.h"

namespace startup {

// Folder 19: the movie, its sound track, a picture.
OpeningMovieScreen::OpeningMovieScreen() : m_playback(*this, m_layout.ids[0], m_layout.ids[1]) {
    m_playback.setEndDelayHandler(postedEndHandler(this, &OpeningMovieScreen::finish));
}

OpeningMovieScreen::~OpeningMovieScreen() = default;

void OpeningMovieScreen::onActivate() {
    logScreenUp(k_openingMovieScreen);
    m_playback.activate();
}

void OpeningMovieScreen::onShown() { m_playback.shown(); }

void OpeningMovieScreen::onPause() { m_playback.hold(true); }

void OpeningMovieScreen::onResume() { m_playback.hold(false); }

void OpeningMovieScreen::update(std::int32_t elapsedMs) {
    if (m_playback.update(elapsedMs)) finish();
}

// Runs straight from update when no end delay is set, otherwise from the delay's posted handler.
void OpeningMovieScreen::finish() {
    m_playback.stop();
    requestScreen(k_logoScreen);
}

}  // namespace startup
