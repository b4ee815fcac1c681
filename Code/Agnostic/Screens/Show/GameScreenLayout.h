// The generated layouts of the two screens on which players act, over the interactive screen:
// folder 5, the game screen (with the two voice-clip sets and the game-screen assets), and
// folder 7, the profile menu (with its assets and the head and clothing icons). Each loads its
// folder with itself as owner after its sets, holds the folder's objects by id and by key, binds
// its buttons to virtual operations that do nothing here (the hand-written screen overrides
// them), and unloads the folder when it is destroyed.
//
// Threads: built, reloaded and destroyed on the application thread, where the clicks arrive.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "AssetSet.h"

namespace layouts {

class GameScreenLayout : public InteractiveScreen,
                         public AnswerAudioSet,
                         public QuestionAudioSet,
                         public GameScreenAssets {
public:
    static constexpr std::int32_t k_folder = 5;
    static constexpr std::size_t k_groupCount = 6;

    GameScreenLayout();
    ~GameScreenLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

    // Button operations, in declaration order.
    virtual void onSkipClicked(FButtonWidget* button);
    virtual void onStopClicked(FButtonWidget* button);
    virtual void onAnswer1Clicked(FButtonWidget* button);
    virtual void onAnswer3Clicked(FButtonWidget* button);
    virtual void onAnswer0Clicked(FButtonWidget* button);
    virtual void onAnswer2Clicked(FButtonWidget* button);
    virtual void openPauseMenu(FButtonWidget* button);
    virtual void onBoardOptionAClicked(FButtonWidget* button);
    virtual void onBoardOptionBClicked(FButtonWidget* button);
    virtual void closePauseMenu(FButtonWidget* button);
    virtual void askQuitShow(FButtonWidget* button);
    virtual void onOptionsClicked(FButtonWidget* button);
    virtual void onPassClicked(FButtonWidget* button);
    virtual void onSpinClicked(FButtonWidget* button);

protected:
    LayoutHandles<526, 201> m_gameLayout;
    // Group pointers: the runs of keyed handles that start at keyed objects 2 (the four answer
    // buttons), 89, 100, 118, 144 and 163.
    std::array<const WidgetHandle*, k_groupCount> m_groups{};
};

class ProfileMenuLayout : public InteractiveScreen,
                          public ProfileMenuAssets,
                          public HeadIconSet,
                          public ClothingIconSet {
public:
    static constexpr std::int32_t k_folder = 7;
    static constexpr std::size_t k_groupCount = 3;

    ProfileMenuLayout();
    ~ProfileMenuLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

    // Button operations, in declaration order.
    virtual void onProfileButton1Clicked(FButtonWidget* button);
    virtual void onProfileButton0Clicked(FButtonWidget* button);
    virtual void onProfileButton2Clicked(FButtonWidget* button);
    virtual void onProfileButton11Clicked(FButtonWidget* button);
    virtual void previousStep(FButtonWidget* button);
    virtual void nextStep(FButtonWidget* button);
    virtual void onProfileButton3Clicked(FButtonWidget* button);
    virtual void onProfileButton4Clicked(FButtonWidget* button);
    virtual void onProfileButton5Clicked(FButtonWidget* button);
    virtual void onProfileButton6Clicked(FButtonWidget* button);
    virtual void onProfileButton17Clicked(FButtonWidget* button);
    virtual void onProfileButton18Clicked(FButtonWidget* button);
    virtual void onProfileButton19Clicked(FButtonWidget* button);
    virtual void onProfileButton20Clicked(FButtonWidget* button);
    virtual void onProfileButton21Clicked(FButtonWidget* button);
    virtual void onProfileButton22Clicked(FButtonWidget* button);
    virtual void confirmName(FButtonWidget* button);
    virtual void showFirstTab(FButtonWidget* button);
    virtual void showSecondTab(FButtonWidget* button);
    virtual void onProfileButton9Clicked(FButtonWidget* button);
    virtual void onProfileButton10Clicked(FButtonWidget* button);
    virtual void onProfileButton13Clicked(FButtonWidget* button);
    virtual void onProfileButton12Clicked(FButtonWidget* button);

protected:
    LayoutHandles<28, 58> m_profileLayout;
    // Group pointers at keyed objects 3, 17 and 43.
    std::array<const WidgetHandle*, k_groupCount> m_groups{};
};

}  // namespace layouts
