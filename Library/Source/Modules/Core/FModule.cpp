#include "Modules/Core/FModule.h"

namespace {

constexpr int k_defaultStartGroup = 19;

}  // namespace

FModule::FModule() = default;

// Jobs still queued for a tracked module are dropped from the application module's queue.
FModule::~FModule() { untrack(); }

void FModule::start() { onStart(); }

void FModule::startComplete() {
    onRunning();
    run();
}

void FModule::requestStop() { onStop(); }

bool FModule::isStopped(DWORD) { return true; }

int FModule::startGroup() const { return k_defaultStartGroup; }

void FModule::run() {}

void FModule::onStart() {}

void FModule::onRunning() { clearFlag(k_flagStopping); }

void FModule::onStop() { setFlag(k_flagStopping | k_flagStopped); }
