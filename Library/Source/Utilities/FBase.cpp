#include "Utilities/FBase.h"

#include "Utilities/FApplicationJobs.h"
#include "Utilities/FThreadCallQueue.h"

void FBase::untrack() noexcept {
    if (!m_tracked.load(std::memory_order_acquire)) return;
    FThreadCallQueue::dropCallsInAllQueues(this);
    if (const FServiceUse<FApplicationJobs> application(FEngineServices::k_slotApplication); application)
        application->dropJobs(this);
}
