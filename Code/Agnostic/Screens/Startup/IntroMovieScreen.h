// The intro movie (id 900, after the logos, then the title): its movie full screen with its
// sound track, played once; neither a key nor a press skips it.
//
// Threads: built, activated and updated on the application thread.
#pragma once

#include "Agnostic/Screens/Layouts/IntroMovieAssets.h"
#include "Agnostic/Screens/Startup/MoviePlayback.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"

#include <memory>

namespace startup {

class IntroMovieScreen : public FScreen, public layouts::IntroMovieAssets {
public:
    IntroMovieScreen();
    ~IntroMovieScreen() override;
    void onActivate() override;
    void onShown() override;
    // The window went away and came back.
    void onPause() override;
    void onResume() override;
    using FScreen::update;
    void update(std::int32_t elapsedMs) override;
    // Keys and presses do not skip the movie.
    void onKey(std::uint16_t) override {}
    void onPointerDown(std::int32_t, std::int32_t, const FPoint&) override {}
    void onPointerUp(std::int32_t, std::int32_t, const FPoint&) override {}
    void reloadScreenFiles(std::int32_t language) override;

    const MoviePlayback& playback() const { return *m_playback; }

private:
    void finish();

    std::unique_ptr<MoviePlayback> m_playback;
    layouts::ScreenFileRef m_ownFolder;  // folder 900, no objects
};

}  // namespace startup
