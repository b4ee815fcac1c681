// CheckBoxWidget: a button that flips between ticked and not ticked each time it is pressed and
// shows one skin per state. The screen that owns it gives it both looks and a toggle delegate.
//
// Threads: pointer events and the setters run on the application thread; the look is applied on
// the owner thread.
#pragma once

#include "Graph/FButtonWidget.h"
#include "Utilities/FDelegate.h"

// Any thread: the button shows the skin (at once, or queued while the button is live).
void setButtonLookOnOwnerThread(FButtonWidget& button, const FButtonSkinRef& look);

class CheckBoxWidget : public FButtonWidget {
public:
    using ToggleDelegate = FDelegate<void()>;

    CheckBoxWidget() = default;
    ~CheckBoxWidget() override;

    // The button's own press handling, then the flip, the new state's look and the toggle
    // delegate. A disabled box does not flip.
    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;

    // Stores both looks; what the box shows changes only at the next toggle or setTicked.
    void setLooks(const FButtonSkinRef& tickedLook, const FButtonSkinRef& untickedLook);
    // Changes the state (and shows its look) when it differs; the toggle delegate is not called.
    void setTicked(bool ticked);
    // Stores a clone (null clears), freeing the one it replaces.
    void setOnToggle(const ToggleDelegate* delegate);
    bool isTicked() const { return m_ticked; }

private:
    void showLook();

    bool m_ticked = false;
    FButtonSkinRef m_tickedLook;
    FButtonSkinRef m_untickedLook;
    ToggleDelegate* m_onToggle = nullptr;
};
