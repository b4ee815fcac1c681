// The generated layouts of the start-up screens: the notice, timeout, logo, loading and title
// screens and the opening movie.
//
// Threads: built, reloaded and destroyed on the application thread.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveLayouts.h"
#include "Agnostic/Screens/Layouts/ScreenLayouts.h"
#include "Agnostic/Screens/Layouts/SharedTextSet.h"

namespace layouts {

// Folder 2: the notice screen.
class NoticeScreenLayout : public PlainScreenLayout<2, 2, 1> {};

// Folder 3: the timeout screen.
class TimeoutScreenLayout : public PlainScreenLayout<3, 2, 1> {};

// Folder 4: the logo screen (the logo image, the logo picture object, the logo frame object).
class LogoScreenLayout : public PlainScreenLayout<4, 2, 2> {};

// Folder 8: the loading screen, with the shared texts.
class LoadingScreenLayout : public FScreen, public SharedTextSet {
public:
    static constexpr std::int32_t k_folder = 8;
    LoadingScreenLayout();
    ~LoadingScreenLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

protected:
    LayoutHandles<12, 2> m_layout;
};

// Folder 19: the opening movie (the movie, its sound track and one more object).
class OpeningMovieLayout : public PlainScreenLayout<19, 3, 0> {};

}  // namespace layouts

// Folder 15: the title screen's backdrop and banner.
class TitleScreenLayout : public InteractiveScreenLayout<15, 2, 1> {};
