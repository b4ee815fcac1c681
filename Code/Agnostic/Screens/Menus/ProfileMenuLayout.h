// The generated layout of the profile menu (folder 7), over the interactive screen, with its
// assets and the head and clothing icons.
//
// Threads: built, reloaded and destroyed on the application thread, where the clicks arrive.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveScreen.h"
#include "Agnostic/Screens/Layouts/AssetSet.h"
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
