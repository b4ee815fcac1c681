#include "MessageBoxLayout.h"

namespace layouts {

MessageBoxLayout::MessageBoxLayout() {
    static constexpr std::array<ButtonOperation<MessageBoxLayout>, 2> k_buttons = {
        &MessageBoxLayout::onPopupButton2Clicked, &MessageBoxLayout::onPopupButton1Clicked};
    loadOwnFolder(this, m_layout);
    bindButtons(this, catalogueFolder(k_folder), m_layout.keyed, k_buttons);
}
MessageBoxLayout::~MessageBoxLayout() = default;
void MessageBoxLayout::reloadScreenFiles(std::int32_t language) {
    SharedTextSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_layout, k_folder, language);
}
void MessageBoxLayout::onPopupButton1Clicked(FButtonWidget*) {}
void MessageBoxLayout::onPopupButton2Clicked(FButtonWidget*) {}

}  // namespace layouts
