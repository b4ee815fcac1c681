// The slider and the check box of the options panel.
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Agnostic/Screens/Widgets/SliderWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FScreen.h"

#include <gtest/gtest.h>

namespace {

// A screen with no files of its own: it only parents the widgets and routes pointer events to
// them.
class PlainScreen : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

// makeFunctionDelegate passes its first argument back as the first parameter, so the fixture's
// vector arrives here with each new value.
void record(std::vector<std::int32_t>* values, std::int32_t value) { values->push_back(value); }
void count(int* calls) { ++*calls; }

// A slider 130 wide at x 20 with a 10-wide thumb, range 0 to 64, over a 100-wide fill bar.
class Slider : public testing::Test {
protected:
    Slider() {
        thumb->setRect({0, 0, 10, 20});
        track->setRect({20, 0, 120, 10});
        screen.addChild(shareAs<FSceneObject2D>(thumb));
        // The track goes in as a bare pointer and is never added to the screen; the fixture's own
        // reference keeps it alive during a test.
        slider = makeSharedPtr<SliderWidget>(thumb, track.get(), nullptr);
        slider->setRect({20, 100, 150, 120});
        screen.addChild(shareAs<FSceneObject2D>(slider));
        slider->setMaximum(64);
        SliderWidget::ChangeDelegate* change = makeFunctionDelegate(&values, &record);
        slider->setOnChange(change);
        // Changes are still recorded after this, so the slider must not depend on the caller's
        // delegate once setOnChange returns.
        freeDelegate(change);
    }

    PlainScreen screen;
    FButtonWidgetRef thumb = makeSharedPtr<FButtonWidget>();
    FImageWidgetRef track = makeSharedPtr<FImageWidget>();
    FSharedPtr<SliderWidget> slider;
    std::vector<std::int32_t> values;
};

TEST_F(Slider, APressTurnsThePlaceAlongTheSliderIntoAClampedValue) {
    struct Case {
        std::int32_t x;
        std::int32_t value;
    };
    slider->setValue(10);
    for (const Case& c : {Case{129, 64}, Case{1, 1}, Case{0, 0}, Case{65, 33}}) {
        slider->onPointerDown(0, 6, {20 + c.x, 110});
        slider->onPointerUp(0, 6, {20 + c.x, 110});
        EXPECT_EQ(slider->value(), c.value) << c.x;
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{10, 64, 1, 0, 33}));
}

TEST_F(Slider, SetValueClampsCallsOnlyOnAChangeAndPlacesTheThumbAndTheFill) {
    slider->setValue(100);
    slider->setValue(64);
    slider->setValue(-5);
    slider->setValue(0);
    // 100 is clamped to 64 and -5 to 0; the repeated 64 and 0 change nothing, so four calls leave
    // two records.
    EXPECT_EQ(values, (std::vector<std::int32_t>{64, 0}));
    // At 0 the thumb is centred on the left edge and the fill is empty.
    EXPECT_EQ(thumb->getPosition(), (FPoint{20 - 5, 100}));
    EXPECT_EQ(track->getWidth(), 0);
    slider->setValue(64);
    EXPECT_EQ(track->getWidth(), 100);
    // Value 64 lies 128 pixels along; less half the thumb's width, its left edge is at 20 + 128 -
    // 5 = 143.
    EXPECT_EQ(thumb->getLeft(), 20 + static_cast<std::int32_t>(64 * (130.0f / 65.0f)) - 5);
}

TEST_F(Slider, DraggingTheThumbKeepsTheDeviceCapturedOutsideTheSlider) {
    // The press goes to the thumb, yet the slider must report the drag. The later moves go through
    // the screen at x 400 and 5, both outside the slider's 20 to 150, so they reach it only by
    // capture.
    thumb->onPointerDown(0, 6, thumb->getRect().center());
    EXPECT_TRUE(slider->isDragging());
    screen.onPointerMove(0, {400, 110});
    EXPECT_EQ(slider->value(), 64);
    screen.onPointerMove(0, {5, 110});
    EXPECT_EQ(slider->value(), 0);
    screen.onPointerUp(0, 6, {5, 110});
    EXPECT_FALSE(slider->isDragging());
    EXPECT_EQ(screen.captured(0), nullptr);
}

TEST_F(Slider, ASliderWithoutWidthIgnoresThePointer) {
    slider->setValue(7);
    // Left and right are both 20, so there is no width to turn a position into a value, and the 7
    // must survive the press.
    slider->setRect({20, 100, 20, 120});
    slider->onPointerDown(0, 6, {25, 110});
    EXPECT_EQ(slider->value(), 7);
}

TEST(CheckBox, EachPressFlipsItShowsTheStatesLookAndCallsTheDelegate) {
    PlainScreen screen;
    auto box = makeSharedPtr<CheckBoxWidget>();
    box->setRect({0, 0, 40, 40});
    screen.addChild(shareAs<FSceneObject2D>(box));
    const FButtonSkinRef ticked = FButtonSkinRef::wrap(new FButtonSkin());
    const FButtonSkinRef unticked = FButtonSkinRef::wrap(new FButtonSkin());
    box->setLooks(ticked, unticked);
    int toggles = 0;
    CheckBoxWidget::ToggleDelegate* toggled = makeFunctionDelegate(&toggles, &count);
    box->setOnToggle(toggled);
    freeDelegate(toggled);

    box->setTicked(true);
    EXPECT_TRUE(box->isTicked());
    EXPECT_TRUE(box->skin() == ticked);
    // Setting the state from code changes the look but does not call the delegate; only the two
    // presses below count.
    EXPECT_EQ(toggles, 0);
    box->onPointerDown(0, 6, {5, 5});
    box->onPointerUp(0, 6, {5, 5});
    EXPECT_FALSE(box->isTicked());
    EXPECT_TRUE(box->skin() == unticked);
    box->onPointerDown(0, 6, {5, 5});
    box->onPointerUp(0, 6, {5, 5});
    EXPECT_TRUE(box->isTicked());
    EXPECT_EQ(toggles, 2);

    box->setEnabled(false);
    box->onPointerDown(0, 6, {5, 5});
    EXPECT_TRUE(box->isTicked());
}

}  // namespace
