// The milestones of a timed chain of steps as a test sees it between the harness's steps: each
// is due a given time after the chain's start and must come in the step in which that time
// passes, neither a step early nor later, or, where the milestone before it came in that step
// or a later one, in the step right after that one (a step started by a job the end of the one
// before posted begins counting at once but cannot end before the next frame). A chain that lost
// part of a frame at each link comes later and later. The test steps the clock as it likes
// (uneven steps show the drift) and looks after every step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class Milestones {
public:
    // In the chain's order; `reached` is asked only once the milestones before have come, and
    // holds from the step in which the milestone came on (a milestone that a later one may skip
    // past within a step holds when that one does).
    void add(std::string what, std::int64_t dueMs, std::function<bool()> reached) {
        m_all.push_back({std::move(what), dueMs, std::move(reached)});
    }
    // The time the chain started at (the clock of look's calls); nothing is looked at before.
    void start(std::int64_t atMs) { m_startMs = atMs; }
    bool started() const { return m_startMs >= 0; }
    // After a step of `stepMs` that ended at `nowMs`: the milestones that have come are noted.
    void look(std::int64_t nowMs, std::int64_t stepMs) {
        if (!started()) return;
        for (Milestone& m : m_all) {
            if (m.cameAt >= 0) continue;
            if (!m.reached()) return;
            m.cameAt = nowMs - m_startMs;
            m.stepMs = stepMs;
        }
    }
    bool allCame() const {
        for (const Milestone& m : m_all)
            if (m.cameAt < 0) return false;
        return true;
    }
    // Each came, on time.
    void expectOnTime() const {
        std::int64_t before = -1;  // when the milestone before came
        for (const Milestone& m : m_all) {
            SCOPED_TRACE(testing::Message() << m.what << ", due at " << m.dueMs << " ms, came at " << m.cameAt
                                            << " ms at the end of a step of " << m.stepMs << " ms");
            ASSERT_GE(m.cameAt, 0) << "it never came";
            EXPECT_GE(m.cameAt, m.dueMs) << "early";
            const std::int64_t stepBegan = m.cameAt - m.stepMs;
            EXPECT_TRUE(stepBegan < m.dueMs || stepBegan == before) << "a step late or more";
            before = m.cameAt;
        }
    }

private:
    struct Milestone {
        std::string what;
        std::int64_t dueMs;
        std::function<bool()> reached;
        std::int64_t cameAt = -1;
        std::int64_t stepMs = 0;
    };
    std::vector<Milestone> m_all;
    std::int64_t m_startMs = -1;
};

}  // namespace testsupport
