// The other side of a race test: a thread that runs one pass of its work over and over until it is
// stopped. A race tests something only while both sides run, and a busy machine may leave a new
// thread unscheduled for as long as the test's own side takes: the test waits for passes of this
// thread (waitForPasses) before it counts its own rounds, and wherever a round must overlap one
// whole pass, so that what it checks does not rest on the scheduler's luck. No wait is timed: a
// pass that never ends is a hang the test runner reports.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

namespace testsupport {

class RaceThread {
public:
    explicit RaceThread(std::function<void()> pass) : m_pass(std::move(pass)), m_thread([this] { run(); }) {}
    ~RaceThread() { stop(); }
    RaceThread(const RaceThread&) = delete;
    RaceThread& operator=(const RaceThread&) = delete;

    // Returns once `count` passes have ended since the call: with count 2, one whole pass ran
    // after the call began.
    void waitForPasses(long count = 1) const {
        const long target = m_passes.load() + count;
        while (m_passes.load() < target) std::this_thread::yield();
    }
    long passes() const { return m_passes.load(); }

    // Ends the thread after its current pass.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void run() {
        while (!m_stop.load()) {
            m_pass();
            m_passes.fetch_add(1);
        }
    }

    std::function<void()> m_pass;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_passes{0};
    std::thread m_thread;
};

}  // namespace testsupport
