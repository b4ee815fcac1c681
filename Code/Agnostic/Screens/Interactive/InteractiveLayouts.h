// The generated layouts over the interactive screen: the title screen (folder 15) and the show
// intro (folder 14). Neither has buttons.
//
// Threads: built, reloaded and destroyed on the application thread.
#pragma once

#include "InteractiveScreen.h"

// A layout over InteractiveScreen with only objects held by id and by key.
template <std::int32_t Folder, std::size_t IdCount, std::size_t KeyedCount>
class InteractiveScreenLayout : public InteractiveScreen {
public:
    static constexpr std::int32_t k_folder = Folder;

    InteractiveScreenLayout() {
        layouts::loadLayoutFolder(m_screenLayout, this, layouts::catalogueFolder(Folder),
                                  layouts::screenFolders().screenLanguage());
    }
    void reloadScreenFiles(std::int32_t language) override {
        InteractiveScreen::reloadScreenFiles(language);
        layouts::reloadOwnFolder(*this, m_screenLayout, Folder, language);
    }

protected:
    layouts::LayoutHandles<IdCount, KeyedCount> m_screenLayout;
};

// Folder 15: the title screen's backdrop and banner.
class TitleScreenLayout : public InteractiveScreenLayout<15, 2, 1> {};

// Folder 14: the show intro. Its one group pointer addresses keyed object 2.
class ShowIntroLayout : public InteractiveScreenLayout<14, 22, 9> {
public:
    FSceneObject2D* introGroup() const { return m_screenLayout.keyed[2].get(); }
};
