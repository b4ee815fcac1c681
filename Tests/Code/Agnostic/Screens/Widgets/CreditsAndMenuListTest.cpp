// The credits roll of the options panel and the menu list's pop-in and hover, stepped frame by
// frame with the elapsed milliseconds a screen's update passes.
#include "Agnostic/Screens/Widgets/CreditsWidget.h"
#include "Agnostic/Screens/Widgets/MenuListWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FScreen.h"
#include "Images/FBuiltInImages.h"
#include "Support/Engine/Milestones.h"
#include "Support/Engine/TestFont.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A screen that carries the credits page's objects.
class CreditsScreen : public FScreen, public CreditsSource {
public:
    CreditsScreen() {
        page = makeSharedPtr<FSceneGroup2D>();
        page->setRect({0, 0, 400, 300});
        addChild(shareAs<FSceneObject2D>(page));
        window->setRect({50, 50, 250, 150});
        for (FTextWidgetRef& look : templates) {
            look = makeSharedPtr<FTextWidget>();
            look->setRect({0, 0, 120, 20});
            look->setFont(fonttest::loadTestFont(1));
        }
        panel = makeSharedPtr<CreditsWidget>();
        addChild(shareAs<FSceneObject2D>(panel));
    }
    void reloadScreenFiles(std::int32_t) override {}

    FSceneGroup2D* creditsPage() override { return page.get(); }
    FSceneObject2D* creditsWindow() override { return window.get(); }
    FSceneObject2DRef creditsTemplate(std::int32_t index) override { return shareAs<FSceneObject2D>(templates[index]); }
    FTextWidget* creditsVersionLabel() override { return version.get(); }
    FTextWidget* creditsTitleLabel() override { return title.get(); }
    FSharedPtr<FString> creditText(std::int32_t id) override {
        return makeSharedPtr<FString>(FString::fromUtf8("Line " + std::to_string(id)));
    }
    FString versionText() override { return FString::fromUtf8("1.0.7"); }
    FString displayTitle() override { return FString::fromUtf8("Glintmoor"); }

    FSharedPtr<FSceneGroup2D> page;
    FSharedPtr<FPlaceholderWidget> window = makeSharedPtr<FPlaceholderWidget>();
    FTextWidgetRef templates[2];
    FTextWidgetRef version = makeSharedPtr<FTextWidget>();
    FTextWidgetRef title = makeSharedPtr<FTextWidget>();
    FSharedPtr<CreditsWidget> panel;
};

std::vector<FTextWidgetRef> linesOf(const CreditsScroller& scroller) {
    return {scroller.lines().begin(), scroller.lines().end()};
}

TEST(CreditsRoll, TheFirstStartBuilds146LinesWithTheirGapsAndLaterStartsReuseThem) {
    CreditsScreen screen;
    screen.panel->start();
    const CreditsScroller& scroller = *screen.panel->scroller();
    const std::vector<FTextWidgetRef> lines = linesOf(scroller);
    ASSERT_EQ(lines.size(), 146u);
    EXPECT_EQ(lines[0]->getText()->toUtf8(), "Line 221");
    EXPECT_GT(lines[0]->getHeight(), 0);
    // Centred in the window; a gap after 221, none between 365 and 366.
    EXPECT_EQ(lines[0]->getLeft(), (200 - 120) / 2);
    EXPECT_EQ(lines[1]->getRect().top, lines[0]->getRect().bottom + CreditsWidget::k_lineGap);
    EXPECT_EQ(lines[145]->getRect().top, lines[144]->getRect().bottom);
    EXPECT_EQ(scroller.contentHeight(), lines[145]->getRect().bottom);
    EXPECT_EQ(screen.title->getText()->toUtf8(), "Glintmoor   1.0.7");
    EXPECT_TRUE(screen.page->isVisible());

    screen.panel->start();
    EXPECT_EQ(scroller.lines().size(), 146u);
}

TEST(CreditsRoll, OnlyLinesInsideTheWindowAreVisibleAndTheRollStartsAgainAtItsEnd) {
    CreditsScreen screen;
    screen.panel->start();
    CreditsScroller& scroller = *screen.panel->scroller();
    const std::vector<FTextWidgetRef> lines = linesOf(scroller);
    // At the start only the first line (top 0 = the window's bottom edge) counts as inside.
    EXPECT_EQ(scroller.getOffset(), (FPoint{0, -100}));
    EXPECT_TRUE(lines[0]->isVisible());
    EXPECT_FALSE(lines[1]->isVisible());

    scroller.update(0, 65000);
    const std::int32_t y0 = scroller.getOffset().y;
    EXPECT_GT(y0, 0);
    for (const FTextWidgetRef& line : lines) {
        const bool inside = line->getRect().bottom > y0 && line->getRect().top <= y0 + 100;
        EXPECT_EQ(line->isVisible(), inside) << line->getText()->toUtf8();
    }

    // The end restarts the roll from the bottom at once.
    scroller.update(0, 65000);
    EXPECT_TRUE(scroller.isRolling());
    EXPECT_EQ(scroller.getOffset(), (FPoint{0, -100}));

    screen.panel->rewind();
    scroller.update(0, 5000);
    EXPECT_FALSE(scroller.isRolling());
    EXPECT_EQ(scroller.getOffset(), (FPoint{0, -100}));
}

// Each pass of the roll lasts its 130 seconds whatever the frames: the pass that starts at the end
// of the one before counts from when that one's time ran out (the rest of its last frame was once
// lost at every pass).
TEST(CreditsRoll, EachPassLastsItsTimeWhateverTheFrames) {
    CreditsScreen screen;
    screen.panel->start();
    CreditsScroller& scroller = *screen.panel->scroller();
    std::int32_t passes = 0;
    std::int32_t lastY = scroller.getOffset().y;
    testsupport::Milestones roll;
    for (std::int32_t pass = 1; pass <= 3; ++pass)
        roll.add("pass " + std::to_string(pass) + " ends", pass * CreditsScroller::k_scrollMilliseconds,
                 [&passes, pass] { return passes >= pass; });
    std::int32_t now = 5000;
    roll.start(now);
    const std::int32_t frames[] = {250, 7, 130, 61, 190, 33};
    for (std::size_t k = 0; !roll.allCame() && k < 10000; ++k) {
        const std::int32_t ms = frames[k % std::size(frames)];
        now += ms;
        scroller.update(now, ms);
        // A pass ends where the roll starts again from the bottom.
        if (scroller.getOffset().y < lastY) ++passes;
        lastY = scroller.getOffset().y;
        roll.look(now, ms);
    }
    roll.expectOnTime();
    EXPECT_TRUE(scroller.isRolling());
}

// A minimise in the frame after a pass ended takes nothing of the next pass: the frames while the
// window is away, and the first one after its return, pass no time, and the new pass counts from
// the frames that do (it once counted from the end of the pass before, so that the roll jumped
// ahead by the time the window was away, and a long absence ran pass after pass, one a frame).
TEST(CreditsRoll, AMinimiseRightAfterAPassEndsTakesNothingOfTheNextPass) {
    CreditsScreen screen;
    screen.panel->start();
    CreditsScroller& scroller = *screen.panel->scroller();
    const std::int32_t bottom = scroller.getOffset().y;
    std::int32_t now = 5000;
    std::int32_t lastY = bottom;
    bool passEnded = false;
    for (int k = 0; !passEnded && k < 1000; ++k) {
        now += 250;
        scroller.update(now, 250);
        passEnded = scroller.getOffset().y < lastY;
        lastY = scroller.getOffset().y;
    }
    ASSERT_TRUE(passEnded);
    ASSERT_EQ(scroller.getOffset().y, bottom);

    // Away for 300 seconds (more than two passes), then back.
    for (int k = 0; k < 3; ++k) {
        now += 100000;
        scroller.update(now, 0);
    }
    for (int k = 0; k < 10; ++k) {
        now += 17;
        scroller.update(now, 17);
    }
    // 170 ms into the pass from the bottom to the end.
    EXPECT_EQ(scroller.getOffset().y,
              bottom + (scroller.contentHeight() - bottom) * 170 / CreditsScroller::k_scrollMilliseconds);
    EXPECT_TRUE(scroller.isRolling());
}

// The templates of a menu list's owner.
class MenuOwner : public FScreen, public MenuListOwner {
public:
    MenuOwner() {
        createBuiltInImages(images);
        button.setRect({0, 0, 60, 60});
        picture.setRect({5, 5, 55, 55});
        picture.setImage(images.image(1), false);
        frame.setRect({0, 0, 64, 64});
        frame.setImage(images.image(2), false);
        list = makeSharedPtr<MenuListWidget>();
        addChild(shareAs<FSceneObject2D>(list));
        list->buildEntries(this);
    }
    ~MenuOwner() override {
        removeChild(shareAs<FSceneObject2D>(list));
        list.release();
        picture.setImage({}, false);
        frame.setImage({}, false);
        destroyBuiltInImages(images);
    }
    void reloadScreenFiles(std::int32_t) override {}
    FRect menuFirstEntryRect() override { return {10, 20, 70, 80}; }
    FPoint menuCellPitch() override { return {70, 70}; }
    const FButtonWidget* menuEntryButtonTemplate() override { return &button; }
    const FImageWidget* menuEntryImageTemplate() override { return &picture; }
    const FImageWidget* menuCellFrameTemplate() override { return &frame; }
    FImageRef menuCategoryFrame(std::int32_t index) override { return images.image(3 + index); }

    // One frame of a screen update.
    void frame20() { list->update(0, 20); }

    FBuiltInImages images;
    FButtonWidget button;
    FImageWidget picture;
    FImageWidget frame;
    FSharedPtr<MenuListWidget> list;
};

TEST(MenuList, EntriesPopInFiftyMillisecondsOfEffectTimeApart) {
    MenuOwner owner;
    MenuListWidget& list = *owner.list;
    list.buildEntries(&owner);
    ASSERT_EQ(list.entries().size(), 12u);
    EXPECT_EQ(list.cellFrames().size(), 12u);
    EXPECT_EQ(list.entries()[5]->getPosition(), (FPoint{10 + 70, 20 + 70}));

    list.setVisibleCount(5);
    list.refresh();
    for (const MenuEntryPanelRef& entry : list.entries()) EXPECT_FALSE(entry->isVisible());
    // Effects run at twice the real time: entry i pops after i x 25 ms of frames.
    std::vector<std::int32_t> poppedAt(12, -1);
    float largest = 0.0f;
    for (std::int32_t t = 0; t <= 200; t += 5) {
        for (std::size_t i = 0; i < 12; ++i)
            if (poppedAt[i] < 0 && list.entries()[i]->isVisible()) poppedAt[i] = t;
        largest = std::max(largest, list.entries()[0]->getScale().x);
        list.update(0, 5);
    }
    EXPECT_EQ(poppedAt, (std::vector<std::int32_t>{5, 25, 50, 75, 100, -1, -1, -1, -1, -1, -1, -1}));
    // The pop reaches its high scale and ends back at the normal size.
    EXPECT_NEAR(largest, MenuEntryPanel::k_popScale, 0.002f);
    EXPECT_EQ(list.entries()[0]->getScale().x, 1.0f);
}

TEST(MenuList, AHoveredEntryGrowsAndShrinksBackADisabledOneStaysAndARefreshResetsIt) {
    MenuOwner owner;
    MenuListWidget& list = *owner.list;
    list.setVisibleCount(2);
    const MenuEntryPanelRef& entry = list.entries()[0];
    entry->button()->onPointerMove(0, entry->button()->getRect().center());
    list.updateHover();
    for (int i = 0; i < 9; ++i) owner.frame20();  // 180 ms: 360 ms of effect time
    EXPECT_FLOAT_EQ(entry->getScale().x, MenuEntryPanel::k_hoverScale);
    EXPECT_TRUE(entry->isGrown());

    entry->button()->onPointerLeave(0);
    list.updateHover();
    for (int i = 0; i < 9; ++i) owner.frame20();
    EXPECT_FLOAT_EQ(entry->getScale().x, 1.0f);

    const MenuEntryPanelRef& disabled = list.entries()[1];
    disabled->button()->onPointerMove(0, disabled->button()->getRect().center());
    disabled->button()->setEnabled(false);
    list.updateHover();
    owner.frame20();
    EXPECT_FLOAT_EQ(disabled->getScale().x, 1.0f);

    entry->button()->onPointerMove(0, entry->button()->getRect().center());
    list.updateHover();
    owner.frame20();
    list.refresh();
    EXPECT_FLOAT_EQ(entry->getScale().x, 1.0f);
    EXPECT_FALSE(entry->isGrown());
}

TEST(MenuList, CellFramesTakeACategoryImageOrTheDefaultFrame) {
    MenuOwner owner;
    MenuListWidget& list = *owner.list;
    list.setCellFrames(2);
    EXPECT_TRUE(list.cellFrames()[11]->image() == owner.images.image(5));
    for (std::int32_t index : {5, -1}) {
        list.setCellFrames(index);
        for (const FImageWidgetRef& frame : list.cellFrames()) EXPECT_TRUE(frame->image() == owner.images.image(2));
    }
}

}  // namespace
