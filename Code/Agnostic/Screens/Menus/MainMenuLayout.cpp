/*
 * Connects the clicks of the main menu's own folder to virtual operations, on top of what the
 * profile menu base sets up. The constructor loads the folder with a table of member pointers, and
 * a reload refreshes the handles kept in m_menuLayout. The operations do nothing here; a derived
 * class gives them their effect by overriding them.
 */
#include "MainMenuLayout.h"

namespace layouts {

// The position in k_buttons is the binding: entry 0 is onProfileMenuBack, entry 12 onUnusedButton,
// entry 13 onPlaySelectedShow. Removing entry 12 would move onPlaySelectedShow to button 12 and
// shift all later buttons too. The entries point to virtual methods, so a click reaches the
// override of the object's actual class.
MainMenuLayout::MainMenuLayout() {
    using L = MainMenuLayout;
    // Button i of the folder calls entry i.
    static constexpr std::array<ButtonOperation<L>, 18> k_buttons = {&L::onProfileMenuBack,
                                                                     &L::onProfiles,
                                                                     &L::onPlayerCountBack,
                                                                     &L::onQuit,
                                                                     &L::onEditorDone,
                                                                     &L::onMultiplayer,
                                                                     &L::onHideNotice,
                                                                     &L::onOptions,
                                                                     &L::onTwoPlayers,
                                                                     &L::onThreePlayers,
                                                                     &L::onShowPanelBack,
                                                                     &L::onTogglePrizeView,
                                                                     &L::onUnusedButton,
                                                                     &L::onPlaySelectedShow,
                                                                     &L::onPlay,
                                                                     &L::onEditAvatar,
                                                                     &L::onResumeBack,
                                                                     &L::onContinueSavedShow};
    std::array<const WidgetHandle*, 0> groups{};
    loadOwnFolder(this, m_menuLayout, k_buttons, groups);
}

// m_menuLayout is destroyed before the ProfileMenuScreen part, the reverse of construction.
MainMenuLayout::~MainMenuLayout() = default;

void MainMenuLayout::reloadScreenFiles(std::int32_t language) {
    // The base goes first, as in construction, where its part is complete before this folder
    // loads.
    ProfileMenuScreen::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_menuLayout, k_folder, language);
}

// Empty rather than pure, so a derived class overrides only the clicks it handles.
void MainMenuLayout::onResumeBack(FButtonWidget*) {}
void MainMenuLayout::onPlay(FButtonWidget*) {}
void MainMenuLayout::onMultiplayer(FButtonWidget*) {}
void MainMenuLayout::onQuit(FButtonWidget*) {}
void MainMenuLayout::onOptions(FButtonWidget*) {}
void MainMenuLayout::onTwoPlayers(FButtonWidget*) {}
void MainMenuLayout::onThreePlayers(FButtonWidget*) {}
void MainMenuLayout::onPlayerCountBack(FButtonWidget*) {}
void MainMenuLayout::onShowPanelBack(FButtonWidget*) {}
void MainMenuLayout::onUnusedButton(FButtonWidget*) {}
void MainMenuLayout::onPlaySelectedShow(FButtonWidget*) {}
void MainMenuLayout::onTogglePrizeView(FButtonWidget*) {}
void MainMenuLayout::onContinueSavedShow(FButtonWidget*) {}
void MainMenuLayout::onHideNotice(FButtonWidget*) {}
void MainMenuLayout::onEditAvatar(FButtonWidget*) {}
void MainMenuLayout::onProfiles(FButtonWidget*) {}
void MainMenuLayout::onEditorDone(FButtonWidget*) {}
void MainMenuLayout::onProfileMenuBack(FButtonWidget*) {}

}  // namespace layouts
