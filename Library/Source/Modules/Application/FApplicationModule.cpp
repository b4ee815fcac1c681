#include "Modules/Application/FApplicationModule.h"

#include "Graph/FGraphicsService.h"
#include "Graph/FScreenBase.h"
#include "Modules/Application/FApplicationServices.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Input/FCursor.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FTimerModule.h"

#include <memory>
#include <utility>

namespace {

// A job of a posted delegate. Its target is the delegate target's FBase part, so that the job is
// dropped when that object dies first.
class PostedCallJob final : public FBoundCall {
public:
    explicit PostedCallJob(std::unique_ptr<FPostedCall> call) : FBoundCall(call->owner()), m_call(std::move(call)) {}

    void invoke() override { m_call->invoke(); }
    bool sameCall(const FBoundCall&) const override { return false; }

private:
    std::unique_ptr<FPostedCall> m_call;
};

FGraphicsService* graphics() { return getService<FGraphicsService>(FEngine::k_slotGraphics); }

FServiceUse<FPlatformService> platform() { return FServiceUse<FPlatformService>(FEngine::k_slotPlatform); }

// Drains at tear-down after the screens are released (records may queue further records).
constexpr int k_teardownDrains = 8;

}  // namespace

FApplicationModule::FApplicationModule(FScreenFactory* screens, bool isInline)
    : FThreadedModule(k_periodMs, isInline),
      m_services(std::make_unique<FApplicationServices>(*this)),
      m_screens(*this, screens),
      m_calls([this] { m_screens.releasePrevious(); }) {
    for (FSharedPtr<FCursor>& cursor : m_cursors) cursor = FSharedPtr<FCursor>::empty();
    m_services->publishCallQueue();
}

FApplicationModule::~FApplicationModule() {
    m_services->withdrawAll();  // before the queue and anything else goes
    m_calls.detach();
    try {
        m_calls.drainNow();
    } catch (...) {
        // The failing call reported its error; the records after it are discarded with the queue.
    }
    // Jobs still queued may hold screens: they go while the module is whole.
    removeMessagesFor(this);
    m_screens.releaseCacheAndRenderer();
    m_frameContext.release();
    for (FSharedPtr<FCursor>& cursor : m_cursors) cursor.release();
    m_uiSounds.release();
    m_screens.releaseCurrent();
    // The screens just released give their 3D objects and resources back through queued calls
    // (the destroying thread is not draining): run them here, in order, while the stage that
    // owns those objects still stands. A record may queue further ones; a failing one ends it.
    try {
        for (int round = 0; round < k_teardownDrains && m_calls.queue().hasPendingCalls(); ++round) m_calls.drainNow();
    } catch (...) {
        // Reported by the failing call; what is left is discarded with the queue.
    }
}

void FApplicationModule::releaseScreens() {
    removeMessagesFor(this);
    m_screens.releaseCacheAndRenderer();
    m_screens.releaseCurrent();
}

FApplicationModule* FApplicationModule::instance() {
    return FApplicationServices::moduleOf(getService<FApplicationService>(FEngine::k_slotApplication));
}

FApplicationModuleUse::FApplicationModuleUse()
    : m_service(FEngine::k_slotApplication), m_module(FApplicationServices::moduleOf(m_service.get())) {}

FApplicationService& FApplicationModule::applicationService() { return m_services->application(); }

FCallQueueService& FApplicationModule::callQueueService() { return m_services->callQueue(); }

// --- Life cycle and the turn ---

void FApplicationModule::onStart() {
    for (std::int32_t device = 0; device < k_pointerDevices; ++device) {
        const FSharedPtr<FCursor> made = FCursor::create(device, 0);
        FSharedPtrHolder::swapObjects(m_cursors[device].holder(), made.holder());
    }
}

void FApplicationModule::onRunning() {
    if (const FServiceUse<FGraphicsService> service(FEngine::k_slotGraphics); service) service->showWindow();
    m_started = true;
    wake();
    FThreadedModule::onRunning();
}

void FApplicationModule::onStop() {
    FThreadedModule::onStop();
    m_started = false;
    if (FGraphicsService* service = graphics()) service->destroyWindow();
    // The current screen is switched away; the drain after this turn releases it.
    activateScreen(FSharedPtr<FScreenBase>(), k_noScreenId);
}

void FApplicationModule::tick(std::uint32_t elapsedMs) {
    wake();
    if (m_started.load()) m_screens.turn(elapsedMs);
}

// --- The frame (main thread) ---

// Scene time: frozen (k_sceneTimeFrozen) while minimized; the first frame, and the first after a
// restore (k_noFrameYet), pass 0 and record the time. A minimize or restore reported while the
// frame reads the clock wins over the frame's own record.
void FApplicationModule::frameUpdate() {
    const auto now = static_cast<std::int32_t>(clockNow());
    std::int32_t last = m_lastFrameTime.load();
    std::int32_t elapsed = 0;
    if (last != k_sceneTimeFrozen) {
        if (last != k_noFrameYet) elapsed = now - last;
        m_lastFrameTime.compare_exchange_strong(last, now);
    }
    FThreadCallQueue::OwnerScope owner(callQueue());
    onFrameUpdate(m_frameContext, elapsed);
    if (const FSharedPtr<FScreenBase> screen = currentScreen())
        FGraphSceneObjectBase::updateSceneObject(now, elapsed, *screen);
}

void FApplicationModule::frameDraw() {
    FThreadCallQueue::OwnerScope owner(callQueue());
    drawScreen(m_frameContext);
}

void FApplicationModule::onFrameUpdate(const FSharedPtr<F2DRenderer>&, std::int32_t) {}

void FApplicationModule::drawScreen(const FSharedPtr<F2DRenderer>& context) {
    if (!context) return;
    if (const FSharedPtr<FScreenBase> screen = currentScreen()) screen->draw(*context);
}

// --- The window's state ---

void FApplicationModule::post(FPostedCall* job) {
    if (!job) return;  // a job that could not be made: nothing to run
    std::unique_ptr<FPostedCall> call(job);
    postMessage(new PostedCallJob(std::move(call)));
}

void FApplicationModule::minimizedJob() {
    m_lastFrameTime = k_sceneTimeFrozen;
    onMinimize();
    if (const auto service = platform()) service->minimized();
}

void FApplicationModule::restoredJob() {
    // A restored window is the active one: in full screen the window's activation comes only as
    // this restore, and a deactivation met before the switch must not hold screen changes for good.
    m_active = true;
    onRestore();
    if (const auto service = platform()) service->restored();
    m_lastFrameTime = k_noFrameYet;
}

void FApplicationModule::postDeferredHook() { postJob(&FApplicationModule::deferredHook); }

void FApplicationModule::onCloseRequest() {
    m_quitting = true;
    if (const FServiceUse<FMainLoopService> mainLoop(FEngine::k_slotMainLoop); mainLoop) mainLoop->quit();
}

void FApplicationModule::onDeactivate() { m_active = false; }
