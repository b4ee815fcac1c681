// A one-use count-down gate between test threads, on a mutex and a condition variable. The
// library's std::latch of this compiler can miss a wake-up (its atomic wait), seen as a thread
// that sleeps on after the count reached zero when the process runs on one processor.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace testsupport {

class Latch {
public:
    explicit Latch(std::ptrdiff_t count) : m_count(count) {}
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

    void countDown() {
        std::lock_guard guard(m_lock);
        if (m_count > 0 && --m_count == 0) m_zero.notify_all();
    }
    void wait() {
        std::unique_lock guard(m_lock);
        m_zero.wait(guard, [this] { return m_count == 0; });
    }
    void arriveAndWait() {
        countDown();
        wait();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_zero;
    std::ptrdiff_t m_count;
};

}  // namespace testsupport
