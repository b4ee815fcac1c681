// The scene graph's call queue as the application module runs it: calls queued by any thread are
// drained on the main thread, and the application thread decides when. After every turn, after a
// job that asked for it and whenever the job queue runs empty, the application thread posts the
// drain to the main thread and waits until it has run (the flush hand-shake). The main thread is
// the queue's draining thread only inside a frame's update and draw and inside such a drain;
// scene objects of the live graph change only there.
//
// Threads are stated per operation: "application thread" is the module's own thread, "draining
// thread" the thread that drains the queue (the main thread).
#pragma once

#include "Utilities/FThreadCallQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class FApplicationCallQueue {
public:
    // `afterRecords` runs at every drain on the draining thread, after the queued calls and while
    // that thread is still the queue's owner.
    explicit FApplicationCallQueue(std::function<void()> afterRecords);
    ~FApplicationCallQueue();
    FApplicationCallQueue(const FApplicationCallQueue&) = delete;
    FApplicationCallQueue& operator=(const FApplicationCallQueue&) = delete;

    FThreadCallQueue& queue() { return m_queue; }

    // Application thread: flushes after a turn or a job (`remaining` jobs still queued): when a
    // flush was requested, and whenever the job queue ran empty.
    void afterMessages(std::uint32_t remaining);
    // Application thread: the flush hand-shake. Back at once when nothing was queued since the
    // last drain.
    void flush();
    // Any thread: the application thread flushes after its current job.
    void requestFlush() { m_flushRequested = true; }
    // The draining thread (a drain job), or the destroying thread: runs the queued calls, then
    // `afterRecords`; the graphics service is told before and after.
    void drainNow();
    // The module is going: a drain job still on the main thread's queue touches nothing of it.
    void detach() { m_liveness->m_owner = nullptr; }

private:
    class DrainJob;
    class Drainer : public FCallQueueDrainer {
    public:
        explicit Drainer(FApplicationCallQueue& owner) : m_owner(owner) {}
        void postDrain(FCallQueueDrainJob* job) override;

    private:
        FApplicationCallQueue& m_owner;
    };
    // What a drain job left on the main thread's queue needs to know: whether its queue is gone.
    struct Liveness {
        std::atomic<FApplicationCallQueue*> m_owner;
    };

    // The waker of the queue: a call was queued. The writing thread.
    void callQueued() { m_callsPending = true; }

    const std::function<void()> m_afterRecords;
    std::atomic<bool> m_callsPending{false};
    std::atomic<bool> m_flushRequested{false};
    FThreadCallQueue m_queue;
    Drainer m_drainer{*this};
    std::shared_ptr<Liveness> m_liveness;
};
