#include "Graph/FEasing.h"

#include <gtest/gtest.h>

namespace {

TEST(FEasing, CurvesMatchTheirSinglePrecisionConstants) {
    // Computed from 1.2389999628, 2.0999999046, 0.1099999994, 0.4189999998, 2.4000000954,
    // 0.4000000060 and 0.2000000030 with 1.5 and 2.2 in double precision.
    const struct {
        double t;
        double easeOut;
        double easeIn;
    } cases[] = {
        {0.0, -0.011234954024856636, -0.01898284733002656}, {0.25, 0.41254398643754175, 0.09051820267238114},
        {0.5, 0.6926790500879244, 0.2662587199151205},      {0.75, 0.8778596864847608, 0.5483083386180138},
        {1.0, 1.000271596116804, 1.000975649825294},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(easeOutCurve(c.t), c.easeOut, 1e-13) << c.t;
        EXPECT_NEAR(easeInCurve(c.t), c.easeIn, 1e-13) << c.t;
    }
}

TEST(FEasing, EasedFractionsStartAndEndExactly) {
    for (const std::int32_t curve : {k_easeOut, k_easeIn}) {
        EXPECT_EQ(easingFraction(curve, 0.0), 0.0) << curve;
        EXPECT_EQ(easingFraction(curve, 1.0), 1.0) << curve;
        double previous = 0.0;
        for (int i = 0; i <= 100; ++i) {
            const double f = easingFraction(curve, i / 100.0);
            EXPECT_GE(f, previous);
            EXPECT_LE(f, 1.0);
            previous = f;
        }
    }
    EXPECT_GT(easingFraction(k_easeOut, 0.5), 0.5);  // ahead of linear
    EXPECT_LT(easingFraction(k_easeIn, 0.5), 0.5);  // behind it
    EXPECT_EQ(easingFraction(k_easeLinear, 0.3), 0.3);
}

TEST(FEasing, EasedValues) {
    const struct {
        const char* name;
        std::int32_t from, to, elapsed, duration, curve;
        std::int32_t expected;
    } cases[] = {
        {"linear after one 17 ms step", 0, 100, 17, 100, k_easeLinear, 17},
        {"linear truncates toward zero", 0, -10, 1, 3, k_easeLinear, -3},
        {"linear without overflow", 0, 2000000000, 999, 1000, k_easeLinear, 1998000000},
        {"ease-out after 1 ms stays at the start", 40, 240, 1, 1000, k_easeOut, 40},
        {"ease-out half way", 0, 1000, 500, 1000, k_easeOut, 692},
        {"ease-in half way", 0, 1000, 500, 1000, k_easeIn, 266},
        {"ease-in going down", 1000, 0, 500, 1000, k_easeIn, 733},
        {"ease-out at the end", 0, 1000, 1000, 1000, k_easeOut, 1000},
        {"no duration", 5, 9, 0, 0, k_easeOut, 9},
        {"unknown curve", 5, 9, 1, 2, 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(easeInt(c.from, c.to, c.elapsed, c.duration, c.curve, -1), c.expected) << c.name;

    for (int elapsed = 0; elapsed <= 1000; elapsed += 7) {
        const std::int32_t v = easeInt(100, 300, elapsed, 1000, k_easeOut, -1);
        EXPECT_TRUE(v >= 100 && v <= 300) << elapsed;
    }
    EXPECT_FLOAT_EQ(easeFloat(1.0f, 2.0f, 250, 1000, k_easeLinear, 0.0f), 1.25f);
    EXPECT_EQ(easeFloat(1.0f, 2.0f, 250, 1000, 9, 1.0f), 1.0f);
}

}  // namespace
