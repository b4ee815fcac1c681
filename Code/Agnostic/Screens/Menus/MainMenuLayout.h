// The generated layout of the main menu (folder 10), over the profile menu.
//
// Threads: built, reloaded and destroyed on the application thread, where the clicks arrive.
#pragma once

#include "Agnostic/Screens/Menus/ProfileMenuScreen.h"

namespace layouts {

class MainMenuLayout : public ProfileMenuScreen {
public:
    static constexpr std::int32_t k_folder = 10;

    MainMenuLayout();
    ~MainMenuLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

    // Button operations (k_buttons binds each button of the folder to one).
    virtual void onResumeBack(FButtonWidget* button);
    virtual void onPlay(FButtonWidget* button);
    virtual void onMultiplayer(FButtonWidget* button);
    virtual void onQuit(FButtonWidget* button);
    virtual void onOptions(FButtonWidget* button);
    virtual void onTwoPlayers(FButtonWidget* button);
    virtual void onThreePlayers(FButtonWidget* button);
    virtual void onPlayerCountBack(FButtonWidget* button);
    virtual void onShowPanelBack(FButtonWidget* button);
    virtual void onUnusedButton(FButtonWidget* button);  // its button does nothing
    virtual void onPlaySelectedShow(FButtonWidget* button);
    virtual void onTogglePrizeView(FButtonWidget* button);
    virtual void onContinueSavedShow(FButtonWidget* button);
    virtual void onHideNotice(FButtonWidget* button);
    virtual void onEditAvatar(FButtonWidget* button);
    virtual void onProfiles(FButtonWidget* button);
    virtual void onEditorDone(FButtonWidget* button);
    virtual void onProfileMenuBack(FButtonWidget* button);

protected:
    LayoutHandles<124, 90> m_menuLayout;
};

}  // namespace layouts
