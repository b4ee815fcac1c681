#include "Utilities/FBase.h"

#include "Utilities/FApplicationJobs.h"
#include "Utilities/FThreadCallQueue.h"

void FBase::untrack() noexcept {
    if (!m_tracked.load(std::memory_order_acquire)) return;
    FThreadCallQueue::dropCallsInAllQueues(this);
    if (auto* application = getService<FApplicationJobs>(FEngineServices::k_slotApplication))
        application->dropJobs(this);
}
