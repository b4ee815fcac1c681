/*
 * Runs a module's jobs and its periodic ticks in one loop fed by a queue. A poster pushes a job
 * pointer under m_queueLock and releases m_queueSignal for it; run repeats turn, which sleeps on
 * that signal or until the next period, ticks when a requested tick is due, then takes a limited
 * batch of messages. Starting has two steps: start returns once onStart has run on the module's
 * thread, and the loop waits there until startComplete. Queued jobs belong to the queue until
 * finish signals a waiter or deletes them.
 */
#include "Modules/Core/FThreadedModule.h"

#include "Modules/Core/FTimerModule.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Two queue entries are not jobs: the null message only wakes the loop, the stop message ends it.
FBoundCall* const k_wakeMessage = nullptr;
FBoundCall* const k_stopMessage = reinterpret_cast<FBoundCall*>(std::uintptr_t{1});

bool isJob(const FBoundCall* message) { return message != k_wakeMessage && message != k_stopMessage; }

// The module whose jobs this thread runs now (an inline module's driver may change).
thread_local const FThreadedModule* t_runningJobsOf = nullptr;

}  // namespace

FThreadedModule::FThreadedModule(std::uint32_t periodMs, bool isInline)
    : m_runnable(*this, isInline), m_period(periodMs) {}

FThreadedModule::~FThreadedModule() {
    std::deque<FBoundCall*> left;
    {
        FScopedLock guard(m_queueLock);
        left.swap(m_queue);
    }
    for (FBoundCall* message : left) {
        if (isJob(message)) message->finish();
    }
}

void FThreadedModule::Runnable::work() {
    if (!isInline()) {
        m_module.onStart();
        m_module.m_startSignals.m_started.release();
        m_module.m_startSignals.m_go.wait(INFINITE);
    }
    m_module.run();
}

void FThreadedModule::prepareRunnable() {
    // FRunnable::start ignores an item that is not idle, and one that has run stays done, so a
    // second start without the reset would do nothing.
    if (hasFlag(k_flagThreadStartedBefore)) {
        m_runnable.reset();
    } else {
        setFlag(k_flagThreadStartedBefore);
    }
}

void FThreadedModule::start() {
    if (isInline()) {
        onStart();
        return;
    }
    prepareRunnable();
    m_runnable.start();
    m_startSignals.m_started.wait(INFINITE);
}

void FThreadedModule::startComplete() {
    if (isInline()) {
        prepareRunnable();
        m_runnable.start();  // runs at once: onRunning, then back to the caller
        return;
    }
    m_startSignals.m_go.release();
}

void FThreadedModule::requestStop() {
    setFlag(k_flagStopping);
    // Goes through append because postMessage would follow the pointer to find a target. Jobs
    // queued earlier still run first; later ones stay in the queue.
    append(k_stopMessage);
}

bool FThreadedModule::isStopped(DWORD milliseconds) {
    if (m_runnable.state() != FRunnable::k_stateRunning) return true;
    return !isInline() && m_runnable.thread() && m_runnable.thread()->waitIdle(milliseconds);
}

void FThreadedModule::run() {
    m_stopped = false;
    onRunning();
    if (isInline()) return;
    while (!m_stopped) turn();
}

void FThreadedModule::tick(std::uint32_t) {}

void FThreadedModule::afterMessages(std::uint32_t) {}

void FThreadedModule::append(FBoundCall* message) {
    FScopedLock guard(m_queueLock);
    m_queue.push_back(message);
    m_queueSignal.release();
}

int FThreadedModule::postMessage(FBoundCall* job) {
    // The target is marked before the append, since the module's thread may run and delete the job
    // as soon as it is queued.
    if (FBase* target = job->target()) target->m_tracked = 1;
    append(job);
    return 0;
}

void FThreadedModule::postOrReplaceMessage(FBoundCall* job) {
    job->m_key = 0;
    if (FBase* target = job->target()) target->m_tracked = 1;
    FBoundCall* replaced = nullptr;
    {
        FScopedLock guard(m_queueLock);
        // The key was just set to 0, so only queued jobs whose key is also 0 can match. The new
        // job takes the old one's place in line.
        const auto same = std::find_if(m_queue.begin(), m_queue.end(), [job](const FBoundCall* queued) {
            return isJob(queued) && queued->target() == job->target() && queued->m_key == job->m_key &&
                   queued->sameCall(*job);
        });
        if (same != m_queue.end()) {
            replaced = std::exchange(*same, job);  // already announced: no new release
        } else {
            m_queue.push_back(job);
            m_queueSignal.release();
        }
    }
    if (replaced) replaced->finish();
}

void FThreadedModule::removeMessagesFor(const FBase* target) {
    std::vector<FBoundCall*> removed;
    {
        FScopedLock guard(m_queueLock);
        // Only entries still queued are dropped; a job already taken off runs on. The
        // announcements of dropped jobs remain, and runMessages copes with finding nothing behind
        // them.
        std::erase_if(m_queue, [&](FBoundCall* queued) {
            if (!isJob(queued) || queued->target() != target) return false;
            removed.push_back(queued);
            return true;
        });
    }
    for (FBoundCall* job : removed) job->finish();
}

void FThreadedModule::postAndWait(FBoundCall* job) {
    // A job of this module that waited here would block the one thread able to run the new job, so
    // that job runs on the spot.
    if (t_runningJobsOf == this) {
        const std::unique_ptr<FBoundCall> owned(job);
        job->invoke();
        return;
    }
    // The completion must exist before posting: with it finish signals instead of deleting, which
    // leaves the delete to this thread.
    FSignalWindows& done = job->makeCompletion();
    postMessage(job);
    done.wait(INFINITE);
    delete job;
}

void FThreadedModule::holdTicksUntil(std::uint32_t clockMs) {
    m_holdUntil = clockMs;
    m_holding = true;
}

void FThreadedModule::wake() {
    m_holding = false;
    setFlag(k_flagTickRequested);
    FScopedLock guard(m_queueLock);
    // An entry already queued has its own announcement, so the null message is needed only for an
    // empty queue.
    if (m_queue.empty()) {
        m_queue.push_back(k_wakeMessage);
        m_queueSignal.release();
    }
}

bool FThreadedModule::turn() {
    const bool wantTick = hasFlag(k_flagTickRequested);
    DWORD wait = INFINITE;
    if (wantTick && m_period != k_noPeriod) {
        const std::uint32_t now = clockNow();
        if (m_periodStart == 0) {
            m_periodStart = now;
            wait = m_period;
        } else {
            // With period 10, start 1000 and count 3, a clock of 1034 gives late 4 and a wait of
            // 7, to 1041. The extra millisecond puts the wake past the boundary; a full period or
            // more behind means no wait.
            const std::uint32_t late = now - (m_periodStart + m_periodCount * m_period);
            wait = late < m_period ? m_period - late + 1 : 0;
            if (m_holding) {
                // Up to the first period boundary at or after the hold's end.
                const auto held = static_cast<std::int32_t>(m_holdUntil - now);
                if (held > 0) {
                    // Same numbers with a hold to 1072: boundary is (72 + 9) / 10 = 8, so the wait
                    // is 1080 - 1034 + 1 = 47.
                    const std::uint32_t boundary = (m_holdUntil - m_periodStart + m_period - 1) / m_period;
                    wait = std::max<DWORD>(wait, m_periodStart + boundary * m_period - now + 1);
                }
            }
        }
    }

    const bool signalled = m_queueSignal.wait(wait);

    if (wantTick) {
        const std::uint32_t now = clockNow();
        // Held: the periods go on counting and the tick after the hold is told all of them.
        const bool held = m_holding && static_cast<std::int32_t>(m_holdUntil - now) > 0;
        const std::uint32_t elapsed = now - m_periodStart;
        std::uint32_t due = 0;
        if (!held && m_period == k_noPeriod) {
            // Without a period m_periodCount holds milliseconds, not periods, and due is the time
            // since the last tick.
            due = elapsed - m_periodCount;
            m_periodCount = elapsed;
        } else if (!held) {
            // Waking at 1057 gives elapsed 57 and periods 5; with count 3 the tick is told 20 ms,
            // and the other 7 count toward the next.
            const std::uint32_t periods = elapsed / m_period;  // whole periods only
            due = (periods - m_periodCount) * m_period;
            m_periodCount = periods;
        }
        if (due > 0) {
            // Both are cleared before tick, so a wake or a hold made inside it stays in force for
            // the next one.
            m_holding = false;
            clearFlag(k_flagTickRequested);
            tick(due);
            afterMessages(0);
        }
    }

    if (signalled) runMessages(true);
    return signalled;
}

void FThreadedModule::runMessages(bool alreadySignalled) {
    std::uint32_t budget;
    {
        FScopedLock guard(m_queueLock);
        // The first message is not charged to the budget: with 8 queued the budget is 5 and up to
        // six run, leaving two for a later turn.
        budget = static_cast<std::uint32_t>(std::min(m_queue.size(), k_jobsPerTurn));
    }
    if (!alreadySignalled && !m_queueSignal.wait(0)) return;
    struct Running {
        const FThreadedModule* previous;
        explicit Running(const FThreadedModule* module) : previous(std::exchange(t_runningJobsOf, module)) {}
        ~Running() { t_runningJobsOf = previous; }
    } running(this);

    for (;;) {
        FBoundCall* message = k_wakeMessage;
        bool empty;
        {
            FScopedLock guard(m_queueLock);
            empty = m_queue.empty();
            if (!empty) {
                message = m_queue.front();
                m_queue.pop_front();
            }
        }
        // An announcement with nothing behind it (its job was removed). The hook runs with the
        // lock let go, as after a job: it may wait for a thread that posts here meanwhile (the
        // application module's flush waits for the main thread).
        if (empty) {
            afterMessages(0);
            return;
        }
        if (message == k_stopMessage) {
            m_stopped = true;
            onStop();
            afterMessages(0);
            return;
        }
        if (message != k_wakeMessage) {
            try {
                message->invoke();
            } catch (...) {
                if (!message->completion()) delete message;  // a waiter is freed by the error path
                throw;
            }
            message->finish();
            afterMessages(budget);
        }
        if (budget == 0) return;
        --budget;
        if (!m_queueSignal.wait(0)) return;
    }
}
