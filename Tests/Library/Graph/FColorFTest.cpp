/*
 * Pins how a four-float colour converts to and from 8-bit and 16-bit channels: bytes come back
 * exact, words may drop by one because the fraction is cut off, and out-of-range values clamp.
 */
#include "Graph/FColorF.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(FColorF, EveryByteSurvivesTheRoundTrip) {
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        const std::array<std::uint8_t, 4> bytes{b, static_cast<std::uint8_t>(255 - v), b, b};
        EXPECT_EQ(FColorF::fromBytes(bytes).toBytes(), bytes) << v;
    }
}

TEST(FColorF, WordsComeBackEqualOrOneLower) {
    // Single-precision floats cannot hold every v / 65535 exactly; truncation then loses one.
    int lower = 0;
    // The counter is an int because a 16-bit one would wrap after 65535 and never end the loop.
    for (int v = 0; v < 65536; ++v) {
        const auto w = static_cast<std::uint16_t>(v);
        const std::uint16_t back = FColorF::fromWords({w, w, w, w}).toWords()[0];
        // For v = 0 the second choice is -1, which an unsigned word never equals, so zero must
        // come back exact.
        ASSERT_TRUE(back == v || back == v - 1) << v;
        lower += back != v;
    }
    // An exact count, so a change in the float arithmetic shows even while each word stays within
    // one.
    EXPECT_EQ(lower, 32895);
    EXPECT_EQ(FColorF::fromWords({1, 0, 0, 0}).toWords()[0], 0);
    EXPECT_EQ(FColorF::fromWords({65535, 0, 0, 0}).toWords()[0], 65535);
}

TEST(FColorF, IntegerFormsClampToTheUnitRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::uint8_t byte;
        std::uint16_t word;
    } cases[] = {
        {0.0f, 0, 0}, {1.0f, 255, 65535}, {0.5f, 127, 32767}, {-0.25f, 0, 0},     {1.5f, 255, 65535},
        {-inf, 0, 0}, {inf, 255, 65535},  {nan, 0, 0},        {2.0f, 255, 65535}, {-1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        const FColorF colour{{c.value, c.value, c.value, c.value}};
        EXPECT_EQ(colour.toBytes(), (std::array<std::uint8_t, 4>{c.byte, c.byte, c.byte, c.byte})) << c.value;
        EXPECT_EQ(colour.toWords(), (std::array<std::uint16_t, 4>{c.word, c.word, c.word, c.word})) << c.value;
    }
}

TEST(FColorF, ChannelsKeepTheirOrder) {
    const FColorF colour = FColorF::fromBytes({0, 51, 102, 255});
    EXPECT_EQ(colour.c[0], 0.0f);
    EXPECT_FLOAT_EQ(colour.c[1], 0.2f);
    EXPECT_FLOAT_EQ(colour.c[2], 0.4f);
    EXPECT_EQ(colour.c[3], 1.0f);
    // 51 / 255 = 0.2, and 0.2 * 65535 = 13107.
    EXPECT_EQ(colour.toWords(), (std::array<std::uint16_t, 4>{0, 13107, 26214, 65535}));
}

}  // namespace
