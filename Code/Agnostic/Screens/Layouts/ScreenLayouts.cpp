/*
 * Builds the loading screen and message box layouts by loading their folders with the layout as
 * owner, and reloads them in two halves: the shared texts first, then the own folder. The text
 * refresh ends the second half, so it sees the new strings of both.
 */
#include "ScreenLayouts.h"

namespace layouts {
namespace {

template <class Layout, std::size_t N, std::size_t M>
void loadOwnFolder(Layout* layout, LayoutHandles<N, M>& handles) {
    const FolderCatalogue& entry = catalogueFolder(Layout::k_folder);
    loadLayoutFolder(handles, layout, entry, screenFolders().screenLanguage());
}

}  // namespace

LoadingScreenLayout::LoadingScreenLayout() { loadOwnFolder(this, m_layout); }
LoadingScreenLayout::~LoadingScreenLayout() = default;
void LoadingScreenLayout::reloadScreenFiles(std::int32_t language) {
    SharedTextSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_layout, k_folder, language);
}

MessageBoxLayout::MessageBoxLayout() {
    // Position i is bound to keyed object i, so object 0 calls the button 2 operation and object 1
    // the button 1 operation. Reordering this table swaps the two clicks.
    static constexpr std::array<ButtonOperation<MessageBoxLayout>, 2> k_buttons = {
        &MessageBoxLayout::onPopupButton2Clicked, &MessageBoxLayout::onPopupButton1Clicked};
    loadOwnFolder(this, m_layout);
    bindButtons(this, catalogueFolder(k_folder), m_layout.keyed, k_buttons);
}
MessageBoxLayout::~MessageBoxLayout() = default;
void MessageBoxLayout::reloadScreenFiles(std::int32_t language) {
    SharedTextSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_layout, k_folder, language);
}
void MessageBoxLayout::onPopupButton1Clicked(FButtonWidget*) {}
void MessageBoxLayout::onPopupButton2Clicked(FButtonWidget*) {}

}  // namespace layouts
