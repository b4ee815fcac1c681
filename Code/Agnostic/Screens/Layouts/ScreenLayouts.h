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

// The own-folder half of a layout's language reload (the language list's objects exchanged,
// or a plain reload without one), then the refresh of the screen's texts.
template <std::size_t N, std::size_t M>
void reloadOwnFolder(FScreen& screen, LayoutHandles<N, M>& layout, std::int32_t folder, std::int32_t language) {
    const FolderCatalogue& entry = catalogueFolder(folder);
    if (entry.languageIds.empty()) layout.file.reload(language);
    else reloadLanguageObjects(layout.file, entry, layout.ids, language);
    screenFolders().refreshText(screen);
}

// A layout directly over FScreen without buttons or asset sets.
template <std::int32_t Folder, std::size_t IdCount, std::size_t KeyedCount>
class PlainScreenLayout : public FScreen {
public:
    static constexpr std::int32_t k_folder = Folder;
    PlainScreenLayout() { loadLayoutFolder(m_layout, this, catalogueFolder(Folder), screenFolders().screenLanguage()); }
    void reloadScreenFiles(std::int32_t language) override { reloadOwnFolder(*this, m_layout, Folder, language); }

protected:
    LayoutHandles<IdCount, KeyedCount> m_layout;
};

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
class OpeningMovieLayout : public PlainScreenLayout<19, 3, 0> {};

}  // namespace layouts
