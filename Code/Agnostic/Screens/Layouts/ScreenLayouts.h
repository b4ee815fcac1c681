// What the generated layouts share: each loads its screen-file folder with itself as owner when it
// is built, holds the folder's objects by id and by key, binds its buttons to virtual operations
// that do nothing there (the hand-written screen overrides them), and unloads the folder when it
// is destroyed. The layouts themselves live beside their screens.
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

// Loads a layout's own folder with the layout as owner.
template <class Layout, std::size_t N, std::size_t M>
void loadOwnFolder(Layout* layout, LayoutHandles<N, M>& handles) {
    const FolderCatalogue& entry = catalogueFolder(Layout::k_folder);
    loadLayoutFolder(handles, layout, entry, screenFolders().screenLanguage());
}

// Loads a layout's own folder after its sets, with the layout as owner, binds its buttons and
// sets its group pointers.
template <class Layout, std::size_t N, std::size_t M, std::size_t K, std::size_t G>
void loadOwnFolder(Layout* layout, LayoutHandles<N, M>& handles, const std::array<ButtonOperation<Layout>, K>& buttons,
                   std::array<const WidgetHandle*, G>& groups) {
    const FolderCatalogue& entry = catalogueFolder(Layout::k_folder);
    loadLayoutFolder(handles, layout, entry, screenFolders().screenLanguage());
    bindButtons(layout, entry, handles.keyed, buttons);
    for (std::size_t i = 0; i < G; ++i) groups[i] = &handles.keyed.at(static_cast<std::size_t>(entry.groupPointers[i]));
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

}  // namespace layouts
