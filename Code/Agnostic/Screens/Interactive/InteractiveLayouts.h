// A generated layout over the interactive screen with only objects held by id and by key (the
// title screen's, the show intro's).
//
// Threads: built, reloaded and destroyed on the application thread.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "Agnostic/Screens/Layouts/ScreenLayouts.h"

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
