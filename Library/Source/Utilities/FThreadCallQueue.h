// FThreadCallQueue: the scene graph's cross-thread call queue. Scene objects are changed only by
// the thread that currently drains the queue (the main thread while it updates and draws a frame
// and while it runs a drain). Any other thread that calls a setter on a live object writes the
// call, with copies of its arguments, as a record into the queue (FCallOnOwnerThread.h); the
// next drain runs the records in writing order.
//
// Records lie back to back in record areas of 300000 bytes taken from the engine heap. Writers
// are serialised by the queue's lock, and a record is reserved whole before it is written, so no
// half-written record exists: when the area in use has no room left for a record, a fresh area
// is chained behind it. A drain takes the whole chain at once and runs it outside the lock, so
// other threads may go on writing during a drain; their records wait for the next one. After a
// drain the areas are emptied and one is kept for reuse.
//
// An object that has records queued asks, when it is destroyed, to have them dropped
// (FBase::untrack): a dropped record never runs; its argument copies are released by the drain.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FEngineServices.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSyncWindows.h"
#include "Win32/Windows.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class FCallQueueDrainer;
struct FThreadCallArea;

// The fixed part at the start of every record. The payload (target, member and argument copies)
// follows it in the same area.
struct FThreadCallRecord {
    enum State : std::uint32_t { k_queued = 0, k_taken = 1, k_dropped = 2 };
    // Calls the record's member when `run` is set, then destroys the payload (releasing what the
    // argument copies own). Draining thread, or the queue's destructor with run false.
    using Unpacker = void (*)(FThreadCallRecord& record, bool run);

    FThreadCallRecord(Unpacker unpacker, const FBase* owner, std::uint32_t size) noexcept
        : m_unpacker(unpacker), m_owner(owner), m_size(size) {}

    Unpacker m_unpacker;
    const FBase* m_owner;  // the target's FBase part, or null when the target has none
    std::uint32_t m_size;  // bytes of the whole record, header included
    std::atomic<std::uint32_t> m_state{k_queued};
};

namespace FThreadCallQueueDetail {

constexpr std::size_t roundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

template <class Payload>
constexpr std::size_t payloadOffset() {
    return roundUp(sizeof(FThreadCallRecord), alignof(Payload));
}

template <class Payload>
Payload& payloadOf(FThreadCallRecord& record) {
    return *std::launder(reinterpret_cast<Payload*>(reinterpret_cast<char*>(&record) + payloadOffset<Payload>()));
}

template <class Payload>
void unpack(FThreadCallRecord& record, bool run) {
    Payload& payload = payloadOf<Payload>(record);
    struct Release {
        Payload& payload;
        ~Release() { payload.~Payload(); }
    } release{payload};
    if (run) payload.call();
}

}  // namespace FThreadCallQueueDetail

class FThreadCallQueue {
public:
    // Bytes of one record area, its header included.
    static constexpr std::size_t k_areaBytes = 300000;
    static constexpr std::size_t k_recordAlignment = alignof(std::max_align_t);
    // Largest record: far below the room of a fresh area, so every record fits into one.
    static constexpr std::size_t k_maxRecordBytes = 4096;

    using Waker = FDelegate<void()>;

    // Any thread (the queue's owner builds it). Keeps a clone of `waker` (null for none), which
    // runs on the writing thread after every record; the caller keeps its own delegate. Takes
    // the first record area from the engine heap (std::bad_alloc when it has no memory).
    explicit FThreadCallQueue(const Waker* waker = nullptr);
    // The owner thread, after the last drain and never during one. Records still queued are
    // discarded without running; what their argument copies own is released.
    ~FThreadCallQueue();
    FThreadCallQueue(const FThreadCallQueue&) = delete;
    FThreadCallQueue& operator=(const FThreadCallQueue&) = delete;

    // Any thread: the id of the thread now draining or updating the scene graph; 0 when none.
    DWORD drainingThread() const noexcept { return m_drainingThread.load(std::memory_order_acquire); }
    // Any thread: whether the calling thread is that thread (setters may then run at once).
    bool isDrainingThread() const noexcept { return drainingThread() == GetCurrentThreadId(); }

    // Any thread other than the draining one (that one calls directly): writes one record whose
    // payload is built as Payload(args...) and later run by Payload::call(), then invokes the
    // waker. `owner` (may be null) is the target's FBase part: its tracked flag is set, and
    // dropCallsFor(owner) drops the record. Nothing is written when building the payload throws
    // or no area can be had (std::bad_alloc).
    template <class Payload, class... Args>
    void post(FBase* owner, Args&&... args);

    // The owner thread (the main thread): runs every queued record in writing order with the
    // calling thread as the draining thread, then empties the areas. Records written meanwhile
    // by other threads wait for the next drain. Returns false, running nothing, when a drain of
    // this queue is already running. When a record throws, the drain leaves through the
    // exception with the failing record's arguments released and the queue ready for writers;
    // the records after it stay queued, ahead of newer ones, for the next drain.
    bool drain();

    // Any thread: whether records wait for a drain.
    bool hasPendingCalls() const;

    // Any thread: drops every record aimed at `owner` that has not started to run, including
    // those of a drain in progress; returns how many were dropped.
    std::size_t dropCallsFor(const FBase* owner);
    // Any thread: dropCallsFor in every live queue (FBase::untrack).
    static std::size_t dropCallsInAllQueues(const FBase* owner);

    // The flush hand-shake, on the application thread: when records are pending, hands a drain
    // job to the owner thread through `drainer` and waits (through the engine wait routine)
    // until the owner thread has run or discarded it. True when the drain ran. Called on the
    // draining thread itself it drains at once. When the wait throws (an error was reported),
    // the job is withdrawn: an owner thread that takes it later does not drain.
    bool flush(FCallQueueDrainer& drainer);

    // Makes the calling thread the draining thread for a scope (the frame's update and draw):
    // setters called through the wrappers on it run at once. The previous id comes back on
    // exit. The owner thread.
    class OwnerScope {
    public:
        explicit OwnerScope(FThreadCallQueue& queue) noexcept
            : m_queue(queue), m_previous(queue.m_drainingThread.exchange(GetCurrentThreadId())) {}
        ~OwnerScope() { m_queue.m_drainingThread.store(m_previous, std::memory_order_release); }
        OwnerScope(const OwnerScope&) = delete;
        OwnerScope& operator=(const OwnerScope&) = delete;

    private:
        FThreadCallQueue& m_queue;
        DWORD m_previous;
    };

private:
    using Area = FThreadCallArea;

    // With m_lock held: room for `size` bytes at the end of the chain (a new area when the last
    // one is full); unreserve gives back the latest reservation.
    char* reserve(std::size_t size);
    void unreserve(std::size_t size) noexcept;
    void wake() const;
    // With m_lock held.
    bool hasRecords() const noexcept;
    Area* takeArea();
    void recycle(Area* area) noexcept;
    // After the run of a taken chain: recycles the areas before `stopArea` and puts the rest of
    // the chain, from `cursor` in `stopArea`, back in front of the queued records.
    void finishDrain(Area* chain, Area* stopArea, std::uint32_t cursor) noexcept;
    static void discardChain(Area* chain) noexcept;

    mutable FMutexWindows m_lock;  // writers, the drain's take and finish, drops
    Area* m_first = nullptr;  // queued records: chain of areas; writers fill m_last
    Area* m_last = nullptr;
    Area* m_spare = nullptr;  // an emptied area kept for reuse
    Area* m_draining = nullptr;  // the chain a drain is running, or null
    FDelegate<void()>* m_waker = nullptr;
    std::atomic<DWORD> m_drainingThread{0};
    FThreadCallQueue* m_nextLive = nullptr;  // the list of live queues (dropCallsInAllQueues)
};

// A drain that the flush hand-shake hands to the owner thread. The owner thread calls exactly
// one of run and discard, once, and does not touch the job afterwards.
class FCallQueueDrainJob : public FHeapObject {
public:
    // Owner thread: drains the queue, then lets the waiting thread go on (also when the drain
    // throws; the exception then continues on the owner thread).
    void run();
    // Owner thread, when its job queue drops the job unrun: lets the waiting thread go on; the
    // records stay queued.
    void discard();

private:
    friend class FThreadCallQueue;
    enum State : int { k_posted, k_running, k_ran, k_withdrawn };

    explicit FCallQueueDrainJob(FThreadCallQueue& queue) : m_queue(queue) {}
    // One of the two references (the waiting thread's, the owner thread's) is gone.
    void releaseReference() noexcept;

    FThreadCallQueue& m_queue;
    FSignalWindows m_done;
    std::atomic<int> m_state{k_posted};
    std::atomic<int> m_references{2};
};

// The owner thread's side of the flush hand-shake: the main thread's job queue, which runs the
// drain job during the main loop. Implemented by whoever owns the main loop.
class FCallQueueDrainer {
public:
    // Application thread: queues `job` for the owner thread, which later calls job->run() (or
    // job->discard() when it drops it). Throwing means the job was not taken.
    virtual void postDrain(FCallQueueDrainJob* job) = 0;

protected:
    ~FCallQueueDrainer() = default;
};

class FCallQueueService;

// One use of the scene graph's call queue of the run, through the call-queue service
// (FCallQueueService.h): while it lives the service is not withdrawn, so the queue stays whole
// (the module that owns it withdraws the service before the queue goes). Null when the service
// is not published. Hold it for one call, never while waiting for the main thread. Any thread.
class FCallQueueUse {
public:
    FCallQueueUse();
    ~FCallQueueUse();
    FCallQueueUse(const FCallQueueUse&) = delete;
    FCallQueueUse& operator=(const FCallQueueUse&) = delete;

    explicit operator bool() const { return m_queue != nullptr; }
    FThreadCallQueue* operator->() const { return m_queue; }
    FThreadCallQueue& operator*() const { return *m_queue; }
    FThreadCallQueue* get() const { return m_queue; }
    // The service the queue came from (null with no queue).
    FCallQueueService* service() const { return m_service.get(); }

private:
    FServiceUse<FCallQueueService> m_service;
    FThreadCallQueue* m_queue = nullptr;
};

template <class Payload, class... Args>
void FThreadCallQueue::post(FBase* owner, Args&&... args) {
    using namespace FThreadCallQueueDetail;
    constexpr std::size_t size = roundUp(payloadOffset<Payload>() + sizeof(Payload), k_recordAlignment);
    static_assert(alignof(Payload) <= k_recordAlignment, "record payloads are aligned to the record alignment");
    static_assert(size <= k_maxRecordBytes, "a call record must fit into a fresh area");
    {
        FScopedLock guard(m_lock);
        char* place = reserve(size);
        try {
            ::new (place + payloadOffset<Payload>()) Payload(std::forward<Args>(args)...);
        } catch (...) {
            unreserve(size);
            throw;
        }
        ::new (place) FThreadCallRecord(&unpack<Payload>, owner, static_cast<std::uint32_t>(size));
        if (owner) owner->m_tracked.store(1, std::memory_order_release);
    }
    wake();
}
