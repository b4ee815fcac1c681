// The credits page of the options overlay on the pack: the roll builds its 146 lines from folder
// 17's texts once, scrolls them through the page's window in 130 s of frames and starts again.
#include "Graph/FTextWidget.h"

#include "Support/Engine/InteractiveTesting.h"

using interactivetest::PackTest;

namespace {

class Credits : public PackTest {
protected:
    CreditsWidget& panel() { return *screen().optionsPanel(); }
    CreditsScroller& roll() { return *panel().scroller(); }
    std::int32_t visibleLines() {
        std::int32_t n = 0;
        for (const FTextWidgetRef& line : roll().lines()) n += line->isVisible() ? 1 : 0;
        return n;
    }
};

TEST_F(Credits, TheRollBuildsItsLinesFromThePackOnceScrollsThemThroughItsWindowAndStartsAgain) {
    panel().start();
    harness().step();
    ASSERT_EQ(roll().lines().size(), 146u);
    EXPECT_EQ(roll().lines().front()->getText()->toUtf8(), packText(CreditsWidget::k_firstLineId));
    EXPECT_EQ(roll().lines().back()->getText()->toUtf8(), packText(CreditsWidget::k_lastLineId));
    // The pack's own credits: the team's roles, no placeholder numbers.
    EXPECT_NE(roll().lines().front()->getText()->toUtf8().find("GLINTMOOR"), std::string::npos);
    for (const FTextWidgetRef& line : roll().lines())
        EXPECT_EQ(line->getText()->toUtf8().find(" text "), std::string::npos) << line->getText()->toUtf8();
    EXPECT_TRUE(screen().creditsPage()->isVisible());
    const FPoint start = roll().getOffset();
    EXPECT_EQ(start, (FPoint{0, -roll().getHeight()}));

    // Half way only the lines inside the window show.
    harness().run(CreditsScroller::k_scrollMilliseconds / 2, 100);
    const std::int32_t y0 = roll().getOffset().y;
    EXPECT_GT(y0, 0);
    EXPECT_GT(visibleLines(), 3);
    for (const FTextWidgetRef& line : roll().lines()) {
        const bool inside = line->getRect().bottom > y0 && line->getRect().top <= y0 + roll().getHeight();
        EXPECT_EQ(line->isVisible(), inside) << line->getText()->toUtf8();
    }

    // At the end the roll starts again from the bottom, with the same lines.
    harness().run(CreditsScroller::k_scrollMilliseconds / 2, 100);
    EXPECT_TRUE(roll().isRolling());
    EXPECT_LT(roll().getOffset().y, y0);
    EXPECT_EQ(roll().lines().size(), 146u);
    panel().start();
    EXPECT_EQ(roll().lines().size(), 146u);
    EXPECT_EQ(roll().getOffset(), start);
}

}  // namespace
