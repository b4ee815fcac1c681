/*
 * Connects the buttons of the profile menu's folder to virtual click methods and loads the
 * folder's objects into m_profileLayout. The constructor hands a table of member pointers to
 * loadOwnFolder(), and a click then reaches the most derived override of the method in the table.
 * The click methods here are empty, so a derived screen overrides just the buttons it cares about.
 * A reload passes through the four bases first and then refreshes the same handles.
 */
#include "ProfileMenuLayout.h"

namespace layouts {

ProfileMenuLayout::ProfileMenuLayout() {
    using L = ProfileMenuLayout;
    // Position decides the binding, so the table must keep the folder's button order: nextStep, at
    // index 7, belongs to the eighth button. Swapping two lines would compile and swap two
    // buttons. A missing line would also compile and leave a null pointer at the end.
    static constexpr std::array<ButtonOperation<L>, 23> k_buttons = {&L::onIconKeyTemplateClicked,
                                                                     &L::onLetterKeyTemplateClicked,
                                                                     &L::onSpaceKeyTemplateClicked,
                                                                     &L::onFirstAttitudeClicked,
                                                                     &L::onSecondAttitudeClicked,
                                                                     &L::onThirdAttitudeClicked,
                                                                     &L::onFourthAttitudeClicked,
                                                                     &L::nextStep,
                                                                     &L::previousStep,
                                                                     &L::onNewProfile,
                                                                     &L::onDeleteProfile,
                                                                     &L::onEntryTemplateClicked,
                                                                     &L::onConfirmPlayer,
                                                                     &L::onPreviousPlayer,
                                                                     &L::showFirstTab,
                                                                     &L::showSecondTab,
                                                                     &L::confirmName,
                                                                     &L::onHairTabClicked,
                                                                     &L::onEyewearTabClicked,
                                                                     &L::onTopTabClicked,
                                                                     &L::onBottomTabClicked,
                                                                     &L::onFootwearTabClicked,
                                                                     &L::onBonusTabClicked};
    // The bases are complete by now, but a derived screen's own members are not, so nothing may
    // call its overrides during the load.
    loadOwnFolder(this, m_profileLayout, k_buttons, m_groups);
}
ProfileMenuLayout::~ProfileMenuLayout() = default;
// All four bases have a reload of their own, and one override has to serve them all. The qualified
// names call each base's version directly; an unqualified call would come back here without end.
void ProfileMenuLayout::reloadScreenFiles(std::int32_t language) {
    InteractiveScreen::reloadScreenFiles(language);
    ProfileMenuAssets::reloadScreenFiles(language);
    HeadIconSet::reloadScreenFiles(language);
    ClothingIconSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_profileLayout, k_folder, language);
}
// The empty bodies let the table name a real method for each button, so a click that no derived
// class handles does nothing.
void ProfileMenuLayout::onIconKeyTemplateClicked(FButtonWidget*) {}
void ProfileMenuLayout::onLetterKeyTemplateClicked(FButtonWidget*) {}
void ProfileMenuLayout::onSpaceKeyTemplateClicked(FButtonWidget*) {}
void ProfileMenuLayout::onFirstAttitudeClicked(FButtonWidget*) {}
void ProfileMenuLayout::onSecondAttitudeClicked(FButtonWidget*) {}
void ProfileMenuLayout::onThirdAttitudeClicked(FButtonWidget*) {}
void ProfileMenuLayout::onFourthAttitudeClicked(FButtonWidget*) {}
void ProfileMenuLayout::nextStep(FButtonWidget*) {}
void ProfileMenuLayout::previousStep(FButtonWidget*) {}
void ProfileMenuLayout::onNewProfile(FButtonWidget*) {}
void ProfileMenuLayout::onDeleteProfile(FButtonWidget*) {}
void ProfileMenuLayout::onEntryTemplateClicked(FButtonWidget*) {}
void ProfileMenuLayout::onPreviousPlayer(FButtonWidget*) {}
void ProfileMenuLayout::onConfirmPlayer(FButtonWidget*) {}
void ProfileMenuLayout::showFirstTab(FButtonWidget*) {}
void ProfileMenuLayout::showSecondTab(FButtonWidget*) {}
void ProfileMenuLayout::confirmName(FButtonWidget*) {}
void ProfileMenuLayout::onHairTabClicked(FButtonWidget*) {}
void ProfileMenuLayout::onEyewearTabClicked(FButtonWidget*) {}
void ProfileMenuLayout::onTopTabClicked(FButtonWidget*) {}
void ProfileMenuLayout::onBottomTabClicked(FButtonWidget*) {}
void ProfileMenuLayout::onFootwearTabClicked(FButtonWidget*) {}
void ProfileMenuLayout::onBonusTabClicked(FButtonWidget*) {}

}  // namespace layouts
