// SliderWidget: turns the drag of a thumb along a track into a whole value from 0 to a maximum.
// The thumb (or the knob that holds it) moves along the slider's rectangle, and the track, a fill
// bar, grows with the value. Dragging the thumb drives the slider: the thumb's pointer listeners
// are the slider's.
//
// Threads: pointer events and setValue on the application thread; positions and widths change
// through the owner-thread setters.
#pragma once

#include "Graph/FButtonWidget.h"
#include "Graph/FImageWidget.h"
#include "Utilities/FDelegate.h"

#include <cstdint>

class SliderWidget : public FImageWidget {
public:
    using ChangeDelegate = FDelegate<void(std::int32_t value)>;

    // The thumb and the track belong to the screen (the slider keeps the thumb alive while its
    // listeners lead here); the knob (may be null) holds the thumb and is what moves when there
    // is one. A newer slider on the same thumb takes its listeners over.
    // `trackWidth` is the fill bar's full width; below 0, the track's width now. The fill bar is
    // what a slider shortens, so a slider built again over it (a screen's every activation
    // rebuilds its sliders) is given the width the screen file laid out instead.
    SliderWidget(const FButtonWidgetRef& thumb, FSceneObject2D* track, FSceneObject2D* knob,
                 std::int32_t trackWidth = -1);
    ~SliderWidget() override;

    // Clamps to 0..maximum; a change calls the change delegate with the clamped value. The
    // picture is refreshed either way.
    void setValue(std::int32_t value);
    // The range becomes 0..maximum; the value is clamped only by the next setValue.
    void setMaximum(std::int32_t maximum) { m_maximum = maximum; }
    // Stores a clone (null clears), freeing the one it replaces.
    void setOnChange(const ChangeDelegate* delegate);

    std::int32_t value() const { return m_value; }
    std::int32_t maximum() const { return m_maximum; }
    bool isDragging() const { return m_dragging; }
    std::int32_t trackWidth() const { return m_trackWidth; }
    FSceneObject2D* track() const { return m_track; }

    // Positions in the slider's parent's coordinates.
    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;

    // Moves the thumb or knob to the value's place and sizes the fill bar.
    virtual void refresh();

private:
    // The value of a place along the slider (x from its left edge); nothing for a slider without
    // width.
    void setValueAt(std::int32_t x);
    // The thumb's events, whose positions are in the thumb's parent's coordinates (the knob's
    // when there is one), brought into the slider's parent's coordinates.
    FPoint fromThumb(const FPoint& position) const;
    static void thumbDown(SliderWidget* self, FSceneObject2D*, std::int32_t device, std::int32_t code, const FPoint& p);
    static void thumbMove(SliderWidget* self, FSceneObject2D*, std::int32_t device, const FPoint& p);
    static void thumbUp(SliderWidget* self, FSceneObject2D*, std::int32_t device, std::int32_t code, const FPoint& p);

    std::int32_t m_maximum = 100;
    std::int32_t m_value = 0;
    bool m_dragging = false;
    std::int32_t m_trackWidth = 0;
    FButtonWidgetRef m_thumb;
    FSceneObject2D* m_track;
    ChangeDelegate* m_onChange = nullptr;
    FSceneObject2D* m_knob;
};
