#include "ProfileMenuLayout.h"

namespace layouts {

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
    loadOwnFolder(this, m_profileLayout, k_buttons, m_groups);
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
