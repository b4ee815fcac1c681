// The generated layout of the pop-up message box (folder 12), over FScreen with the shared texts.
//
// Threads: built, reloaded and destroyed on the application thread, where the clicks arrive.
#pragma once

#include "Agnostic/Screens/Layouts/ScreenLayouts.h"
#include "Agnostic/Screens/Layouts/SharedTextSet.h"

namespace layouts {

// Folder 12: the pop-up message box, with the shared texts. Button 0 calls
// onPopupCancelClicked, button 1 onPopupConfirmClicked.
class MessageBoxLayout : public FScreen, public SharedTextSet {
public:
    static constexpr std::int32_t k_folder = 12;
    MessageBoxLayout();
    ~MessageBoxLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

    virtual void onPopupConfirmClicked(FButtonWidget* button);
    virtual void onPopupCancelClicked(FButtonWidget* button);

protected:
    LayoutHandles<57, 10> m_layout;
};

}  // namespace layouts
