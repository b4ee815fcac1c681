// The generated layouts over FScreen: each loads its screen-file folder with itself as owner
// when it is built, holds the folder's objects by id and by key, binds its buttons to virtual
// operations that do nothing here (the hand-written screen overrides them), and unloads the
// folder when it is destroyed.
//
// Threads: built, reloaded and destroyed on the application thread; button operations run
// there too, where pointer input reaches the screen.
#pragma once

#include "AssetSet.h"
#include "Graph/FScreen.h"

namespace layouts {

// Folder 2: the notice screen.
class NoticeScreenLayout : public FScreen {
public:
    static constexpr std::int32_t k_folder = 2;
    NoticeScreenLayout();
    ~NoticeScreenLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

protected:
    LayoutHandles<2, 1> m_layout;
};

// Folder 3: the timeout screen.
class TimeoutScreenLayout : public FScreen {
public:
    static constexpr std::int32_t k_folder = 3;
    TimeoutScreenLayout();
    ~TimeoutScreenLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

protected:
    LayoutHandles<2, 1> m_layout;
};

// Folder 4: the logo screen (the logo image, the logo picture object, the logo frame object).
class LogoScreenLayout : public FScreen {
public:
    static constexpr std::int32_t k_folder = 4;
    LogoScreenLayout();
    ~LogoScreenLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

protected:
    LayoutHandles<2, 2> m_layout;
};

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

// Folder 12: the pop-up message box, with the shared texts. Button 0 calls
// onPopupButton2Clicked, button 1 onPopupButton1Clicked.
class MessageBoxLayout : public FScreen, public SharedTextSet {
public:
    static constexpr std::int32_t k_folder = 12;
    MessageBoxLayout();
    ~MessageBoxLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

    virtual void onPopupButton1Clicked(FButtonWidget* button);
    virtual void onPopupButton2Clicked(FButtonWidget* button);

protected:
    LayoutHandles<57, 10> m_layout;
};

// Folder 19: the opening movie (the movie, its sound track and one more object).
class OpeningMovieLayout : public FScreen {
public:
    static constexpr std::int32_t k_folder = 19;
    OpeningMovieLayout();
    ~OpeningMovieLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

protected:
    LayoutHandles<3, 0> m_layout;
};

}  // namespace layouts
