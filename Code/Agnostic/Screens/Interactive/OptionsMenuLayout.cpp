#include "OptionsMenuLayout.h"

using namespace layouts;

OptionsMenuLayout::OptionsMenuLayout() {
    static constexpr std::array<ButtonOperation<OptionsMenuLayout>, 10> k_buttons = {
        &OptionsMenuLayout::onOptionsButton0Clicked, &OptionsMenuLayout::onOptionsButton1Clicked,
        &OptionsMenuLayout::onOptionsButton2Clicked, &OptionsMenuLayout::onCreditsBackClicked,
        &OptionsMenuLayout::onOptionsButton4Clicked, &OptionsMenuLayout::onCreditsClicked,
        &OptionsMenuLayout::onOptionsDoneClicked,    &OptionsMenuLayout::onOptionsButton7Clicked,
        &OptionsMenuLayout::onOptionsButton8Clicked, &OptionsMenuLayout::onOptionsButton9Clicked};
    const FolderCatalogue& entry = catalogueFolder(k_folder);
    loadLayoutFolder(m_optionsLayout, this, entry, screenFolders().screenLanguage());
    bindButtons(this, entry, m_optionsLayout.keyed, k_buttons);
}

OptionsMenuLayout::~OptionsMenuLayout() = default;

void OptionsMenuLayout::reloadScreenFiles(std::int32_t language) {
    MessageQueueScreen::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_optionsLayout, k_folder, language);
}

void OptionsMenuLayout::onOptionsButton1Clicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsButton2Clicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsButton0Clicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsButton8Clicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsButton4Clicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsButton9Clicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsDoneClicked(FButtonWidget*) {}
void OptionsMenuLayout::onCreditsClicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsButton7Clicked(FButtonWidget*) {}
void OptionsMenuLayout::onCreditsBackClicked(FButtonWidget*) {}
