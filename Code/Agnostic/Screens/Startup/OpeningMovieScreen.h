// The opening movie (id 8, after the notice, then the logos): its movie full screen with its
// sound track, played once; it cannot be skipped.
//
// Threads: built, activated and updated on the application thread.
#pragma once

#include "Agnostic/Screens/Startup/MoviePlayback.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"

namespace startup {

class OpeningMovieScreen : public layouts::OpeningMovieLayout {
public:
    OpeningMovieScreen();
    ~OpeningMovieScreen() override;
    void onActivate() override;
    void onShown() override;
    // The window went away and came back.
    void onPause() override;
    void onResume() override;
    using FScreen::update;
    void update(std::int32_t elapsedMs) override;

    const MoviePlayback& playback() const { return m_playback; }

private:
    void finish();

    MoviePlayback m_playback;
};

}  // namespace startup
