/*
 * Checks the random module from its range arithmetic up to use by several threads. The range test
 * feeds hand-picked draws to maskedRange; the others go through the service found in the engine's
 * slot. A separate FIsaac, seeded through the same seedWords step, supplies the sequence the
 * service must reproduce.
 */
#include "Modules/Core/FRandomModule.h"

#include "Support/Engine/ModuleTesting.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

class RandomModule : public EngineTest {
protected:
    // Dereferences the slot unchecked, so it relies on m_module having published its service on
    // construction.
    FRandomService& service() { return *getService<FRandomService>(FEngine::k_slotRandom); }

    FRandomModule m_module;
};

// A draw is masked to the smallest all-ones value covering high - low, and taken again while it
// exceeds that span. For 1..10 the span is 9 and the mask 15: 0x1A gives 10, 0xF gives 15, both
// too large, then 0x23 gives 3 and the result is 1 + 3 = 4.
TEST(FRandomModuleRange, MasksToTheSpanAndRedrawsAboveIt) {
    struct Case {
        std::int32_t low, high;
        std::vector<std::uint32_t> draws;
        std::int32_t result;
        std::size_t used;  // draws taken
    };
    const Case cases[] = {
        {5, 5, {0xFFFFFFFF}, 5, 1},  // mask 0
        {1, 10, {0x1A, 0xF, 0x23}, 4, 3},  // mask 15: 10 and 15 are redrawn
        {1, 10, {0xFFFFFFF9}, 10, 1},  // 9: the top of the span
        {-5, 5, {0x8000000B, 0x0A}, 5, 2},  // mask 15, span 10
        {0, 256, {0x1FF, 0x101, 0x100}, 256, 3},  // mask 511
        {INT32_MIN, INT32_MAX, {0x80000001}, 1, 1},  // the whole range: nothing is redrawn
    };
    for (const Case& c : cases) {
        std::size_t used = 0;
        // at() throws if more draws are asked for than the case lists.
        const std::int32_t result = FRandomModule::maskedRange(c.low, c.high, [&] { return c.draws.at(used++); });
        EXPECT_EQ(result, c.result) << c.low << ".." << c.high;
        EXPECT_EQ(used, c.used) << c.low << ".." << c.high;
    }
}

TEST_F(RandomModule, PublishesTheServiceAndLeavesTheProcessGeneratorAlone) {
    EXPECT_EQ(m_module.startGroup(), 2);
    EXPECT_NE(getService<FRandomService>(FEngine::k_slotRandom), nullptr);

    std::srand(5);
    const int first = std::rand();
    std::srand(5);
    // Construction, seeding and drawing all happen after the second srand, so any use of the C
    // generator by them would change the rand() that follows.
    FRandomModule another;
    service().seed(9);
    service().next();
    EXPECT_EQ(std::rand(), first);
}

TEST_F(RandomModule, SameSeedSameSequenceAsTheGenerator) {
    const auto draw = [&] {
        std::vector<std::uint32_t> values;
        for (int i = 0; i < 600; ++i) values.push_back(service().next());  // crosses batches
        return values;
    };
    service().seed(42);
    const std::vector<std::uint32_t> first = draw();
    service().seed(42);
    EXPECT_EQ(draw(), first);

    FIsaac reference;
    std::uint32_t a, b, c;
    FIsaac::seedWords(42, a, b, c);
    reference.reseed(a, b, c);
    // ASSERT stops at the first difference, since every later value would probably differ too.
    for (const std::uint32_t value : first) ASSERT_EQ(value, reference.next());

    service().seed(43);
    EXPECT_NE(draw(), first);
}

TEST_F(RandomModule, RangesCoverBothEnds) {
    service().seed(7);
    int seen[3] = {};
    for (int i = 0; i < 300; ++i) {
        const std::int32_t value = service().range(-1, 1);
        ASSERT_GE(value, -1);
        ASSERT_LE(value, 1);
        // The two assertions above keep this index within 0..2.
        ++seen[value + 1];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_EQ(service().range(9, 9), 9);
}

TEST_F(RandomModule, ThreadsShareOneSequenceWithoutRepeatsOrLosses) {
    service().seed(1234);
    constexpr int k_threads = 4, k_each = 2000;
    std::vector<std::vector<std::uint32_t>> drawn(k_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t) {
        // Each thread appends only to its own vector, so the service is the only thing they share.
        // t is copied because the loop goes on changing it.
        threads.emplace_back([&, t] {
            for (int i = 0; i < k_each; ++i) drawn[t].push_back(service().next());
        });
    }
    for (auto& thread : threads) thread.join();

    std::vector<std::uint32_t> all, expected;
    for (const auto& values : drawn) all.insert(all.end(), values.begin(), values.end());
    FIsaac reference;
    std::uint32_t a, b, c;
    FIsaac::seedWords(1234, a, b, c);
    reference.reseed(a, b, c);
    for (int i = 0; i < k_threads * k_each; ++i) expected.push_back(reference.next());
    // Which thread gets which value depends on scheduling, so both sides are sorted. Equal values
    // keep their count, so one draw handed out twice or lost among the 8000 still shows.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

}  // namespace
