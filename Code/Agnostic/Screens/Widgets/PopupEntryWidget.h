// PopupEntryWidget: one entry of a pop-up panel made of an engine button and an image widget
// lying over it. The button does the work; the image shows its state with pictures of its own
// (normal, hovered, pressed). When it is first inserted the entry takes the button's place and
// size, adopts both objects as its children and keeps the image centred on the button. The
// options panel's volume knobs are such entries.
//
// Threads: pointer events on the application thread; live objects change through their
// owner-thread twins.
#pragma once

#include "Graph/FButtonWidget.h"
#include "Graph/FImageWidget.h"
#include "Graph/FSceneGroup2D.h"

class PopupEntryWidget : public FSceneGroup2D {
public:
    PopupEntryWidget(const FButtonWidgetRef& button, const FSceneObject2DRef& imageWidget, const FImageRef& normal,
                     const FImageRef& hovered, const FImageRef& pressed, const FImageRef& spare);
    ~PopupEntryWidget() override;

    // Places the entry over the button and adopts the button and the image (at the first
    // insertion into a group).
    void onFirstInsert() override;
    void arrange();
    // Enables the button and shows the normal picture.
    void refresh();

    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerEnter(std::int32_t device, const FPoint& position) override;
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerLeave(std::int32_t device) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;

    const FButtonWidgetRef& button() const { return m_button; }
    const FSceneObject2DRef& imageWidget() const { return m_imageWidget; }

private:
    void show(const FImageRef& image);
    void centreImage();

    FSceneObject2DRef m_imageWidget;
    FButtonWidgetRef m_button;
    FImageRef m_normal;
    FImageRef m_hovered;
    FImageRef m_pressed;
    FImageRef m_spare;
};

using PopupEntryWidgetRef = FSharedPtr<PopupEntryWidget>;
