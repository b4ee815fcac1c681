// What every tracked object needs of the application service (slot 0, Modules/Core/FApplicationService.h)
// when it dies: the jobs still queued for it on the application thread are dropped. The service
// derives from it, so FBase reaches the application thread's queue without seeing the modules.
#pragma once

#include "Utilities/FEngineServices.h"

class FBase;

class FApplicationJobs : public FEngineInterface {
public:
    FApplicationJobs() : FEngineInterface(FEngineServices::k_slotApplication) {}

    // Any thread, at once: drops every job still queued for the object (tracked objects call it
    // when they die).
    virtual void dropJobs(const FBase* object) = 0;
};
