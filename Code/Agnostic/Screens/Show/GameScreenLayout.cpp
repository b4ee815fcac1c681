#include "PlayerScreenLayouts.h"

#include "ScreenLayouts.h"

namespace layouts {
namespace {

// The screen's own folder, loaded after the sets with the screen as owner, its buttons bound and
// its group pointers set.
template <class Layout, std::size_t N, std::size_t M, std::size_t K, std::size_t G>
void loadPlayerLayout(Layout* layout, LayoutHandles<N, M>& handles,
                      const std::array<ButtonOperation<Layout>, K>& buttons,
                      std::array<const WidgetHandle*, G>& groups) {
    const FolderCatalogue& entry = catalogueFolder(Layout::k_folder);
    loadLayoutFolder(handles, layout, entry, screenFolders().screenLanguage());
    bindButtons(layout, entry, handles.keyed, buttons);
    for (std::size_t i = 0; i < G; ++i) groups[i] = &handles.keyed.at(static_cast<std::size_t>(entry.groupPointers[i]));
}

}  // namespace

GameScreenLayout::GameScreenLayout() {
    using L = GameScreenLayout;
    static constexpr std::array<ButtonOperation<L>, 14> k_buttons = {
        &L::onStopClicked,    &L::onBoardOptionAClicked, &L::onAnswer0Clicked,      &L::onAnswer1Clicked,
        &L::onAnswer2Clicked, &L::onAnswer3Clicked,      &L::onBoardOptionBClicked, &L::openPauseMenu,
        &L::onOptionsClicked, &L::onPassClicked,         &L::closePauseMenu,        &L::askQuitShow,
        &L::onSkipClicked,    &L::onSpinClicked};
    loadPlayerLayout(this, m_gameLayout, k_buttons, m_groups);
}
GameScreenLayout::~GameScreenLayout() = default;
void GameScreenLayout::reloadScreenFiles(std::int32_t language) {
    InteractiveScreen::reloadScreenFiles(language);
    AnswerAudioSet::reloadScreenFiles(language);
    QuestionAudioSet::reloadScreenFiles(language);
    GameScreenAssets::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_gameLayout, k_folder, language);
}
void GameScreenLayout::onSkipClicked(FButtonWidget*) {}
void GameScreenLayout::onStopClicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer1Clicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer3Clicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer0Clicked(FButtonWidget*) {}
void GameScreenLayout::onAnswer2Clicked(FButtonWidget*) {}
void GameScreenLayout::openPauseMenu(FButtonWidget*) {}
void GameScreenLayout::onBoardOptionAClicked(FButtonWidget*) {}
void GameScreenLayout::onBoardOptionBClicked(FButtonWidget*) {}
void GameScreenLayout::closePauseMenu(FButtonWidget*) {}
void GameScreenLayout::askQuitShow(FButtonWidget*) {}
void GameScreenLayout::onOptionsClicked(FButtonWidget*) {}
void GameScreenLayout::onPassClicked(FButtonWidget*) {}
void GameScreenLayout::onSpinClicked(FButtonWidget*) {}

ProfileMenuLayout::ProfileMenuLayout() {
    using L = ProfileMenuLayout;
    static constexpr std::array<ButtonOperation<L>, 23> k_buttons = {&L::onProfileButton0Clicked,
                                                                     &L::onProfileButton1Clicked,
                                                                     &L::onProfileButton2Clicked,
                                                                     &L::onProfileButton3Clicked,
                                                                     &L::onProfileButton4Clicked,
                                                                     &L::onProfileButton5Clicked,
                                                                     &L::onProfileButton6Clicked,
                                                                     &L::nextStep,
                                                                     &L::previousStep,
                                                                     &L::onProfileButton9Clicked,
                                                                     &L::onProfileButton10Clicked,
                                                                     &L::onProfileButton11Clicked,
                                                                     &L::onProfileButton12Clicked,
                                                                     &L::onProfileButton13Clicked,
                                                                     &L::showFirstTab,
                                                                     &L::showSecondTab,
                                                                     &L::confirmName,
                                                                     &L::onProfileButton17Clicked,
                                                                     &L::onProfileButton18Clicked,
                                                                     &L::onProfileButton19Clicked,
                                                                     &L::onProfileButton20Clicked,
                                                                     &L::onProfileButton21Clicked,
                                                                     &L::onProfileButton22Clicked};
    loadPlayerLayout(this, m_profileLayout, k_buttons, m_groups);
}
ProfileMenuLayout::~ProfileMenuLayout() = default;
void ProfileMenuLayout::reloadScreenFiles(std::int32_t language) {
    InteractiveScreen::reloadScreenFiles(language);
    ProfileMenuAssets::reloadScreenFiles(language);
    HeadIconSet::reloadScreenFiles(language);
    ClothingIconSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_profileLayout, k_folder, language);
}
void ProfileMenuLayout::onProfileButton1Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton0Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton2Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton11Clicked(FButtonWidget*) {}
void ProfileMenuLayout::previousStep(FButtonWidget*) {}
void ProfileMenuLayout::nextStep(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton3Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton4Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton5Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton6Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton17Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton18Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton19Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton20Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton21Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton22Clicked(FButtonWidget*) {}
void ProfileMenuLayout::confirmName(FButtonWidget*) {}
void ProfileMenuLayout::showFirstTab(FButtonWidget*) {}
void ProfileMenuLayout::showSecondTab(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton9Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton10Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton13Clicked(FButtonWidget*) {}
void ProfileMenuLayout::onProfileButton12Clicked(FButtonWidget*) {}

}  // namespace layouts
