// The results' animations: three movies of frames that move, named only for their own objects.
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "ResultAnimations.h"

#include <gtest/gtest.h>

namespace {

namespace assets = layouts::gamescreenassets;

TEST(ResultAnimations, EachIsAMovieOfFramesThatMoveAndDiffersFromTheOthers) {
    std::vector<std::vector<std::uint8_t>> lasts;
    for (std::int32_t id : {assets::k_loserAnimation, assets::k_winnerAnimation, assets::k_winnerSecondAnimation}) {
        const content::ResultAnimationFormat format = content::resultAnimationFormat(id);
        EXPECT_EQ(content::resultAnimationEntry(assets::k_folder, id).substr(0, 4), "018/") << id;
        const auto first = content::renderResultFrame(id, 0);
        const auto middle = content::renderResultFrame(id, format.frames / 2);
        const auto last = content::renderResultFrame(id, format.frames - 1);
        ASSERT_EQ(first.size(), static_cast<std::size_t>(format.width) * format.height * 4);
        EXPECT_NE(first, middle) << id;
        EXPECT_NE(middle, last) << id;
        for (const auto& other : lasts) EXPECT_NE(other, last) << id;
        lasts.push_back(last);
    }
    // Other objects of the set, and the same numbers elsewhere, are no animations.
    EXPECT_EQ(content::resultAnimationEntry(assets::k_folder, assets::k_firstAnimation), "");
    EXPECT_EQ(content::resultAnimationEntry(5, assets::k_winnerAnimation), "");
    EXPECT_THROW(content::renderResultFrame(assets::k_winnerAnimation,
                                            content::resultAnimationFormat(assets::k_winnerAnimation).frames),
                 std::out_of_range);
}

}  // namespace
