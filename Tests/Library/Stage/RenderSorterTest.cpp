/*
 * Checks that the sorter orders float keys ascending and keeps equal keys in push order. Each
 * round goes reset, push, sort; the result is m_order, a list of push positions through which
 * m_items is read. The cases are short lists, a comparison with std::stable_sort and a run up to
 * the key limit.
 */
#include "Stage/RenderSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

// A made-up address that serves only as an identity here; adding 1 keeps item 0 from being null.
AGModel* item(std::uintptr_t i) { return reinterpret_cast<AGModel*>(i + 1); }

std::vector<std::uint32_t> sorted(RenderSorter& sorter, const std::vector<float>& keys) {
    sorter.reset(static_cast<std::uint32_t>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) sorter.push(keys[i], item(i));
    sorter.sort();
    // Only the first m_count entries belong to this round, since the vectors are reused between
    // rounds.
    return {sorter.m_order.begin(), sorter.m_order.begin() + sorter.m_count};
}

TEST(RenderSorter, OrdersKeysAscendingAndKeepsEqualKeysInPushOrder) {
    RenderSorter sorter;
    struct Case {
        std::vector<float> keys;
        std::vector<std::uint32_t> order;
    };
    // In the third case 0 and -0.0 count as equal and stay in push order, 2 before 3; ordering by
    // the sign bit would swap them.
    const Case cases[] = {
        {{-5, 3, 3}, {0, 1, 2}},
        {{3, -5, 3}, {1, 0, 2}},
        {{10.5f, 10.25f, 0, -0.0f, 1e-30f}, {2, 3, 4, 1, 0}},
        {{49990, 3, 49995, -1000}, {3, 1, 0, 2}},
        {{256, 1, 65536, 255, 16777216}, {1, 3, 0, 2, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(sorted(sorter, c.keys), c.order);
    EXPECT_TRUE(sorted(sorter, {}).empty());
}

TEST(RenderSorter, MatchesAStableSortOnManyKeysAndReusesItsVectors) {
    RenderSorter sorter;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> depth(-3000, 3000);
    std::vector<float> keys(1000);
    for (float& k : keys) k = static_cast<float>(depth(random)) * 0.5f;
    std::vector<std::uint32_t> want(keys.size());
    std::iota(want.begin(), want.end(), 0u);
    std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    EXPECT_EQ(sorted(sorter, keys), want);
    const float* storage = sorter.m_keys.data();
    sorted(sorter, {1, 2, 3});
    EXPECT_EQ(sorter.m_keys.data(), storage);
    EXPECT_EQ(sorter.m_items[sorter.m_order[0]], item(0));
}

TEST(RenderSorter, PushGrowsPastTheResetSizeAndStopsAtTheCounterLimit) {
    RenderSorter sorter;
    sorter.reset(1);
    EXPECT_TRUE(sorter.push(2, item(0)));
    EXPECT_TRUE(sorter.push(1, item(1)));
    sorter.sort();
    EXPECT_EQ(sorter.m_order[0], 1u);
    sorter.reset(0);
    for (std::uint32_t i = 0; i < RenderSorter::k_maximumKeys; ++i)
        ASSERT_TRUE(sorter.push(static_cast<float>(i % 7), item(i)));
    EXPECT_FALSE(sorter.push(0, item(0)));
    sorter.sort();
    EXPECT_EQ(sorter.m_order[0], 0u);
    for (std::uint32_t i = 1; i < sorter.m_count; ++i) {
        const std::uint32_t a = sorter.m_order[i - 1], b = sorter.m_order[i];
        // With keys i % 7, equal remainders must keep rising positions: 0, 7, 14, then on to 1, 8.
        ASSERT_TRUE(a % 7 < b % 7 || (a % 7 == b % 7 && a < b)) << i;
    }
}

}  // namespace
