#include "ScreenLayouts.h"

namespace layouts {
namespace {

// The own-folder half of a layout's language reload, then the refresh of the screen's texts.
template <std::size_t N, std::size_t M>
void reloadOwnFolder(FScreen& screen, LayoutHandles<N, M>& layout, std::int32_t folder, std::int32_t language) {
    const FolderCatalogue& entry = catalogueFolder(folder);
    if (entry.languageIds.empty())
        layout.file.reload(language);
    else
        reloadLanguageObjects(layout.file, entry, layout.ids, language);
    screenFolders().refreshText(screen);
}

template <class Layout, std::size_t N, std::size_t M>
void loadOwnFolder(Layout* layout, LayoutHandles<N, M>& handles) {
    const FolderCatalogue& entry = catalogueFolder(Layout::k_folder);
    loadLayoutFolder(handles, layout, entry, screenFolders().screenLanguage());
}

}  // namespace

NoticeScreenLayout::NoticeScreenLayout() { loadOwnFolder(this, m_layout); }
NoticeScreenLayout::~NoticeScreenLayout() = default;
void NoticeScreenLayout::reloadScreenFiles(std::int32_t language) { reloadOwnFolder(*this, m_layout, k_folder, language); }

TimeoutScreenLayout::TimeoutScreenLayout() { loadOwnFolder(this, m_layout); }
TimeoutScreenLayout::~TimeoutScreenLayout() = default;
void TimeoutScreenLayout::reloadScreenFiles(std::int32_t language) { reloadOwnFolder(*this, m_layout, k_folder, language); }

LogoScreenLayout::LogoScreenLayout() { loadOwnFolder(this, m_layout); }
LogoScreenLayout::~LogoScreenLayout() = default;
void LogoScreenLayout::reloadScreenFiles(std::int32_t language) { reloadOwnFolder(*this, m_layout, k_folder, language); }

LoadingScreenLayout::LoadingScreenLayout() { loadOwnFolder(this, m_layout); }
LoadingScreenLayout::~LoadingScreenLayout() = default;
void LoadingScreenLayout::reloadScreenFiles(std::int32_t language) {
    SharedTextSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_layout, k_folder, language);
}

MessageBoxLayout::MessageBoxLayout() {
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

OpeningMovieLayout::OpeningMovieLayout() { loadOwnFolder(this, m_layout); }
OpeningMovieLayout::~OpeningMovieLayout() = default;
void OpeningMovieLayout::reloadScreenFiles(std::int32_t language) { reloadOwnFolder(*this, m_layout, k_folder, language); }

}  // namespace layouts
