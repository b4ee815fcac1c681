// The generated layout of the profile menu (folder 7), over the interactive screen, with its
// assets and the head and clothing icons.
//
// Threads: built, reloaded and destroyed on the application thread, where the clicks arrive.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "Agnostic/Screens/Layouts/ClothingIconSet.h"
#include "Agnostic/Screens/Layouts/HeadIconSet.h"
#include "Agnostic/Screens/Layouts/ProfileMenuAssets.h"
#include "Agnostic/Screens/Layouts/ScreenLayouts.h"

namespace layouts {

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

    // Button operations, in button order (k_buttons binds each button of the folder to one).
    // The three key templates and the entry template only lend their looks and places.
    virtual void onIconKeyTemplateClicked(FButtonWidget* button);
    virtual void onLetterKeyTemplateClicked(FButtonWidget* button);
    virtual void onSpaceKeyTemplateClicked(FButtonWidget* button);
    // The four attitudes; the profile menu gives them one handler of its own when it builds.
    virtual void onFirstAttitudeClicked(FButtonWidget* button);
    virtual void onSecondAttitudeClicked(FButtonWidget* button);
    virtual void onThirdAttitudeClicked(FButtonWidget* button);
    virtual void onFourthAttitudeClicked(FButtonWidget* button);
    virtual void nextStep(FButtonWidget* button);
    virtual void previousStep(FButtonWidget* button);
    virtual void onNewProfile(FButtonWidget* button);
    virtual void onDeleteProfile(FButtonWidget* button);
    virtual void onEntryTemplateClicked(FButtonWidget* button);
    virtual void onConfirmPlayer(FButtonWidget* button);
    virtual void onPreviousPlayer(FButtonWidget* button);
    virtual void showFirstTab(FButtonWidget* button);
    virtual void showSecondTab(FButtonWidget* button);
    virtual void confirmName(FButtonWidget* button);
    // The look editor's six tabs; the profile menu gives them one handler of its own too.
    virtual void onHairTabClicked(FButtonWidget* button);
    virtual void onEyewearTabClicked(FButtonWidget* button);
    virtual void onTopTabClicked(FButtonWidget* button);
    virtual void onBottomTabClicked(FButtonWidget* button);
    virtual void onFootwearTabClicked(FButtonWidget* button);
    virtual void onBonusTabClicked(FButtonWidget* button);

protected:
    LayoutHandles<28, 58> m_profileLayout;
    // Group pointers at keyed objects 3, 17 and 43.
    std::array<const WidgetHandle*, k_groupCount> m_groups{};
};

}  // namespace layouts
