/*
 * Keeps idle threads in a deque under one lock. Work items push and pop at the back, so surplus
 * threads age at the front, where flush deletes them. The pool owns a thread from push until pop
 * hands it out.
 */
#include "Modules/Core/FThreadPoolModule.h"

#include "Modules/Core/FThreadWindows.h"
#include "Modules/Core/FTimerModule.h"

#include <algorithm>

namespace {

constexpr std::uint32_t k_flushAfterRunMilliseconds = 29999;  // no trimming before 30 s of run time
constexpr std::uint32_t k_idleMilliseconds = 5000;

}  // namespace

FThreadPoolModule::FThreadPoolModule() { m_service.publish(); }

FThreadPoolModule::~FThreadPoolModule() {
    m_service.withdraw();  // threads handed back from now on are deleted by their items
    // Swapped out under the lock and deleted outside it, because deleting a thread can wait for it
    // to end.
    std::deque<Entry> threads;
    {
        FScopedLock guard(m_lock);
        threads.swap(m_threads);
    }
    for (const Entry& entry : threads) delete entry.thread;
}

std::size_t FThreadPoolModule::size() {
    FScopedLock guard(m_lock);
    return m_threads.size();
}

void FThreadPoolModule::Service::push(FThread* thread) {
    const std::uint32_t now = clockNow();
    FScopedLock guard(m_module.m_lock);
    m_module.m_threads.push_back({thread, now});
}

FThread* FThreadPoolModule::Service::pop() {
    FScopedLock guard(m_module.m_lock);
    if (m_module.m_threads.empty()) return nullptr;
    FThread* thread = m_module.m_threads.back().thread;
    m_module.m_threads.pop_back();
    return thread;
}

void FThreadPoolModule::Service::flush() {
    std::deque<FThread*> expired;
    {
        FScopedLock guard(m_module.m_lock);
        const std::uint32_t now = clockNow();
        if (now <= k_flushAfterRunMilliseconds) return;
        // Stops at the first entry that is too young. The early return above keeps the subtraction
        // from wrapping: at 40000, entries stamped 35000 or earlier go.
        while (!m_module.m_threads.empty() && m_module.m_threads.front().returnedAt <= now - k_idleMilliseconds) {
            expired.push_back(m_module.m_threads.front().thread);
            m_module.m_threads.pop_front();
        }
    }
    // Deleted outside the lock: each waits for its thread to end.
    for (FThread* thread : expired) delete thread;
}

std::uint32_t FThreadPoolModule::Service::nextFlushDue() {
    const std::uint32_t now = clockNow();
    FScopedLock guard(m_module.m_lock);
    const std::uint32_t returnedAt = m_module.m_threads.empty() ? now : m_module.m_threads.front().returnedAt;
    // A front thread returned at 10000 gives 15000, raised to 30000, the first time flush doesn't
    // turn away; one returned at 40000 gives 45000.
    return std::max(returnedAt + k_idleMilliseconds, k_flushAfterRunMilliseconds + 1);
}
