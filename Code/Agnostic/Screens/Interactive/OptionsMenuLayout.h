// The generated layouts of the interactive screens: folder 17, the options overlay, over the
// message layer; and the title screen (folder 15) and the show intro (folder 14) over the
// interactive screen. Each loads its folder when it is built, holds its objects by id and by key,
// binds its buttons to virtual operations that do nothing here, and unloads it when destroyed.
//
// Threads: built, reloaded and destroyed on the application thread, where the buttons' clicks
// arrive.
#pragma once

#include "MessageQueueScreen.h"

class OptionsMenuLayout : public MessageQueueScreen {
public:
    static constexpr std::int32_t k_folder = 17;

    OptionsMenuLayout();
    ~OptionsMenuLayout() override;
    void reloadScreenFiles(std::int32_t language) override;

    // Button operations, in button order (k_buttons binds each button of the folder to one).
    // Buttons 0 to 2 have no role.
    virtual void onFirstSpareClicked(FButtonWidget* button);
    virtual void onSecondSpareClicked(FButtonWidget* button);
    virtual void onThirdSpareClicked(FButtonWidget* button);
    virtual void onCreditsBackClicked(FButtonWidget* button);
    virtual void onMusicThumbClicked(FButtonWidget* button);
    virtual void onCreditsClicked(FButtonWidget* button);
    virtual void onOptionsDoneClicked(FButtonWidget* button);
    virtual void onFullScreenBoxClicked(FButtonWidget* button);
    virtual void onEffectsThumbClicked(FButtonWidget* button);
    virtual void onVoiceThumbClicked(FButtonWidget* button);

protected:
    layouts::LayoutHandles<199, 55> m_optionsLayout;
};
