// The pop-up panels' entry: a button with an image over it that shows the button's state.
#include "Agnostic/Screens/Widgets/PopupEntryWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FScreen.h"

#include <gtest/gtest.h>

namespace {

class PlainScreen : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

// A 60 x 20 button at (40, 30) of the screen with a 10 x 10 image lying somewhere else.
class PopupEntry : public testing::Test {
protected:
    // Both widgets start as children of the screen, so the entry has to take them over from a
    // parent they already have.
    PopupEntry() {
        button->setRect({40, 30, 100, 50});
        image->setRect({0, 0, 10, 10});
        screen.addChild(shareAs<FSceneObject2D>(button));
        screen.addChild(shareAs<FSceneObject2D>(image));
        entry =
            makeSharedPtr<PopupEntryWidget>(button, shareAs<FSceneObject2D>(image), normal, hovered, pressed, spare);
        screen.addChild(shareAs<FSceneObject2D>(entry));
    }

    PlainScreen screen;
    FButtonWidgetRef button = makeSharedPtr<FButtonWidget>();
    FImageWidgetRef image = makeSharedPtr<FImageWidget>();
    // Separate image objects, so a comparison tells which one is shown. No test here expects the
    // spare one.
    FImageRef normal = makeSharedPtr<FImage>(), hovered = makeSharedPtr<FImage>(), pressed = makeSharedPtr<FImage>(),
              spare = makeSharedPtr<FImage>();
    FSharedPtr<PopupEntryWidget> entry;
};

TEST_F(PopupEntry, TakesTheButtonsPlaceAndCentresTheImageOnIt) {
    EXPECT_EQ(entry->getRect(), (FRect{40, 30, 100, 50}));
    EXPECT_EQ(button->getParent(), entry.get());
    EXPECT_EQ(image->getParent(), entry.get());
    EXPECT_EQ(button->getPosition(), (FPoint{0, 0}));
    // The button now starts at the entry's origin, so its centre is (30, 10) and the 10 x 10 image
    // moves to (25, 5).
    EXPECT_EQ(image->getCenter(), button->getCenter());
    // The image covers part of the button; if it took input, presses in the middle would not reach
    // the button.
    EXPECT_TRUE(image->ignoresInput());
    EXPECT_EQ(entry->getChildAt(1).get(), static_cast<FSceneObject2D*>(image.get())) << "drawn over the button";
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(image->image(), normal);
}

TEST_F(PopupEntry, ShowsTheButtonsStateOnlyWhileItIsEnabled) {
    const FPoint over{50, 40};
    entry->onPointerEnter(0, over);
    EXPECT_EQ(image->image(), hovered);
    entry->onPointerDown(0, 6, over);
    EXPECT_EQ(image->image(), pressed);
    entry->onPointerUp(0, 6, over);
    // A release goes back to the normal picture, not the hovered one, although the pointer is
    // still over the entry.
    EXPECT_EQ(image->image(), normal);
    entry->onPointerEnter(0, over);
    entry->onPointerLeave(0);
    EXPECT_EQ(image->image(), normal);

    button->setEnabled(false);
    entry->onPointerEnter(0, over);
    entry->onPointerDown(0, 6, over);
    entry->onPointerMove(0, {55, 41});
    EXPECT_EQ(image->image(), normal) << "a disabled button keeps the picture";
    // A refresh also enables the button again, so a caller that wants it disabled has to do so
    // after refreshing.
    entry->refresh();
    EXPECT_TRUE(button->isEnabled());
}

// Through the screen, as the player presses: the button holds the pointer while it is down, yet
// the release still reaches the entry, which shows the normal picture again wherever it ends.
TEST_F(PopupEntry, AReleaseRoutedByTheScreenPutsTheNormalPictureBack) {
    constexpr std::int32_t k_mouseLeft = 8;
    int clicks = 0;
    // The unary plus turns the lambda into a plain function pointer. The bound counter comes
    // first, then the button that the delegate passes.
    FButtonWidget::ClickDelegate* counted = makeFunctionDelegate(
        &clicks, +[](int* count, FButtonWidget*) { ++*count; });
    button->setOnClick(counted);
    freeDelegate(counted);
    // The button covers x 40 to 100 and y 30 to 50: (70, 40) is still inside and clicks once,
    // while (300, 200) is outside and must not click.
    const struct {
        FPoint releasedAt;
        int clicks;
    } cases[] = {{{70, 40}, 1}, {{300, 200}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        // The delegate keeps adding to the same counter, so each case starts it from zero.
        clicks = 0;
        screen.onPointerMove(0, {50, 40});
        screen.onPointerDown(0, k_mouseLeft, {50, 40});
        EXPECT_EQ(image->image(), pressed);
        screen.onPointerMove(0, c.releasedAt);
        screen.onPointerUp(0, k_mouseLeft, c.releasedAt);
        EXPECT_EQ(image->image(), normal);
        // A capture left behind here would send the next case's pointer events to this button.
        EXPECT_EQ(screen.captured(0), nullptr) << "the pointer is free again";
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(clicks, c.clicks) << "a release outside the button does not click";
    }
}

}  // namespace
