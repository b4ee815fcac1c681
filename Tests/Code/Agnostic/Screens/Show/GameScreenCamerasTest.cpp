// The pack's stage cameras as the show runs over them: a move the show waits for is long enough
// for what the show plays meanwhile.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Support/Engine/ShowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using showharness::ShowHarness;
namespace gs = layouts::gamescreen;

namespace {

bool buzzersOpenInRound(ShowHarness& harness, std::int32_t round, std::uint32_t limitMs) {
    return harness.runUntil(
        [&] {
            return harness.model().m_roundIndex == round && harness.model().m_showPhase == GameScreen::k_buzzersOpen;
        },
        limitMs);
}

}  // namespace

// The second question round starts under the board camera's move, whose end starts the round's
// first question (and takes the title card down): the card slides in a second into the move,
// holds, and slides out by itself before that.
TEST(GameScreenCameras, TheBoardCameraOutlastsTheSecondQuestionRoundsTitleCard) {
    ShowHarness harness;
    harness.startShow();
    ASSERT_TRUE(buzzersOpenInRound(harness, 0, 60000));
    showharness::ScriptedShow& show = harness.show();
    show.stopShowTimer();
    harness.model().m_roundIndex = 1;
    show.setPhase(GameScreen::k_nextRound);
    show.dispatchPhase();
    harness.settle();
    ASSERT_EQ(harness.model().m_roundIndex, 2);

    std::int64_t shownAt = -1, hiddenAt = -1;
    std::int32_t leftmost = show.keyedRect(gs::k_roundTitleCard).left;
    ASSERT_TRUE(harness.runUntil(
        [&] {
            const bool shown = show.isRoundTitleShown();
            if (shown && shownAt < 0) shownAt = harness.showTime();
            if (shown) leftmost = std::min(leftmost, show.keyedRect(gs::k_roundTitleCard).left);
            if (!shown && shownAt >= 0 && hiddenAt < 0) hiddenAt = harness.showTime();
            return hiddenAt >= 0;
        },
        20000));
    // In over 400 ms, settled over 100, held 2250, out over 200.
    EXPECT_GE(hiddenAt - shownAt, 400 + 100 + 2250 + 200 - 17);
    EXPECT_LT(leftmost, 0);  // it was on its way out to the left
    ASSERT_TRUE(buzzersOpenInRound(harness, 2, 60000));
}
