#include "Modules/Application/FApplicationCallQueue.h"

#include "Graph/FGraphicsService.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Core/FProcessModule.h"
#include "Utilities/FDelegate.h"

#include <utility>

// The drain handed to the main thread by the flush hand-shake. A drain job that is dropped unrun
// lets the waiting application thread go on; one that outlives the queue (its flush gave up after
// an error) touches nothing of it.
class FApplicationCallQueue::DrainJob final : public FBoundCall {
public:
    DrainJob(std::shared_ptr<Liveness> liveness, FCallQueueDrainJob* job)
        : FBoundCall(nullptr), m_liveness(std::move(liveness)), m_job(job) {}
    ~DrainJob() override {
        if (m_job) m_job->discard();
    }

    void invoke() override {
        FApplicationCallQueue* owner = m_liveness->m_owner.load();
        if (!owner) {
            std::exchange(m_job, nullptr)->discard();
            return;
        }
        // The records run and what follows them is done before the waiting thread is let go; the
        // job's own drain then finds only what other threads queued meanwhile. When a record
        // throws, the destructor lets the waiting thread go.
        owner->drainNow();
        std::exchange(m_job, nullptr)->run();
    }
    bool sameCall(const FBoundCall&) const override { return false; }

private:
    std::shared_ptr<Liveness> m_liveness;
    FCallQueueDrainJob* m_job;
};

namespace {

// A delegate of our own making, freed when the holder goes.
struct WakerDelegate {
    FDelegate<void()>* m_delegate;
    ~WakerDelegate() { freeDelegate(m_delegate); }
};

FServiceUse<FGraphicsService> graphics() { return FServiceUse<FGraphicsService>(FEngine::k_slotGraphics); }

}  // namespace

FApplicationCallQueue::FApplicationCallQueue(std::function<void()> afterRecords)
    : m_afterRecords(std::move(afterRecords)),
      m_queue(WakerDelegate{makeMemberDelegate(this, &FApplicationCallQueue::callQueued)}.m_delegate),
      m_liveness(std::make_shared<Liveness>()) {
    m_liveness->m_owner = this;
}

FApplicationCallQueue::~FApplicationCallQueue() { detach(); }

void FApplicationCallQueue::afterMessages(std::uint32_t remaining) {
    const bool requested = m_flushRequested.exchange(false);
    if (remaining == 0 || requested) flush();
}

// Nothing queued since the last drain: back at once. Otherwise the drain is posted to the main
// thread and this thread waits until it has run. The pending flag is cleared first, so a call
// queued while the drain runs is flushed by the next flush.
void FApplicationCallQueue::flush() {
    if (!m_callsPending.exchange(false)) return;
    m_queue.flush(m_drainer);
}

void FApplicationCallQueue::Drainer::postDrain(FCallQueueDrainJob* job) {
    const FServiceUse<FMainLoopService> mainLoop(FEngine::k_slotMainLoop);
    if (!mainLoop) {
        // No main loop to drain: the calls wait for a later flush.
        m_owner.m_callsPending = true;
        job->discard();
        return;
    }
    mainLoop->post(new DrainJob(m_owner.m_liveness, job));
}

void FApplicationCallQueue::drainNow() {
    const auto service = graphics();
    if (service) service->beforeDrain();
    {
        FThreadCallQueue::OwnerScope owner(m_queue);
        m_queue.drain();
        m_afterRecords();
    }
    if (service) service->afterDrain();
}
