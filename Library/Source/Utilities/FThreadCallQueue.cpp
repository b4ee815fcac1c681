#include "Utilities/FThreadCallQueue.h"

#include "Utilities/FCallQueueService.h"

#include <cstdint>
#include <new>

// One record area: this header, then the records back to back.
struct FThreadCallArea {
    FThreadCallArea* m_next = nullptr;
    std::uint32_t m_begin = 0;  // first record not yet run (changed under the queue's lock)
    std::uint32_t m_end = 0;  // end of the last record written (changed under the queue's lock)

    char* records() noexcept;
    FThreadCallRecord& recordAt(std::uint32_t offset) noexcept {
        return *std::launder(reinterpret_cast<FThreadCallRecord*>(records() + offset));
    }
};

namespace {

constexpr std::size_t k_areaHeaderBytes =
    FThreadCallQueueDetail::roundUp(sizeof(FThreadCallArea), FThreadCallQueue::k_recordAlignment);
constexpr std::uint32_t k_areaRoom = FThreadCallQueue::k_areaBytes - k_areaHeaderBytes;
static_assert(FThreadCallQueue::k_maxRecordBytes <= k_areaRoom);

// The live queues, for drops on behalf of destroyed objects. Never destroyed: objects may die
// during static destruction.
struct LiveQueues {
    FMutexWindows m_lock;
    FThreadCallQueue* m_first = nullptr;
};

LiveQueues& liveQueues() {
    static LiveQueues* queues = new LiveQueues;
    return *queues;
}

}  // namespace

char* FThreadCallArea::records() noexcept { return reinterpret_cast<char*>(this) + k_areaHeaderBytes; }

FThreadCallQueue::FThreadCallQueue(const Waker* waker) {
    m_first = m_last = takeArea();
    m_waker = cloneDelegate(waker);
    LiveQueues& live = liveQueues();
    FScopedLock guard(live.m_lock);
    m_nextLive = live.m_first;
    live.m_first = this;
}

FThreadCallQueue::~FThreadCallQueue() {
    {
        LiveQueues& live = liveQueues();
        FScopedLock guard(live.m_lock);
        for (FThreadCallQueue** link = &live.m_first; *link; link = &(*link)->m_nextLive) {
            if (*link == this) {
                *link = m_nextLive;
                break;
            }
        }
    }
    // Releasing argument copies may run destructors that queue again: repeat until empty.
    for (;;) {
        Area* chain;
        {
            FScopedLock guard(m_lock);
            chain = m_first;
            m_first = m_last = nullptr;
        }
        if (!chain) break;
        discardChain(chain);
    }
    if (m_spare) {
        m_spare->~FThreadCallArea();
        FHeapRegistry::free(m_spare);
    }
    freeDelegate(m_waker);
}

void FThreadCallQueue::discardChain(Area* chain) noexcept {
    while (chain) {
        for (std::uint32_t offset = chain->m_begin; offset < chain->m_end;) {
            FThreadCallRecord& record = chain->recordAt(offset);
            offset += record.m_size;
            record.m_unpacker(record, false);
        }
        Area* next = chain->m_next;
        chain->~FThreadCallArea();
        FHeapRegistry::free(chain);
        chain = next;
    }
}

FThreadCallQueue::Area* FThreadCallQueue::takeArea() {
    if (Area* area = m_spare) {
        m_spare = nullptr;
        return area;
    }
    void* block = FHeapRegistry::allocate(k_areaBytes);
    if (!block) throw std::bad_alloc();
    if (reinterpret_cast<std::uintptr_t>(block) % k_recordAlignment != 0) {
        FHeapRegistry::free(block);
        throw std::bad_alloc();
    }
    return ::new (block) FThreadCallArea;
}

void FThreadCallQueue::recycle(Area* area) noexcept {
    if (!m_spare) {
        area->m_next = nullptr;
        area->m_begin = area->m_end = 0;
        m_spare = area;
        return;
    }
    area->~FThreadCallArea();
    FHeapRegistry::free(area);
}

char* FThreadCallQueue::reserve(std::size_t size) {
    if (!m_last || k_areaRoom - m_last->m_end < size) {
        Area* area = takeArea();
        if (m_last) m_last->m_next = area;
        else m_first = area;
        m_last = area;
    }
    char* place = m_last->records() + m_last->m_end;
    m_last->m_end += static_cast<std::uint32_t>(size);
    return place;
}

void FThreadCallQueue::unreserve(std::size_t size) noexcept { m_last->m_end -= static_cast<std::uint32_t>(size); }

void FThreadCallQueue::wake() const {
    if (m_waker) m_waker->invoke();
}

bool FThreadCallQueue::hasPendingCalls() const {
    FScopedLock guard(m_lock);
    return hasRecords();
}

bool FThreadCallQueue::hasRecords() const noexcept {
    for (const Area* area = m_first; area; area = area->m_next) {
        if (area->m_begin < area->m_end) return true;
    }
    return false;
}

bool FThreadCallQueue::drain() {
    OwnerScope owner(*this);
    Area* chain;
    std::uint32_t cursor;
    {
        FScopedLock guard(m_lock);
        if (m_draining) return false;
        if (!hasRecords()) return true;
        chain = m_first;
        cursor = chain->m_begin;
        m_first = m_last = nullptr;
        m_draining = chain;
    }
    // The taken chain is ours: writers chain new areas, drops only flip record states.
    Area* area = chain;
    try {
        while (area) {
            while (cursor < area->m_end) {
                FThreadCallRecord& record = area->recordAt(cursor);
                cursor += record.m_size;
                std::uint32_t expected = FThreadCallRecord::k_queued;
                const bool run = record.m_state.compare_exchange_strong(expected, FThreadCallRecord::k_taken,
                                                                        std::memory_order_acq_rel);
                record.m_unpacker(record, run);
            }
            area = area->m_next;
            cursor = 0;
        }
    } catch (...) {
        finishDrain(chain, area, cursor);
        throw;
    }
    finishDrain(chain, nullptr, 0);
    return true;
}

void FThreadCallQueue::finishDrain(Area* chain, Area* stopArea, std::uint32_t cursor) noexcept {
    FScopedLock guard(m_lock);
    m_draining = nullptr;
    while (chain != stopArea) {
        Area* next = chain->m_next;
        recycle(chain);
        chain = next;
    }
    if (!stopArea) return;
    // What was not run goes back ahead of the records written during the drain.
    stopArea->m_begin = cursor;
    Area* last = stopArea;
    while (last->m_next) last = last->m_next;
    last->m_next = m_first;
    if (!m_last) m_last = last;
    m_first = stopArea;
}

std::size_t FThreadCallQueue::dropCallsFor(const FBase* owner) {
    if (!owner) return 0;
    std::size_t dropped = 0;
    FScopedLock guard(m_lock);
    for (Area* chain : {m_draining, m_first}) {
        for (Area* area = chain; area; area = area->m_next) {
            for (std::uint32_t offset = area->m_begin; offset < area->m_end;) {
                FThreadCallRecord& record = area->recordAt(offset);
                offset += record.m_size;
                if (record.m_owner != owner) continue;
                std::uint32_t expected = FThreadCallRecord::k_queued;
                if (record.m_state.compare_exchange_strong(expected, FThreadCallRecord::k_dropped,
                                                           std::memory_order_acq_rel))
                    ++dropped;
            }
        }
    }
    return dropped;
}

std::size_t FThreadCallQueue::dropCallsInAllQueues(const FBase* owner) {
    if (!owner) return 0;
    std::size_t dropped = 0;
    LiveQueues& live = liveQueues();
    FScopedLock guard(live.m_lock);
    for (FThreadCallQueue* queue = live.m_first; queue; queue = queue->m_nextLive)
        dropped += queue->dropCallsFor(owner);
    return dropped;
}

bool FThreadCallQueue::flush(FCallQueueDrainer& drainer) {
    if (isDrainingThread()) return drain();
    if (!hasPendingCalls()) return false;
    auto* job = new FCallQueueDrainJob(*this);
    try {
        drainer.postDrain(job);
    } catch (...) {
        delete job;
        throw;
    }
    try {
        while (!job->m_done.wait(INFINITE)) {}
    } catch (...) {
        int expected = FCallQueueDrainJob::k_posted;
        job->m_state.compare_exchange_strong(expected, FCallQueueDrainJob::k_withdrawn);
        job->releaseReference();
        throw;
    }
    const bool ran = job->m_state.load(std::memory_order_acquire) == FCallQueueDrainJob::k_ran;
    job->releaseReference();
    return ran;
}

void FCallQueueDrainJob::run() {
    int expected = k_posted;
    if (!m_state.compare_exchange_strong(expected, k_running)) {
        releaseReference();  // withdrawn by a flush that gave up
        return;
    }
    struct Done {
        FCallQueueDrainJob& job;
        ~Done() {
            job.m_state.store(k_ran, std::memory_order_release);
            job.m_done.release();
            job.releaseReference();
        }
    } done{*this};
    m_queue.drain();
}

void FCallQueueDrainJob::discard() {
    int expected = k_posted;
    if (m_state.compare_exchange_strong(expected, k_withdrawn)) m_done.release();
    releaseReference();
}

void FCallQueueDrainJob::releaseReference() noexcept {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

FCallQueueUse::FCallQueueUse() : m_service(FEngineServices::k_slotCallQueue) {
    if (m_service) m_queue = m_service->getCallQueue();
}

FCallQueueUse::~FCallQueueUse() = default;
