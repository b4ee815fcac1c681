/*
 * Loads the options folder on top of the message layer and connects its buttons to virtual
 * handlers that are empty here, so a derived screen overrides just the ones it needs. The base
 * class is built first, and a language reload keeps the same order.
 */
#include "OptionsMenuLayout.h"

using namespace layouts;

OptionsMenuLayout::OptionsMenuLayout() {
    // Position matters: entry i serves button i of the folder, so reordering the table rewires the
    // buttons. Pointers to virtual members dispatch at call time, which lets overrides receive the
    // clicks.
    static constexpr std::array<ButtonOperation<OptionsMenuLayout>, 10> k_buttons = {
        &OptionsMenuLayout::onFirstSpareClicked,   &OptionsMenuLayout::onSecondSpareClicked,
        &OptionsMenuLayout::onThirdSpareClicked,   &OptionsMenuLayout::onCreditsBackClicked,
        &OptionsMenuLayout::onMusicThumbClicked,   &OptionsMenuLayout::onCreditsClicked,
        &OptionsMenuLayout::onOptionsDoneClicked,  &OptionsMenuLayout::onFullScreenBoxClicked,
        &OptionsMenuLayout::onEffectsThumbClicked, &OptionsMenuLayout::onVoiceThumbClicked};
    const FolderCatalogue& entry = catalogueFolder(k_folder);
    // Loading comes first because bindButtons works on the keyed handles it fills.
    loadLayoutFolder(m_optionsLayout, this, entry, screenFolders().screenLanguage());
    bindButtons(this, entry, m_optionsLayout.keyed, k_buttons);
}

OptionsMenuLayout::~OptionsMenuLayout() = default;

void OptionsMenuLayout::reloadScreenFiles(std::int32_t language) {
    MessageQueueScreen::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_optionsLayout, k_folder, language);
}

void OptionsMenuLayout::onSecondSpareClicked(FButtonWidget*) {}
void OptionsMenuLayout::onThirdSpareClicked(FButtonWidget*) {}
void OptionsMenuLayout::onFirstSpareClicked(FButtonWidget*) {}
void OptionsMenuLayout::onEffectsThumbClicked(FButtonWidget*) {}
void OptionsMenuLayout::onMusicThumbClicked(FButtonWidget*) {}
void OptionsMenuLayout::onVoiceThumbClicked(FButtonWidget*) {}
void OptionsMenuLayout::onOptionsDoneClicked(FButtonWidget*) {}
void OptionsMenuLayout::onCreditsClicked(FButtonWidget*) {}
void OptionsMenuLayout::onFullScreenBoxClicked(FButtonWidget*) {}
void OptionsMenuLayout::onCreditsBackClicked(FButtonWidget*) {}
