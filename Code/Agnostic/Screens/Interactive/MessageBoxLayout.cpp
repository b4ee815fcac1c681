/*
 * Loads the message box's folder and connects its two buttons to click methods that do nothing
 * until a derived class overrides them.
 */
#include "MessageBoxLayout.h"

namespace layouts {

MessageBoxLayout::MessageBoxLayout() {
    static constexpr std::array<ButtonOperation<MessageBoxLayout>, 2> k_buttons = {
        &MessageBoxLayout::onPopupCancelClicked, &MessageBoxLayout::onPopupConfirmClicked};
    // Loading comes first because bindButtons works on the keyed widgets it fills in.
    loadOwnFolder(this, m_layout);
    bindButtons(this, catalogueFolder(k_folder), m_layout.keyed, k_buttons);
}
MessageBoxLayout::~MessageBoxLayout() = default;
void MessageBoxLayout::reloadScreenFiles(std::int32_t language) {
    SharedTextSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_layout, k_folder, language);
}
void MessageBoxLayout::onPopupConfirmClicked(FButtonWidget*) {}
void MessageBoxLayout::onPopupCancelClicked(FButtonWidget*) {}

}  // namespace layouts
