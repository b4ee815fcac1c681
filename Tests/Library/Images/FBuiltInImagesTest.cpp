/*
 * Checks the built-in pictures from creation to destruction. Creating them fills a list numbered
 * from 1, and destroying them empties it.
 */
#include "Images/FBuiltInImages.h"

#include <gtest/gtest.h>

namespace {

TEST(BuiltInImages, FifteenPicturesWithTheirSizesAndHotSpots) {
    FBuiltInImages list;
    createBuiltInImages(list);
    for (int number = 1; number <= FBuiltInImages::k_count; ++number) {
        SCOPED_TRACE(number);
        const FImageRef& image = list.image(number);
        ASSERT_TRUE(image);
        const int side = number == 1 ? 56 : number >= 14 ? 32 : 64;
        EXPECT_EQ(image->getSize(), (FImage::Size{side, side}));
        EXPECT_TRUE(image->isLoaded());
        const bool hand = (number >= 2 && number <= 5) || number >= 9;
        const FImage::Pivot pivot = image->getPivot();
        // Pictures 14 and 15 also count as hands above, but the second condition gives them a
        // centred pivot.
        if (hand && number <= 13) {
            EXPECT_EQ(pivot, (FImage::Pivot{21.0f, 7.0f}));
        } else {
            EXPECT_EQ(pivot, (FImage::Pivot{side * 0.5f, side * 0.5f}));
        }
    }
    EXPECT_FALSE(list.image(0));
    EXPECT_FALSE(list.image(16));

    // The coloured hand is opaque just below its fingertip, at the hot spot, and clear in its corner.
    const FImageRef& hand = list.image(6);
    // Rows count from the bottom: 64 - 1 - 9 = 54 is nine rows below the top, two below the hot
    // spot.
    EXPECT_EQ(hand->readPixel(21, 64 - 1 - 9) >> 24, 255u);
    EXPECT_EQ(hand->readPixel(0, 0) >> 24, 0u);

    destroyBuiltInImages(list);
    EXPECT_FALSE(list.image(1));
}

}  // namespace
