#include "Modules/FApplicationModule.h"

#include "Graph/F2DPreparationRenderer.h"
#include "Graph/FGraphicsService.h"
#include "Graph/FScreenBase.h"
#include "Graph/FScreenHost.h"
#include "Modules/FApplicationModuleNeighbours.h"
#include "Modules/FCursor.h"
#include "Modules/FInputModule.h"
#include "Modules/FPlatformSpecificModuleWindows.h"
#include "Modules/FProcessModule.h"
#include "Modules/FTimerModule.h"

#include <memory>
#include <utility>

// The seven published services. Each forwards to the module, almost always by posting a job.
struct FApplicationModule::Services {
    // The application service, and the screens' host.
    class Application final : public FApplicationService, public FScreenHost {
    public:
        explicit Application(FApplicationModule& module) : m_module(module) {}
        FApplicationModule& module() const { return m_module; }

        void clearScreenCache() override { m_module.clearScreenCache(); }
        void playUiSound(FSharedPtr<FSoundAsset> sound) override { m_module.playUiSound(std::move(sound)); }
        void stopUiSounds() override { m_module.stopUiSounds(); }
        bool isActive() const override { return m_module.isActive(); }
        FSharedPtr<FCursor> deviceCursor(std::int32_t device) const override { return m_module.deviceCursor(device); }

        void post(FBoundCall* job) override { m_module.postMessage(job); }
        void activated() override { m_module.postJob(&FApplicationModule::onActivate); }
        void closeRequest() override { m_module.postJob(&FApplicationModule::onCloseRequest); }
        bool isQuitting() override { return m_module.isQuitting(); }
        void deactivated() override { m_module.postJob(&FApplicationModule::onDeactivate); }
        void minimized() override { m_module.postJob(&FApplicationModule::minimizedJob); }
        void restored() override { m_module.postJob(&FApplicationModule::restoredJob); }
        void commandLineReceived(const FSharedPtr<FString>& commandLine) override {
            m_module.postJob(&FApplicationModule::onCommandLine, commandLine);
        }
        void suspending() override { m_module.postJob(&FApplicationModule::onSuspend); }
        void setScreen(std::int32_t id) override { m_module.setScreen(id); }
        void platformRequest() override { m_module.postJob(&FApplicationModule::forwardPlatformRequest); }
        void hook11() override { m_module.postJob(&FApplicationModule::onHook11); }
        void screenNoticeA(std::int32_t value) override { m_module.postJob(&FApplicationModule::onScreenNoticeA, value); }
        void screenNoticeB() override { m_module.postJob(&FApplicationModule::onScreenNoticeB); }
        void dropJobs(const FBase* object) override { m_module.removeMessagesFor(object); }

    private:
        FApplicationModule& m_module;
    };

    class Input final : public FInputListener {
    public:
        explicit Input(FApplicationModule& module) : m_module(module) {}

        void pointerEnter(const std::int32_t& device) override {
            m_module.postJob(&FApplicationModule::onPointerEnter, device);
        }
        void pointerMove(const std::int32_t& device, const FPoint& position) override {
            m_module.postOrReplaceMessage(makeBoundCall(&m_module, &FApplicationModule::onPointerMove, device, position));
        }
        void pointerLeave(const std::int32_t& device) override {
            m_module.postJob(&FApplicationModule::onPointerLeave, device);
        }
        void pointerDown(const std::int32_t& device, const std::int32_t& button, const FPoint& position) override {
            m_module.postJob(&FApplicationModule::onPointerDown, device, button, position);
        }
        void pointerUp(const std::int32_t& device, const std::int32_t& button, const FPoint& position) override {
            m_module.postJob(&FApplicationModule::onPointerUp, device, button, position);
        }
        void deviceCursor(const std::int32_t& device) override {
            m_module.postJob(&FApplicationModule::onDeviceCursor, device);
        }
        void pointerDeviceRemoved(const std::int32_t& device) override {
            m_module.postJob(&FApplicationModule::onPointerDeviceRemoved, device);
        }
        void input7(const std::int32_t& value) override { m_module.postJob(&FApplicationModule::onInput7, value); }
        void input8(const std::int32_t& value) override { m_module.postJob(&FApplicationModule::onInput8, value); }
        // The listener's ninth and tenth inputs reach the module's tenth and ninth operations.
        void input9(const std::int32_t& value) override { m_module.postJob(&FApplicationModule::onInput10, value); }
        void input10(const std::int32_t& value) override { m_module.postJob(&FApplicationModule::onInput9, value); }

    private:
        FApplicationModule& m_module;
    };

    class CallQueue final : public FCallQueueService {
    public:
        // Published once the module (and its queue) is built.
        explicit CallQueue(FApplicationModule& module) : FCallQueueService(k_publishLater), m_module(module) {}

        void setFrameContext(const FSharedPtr<F2DRenderer>& renderer) override { m_module.m_frameContext = renderer; }
        FThreadCallQueue* getCallQueue() override { return &m_module.m_callQueue; }
        void frameUpdate() override { m_module.frameUpdate(); }
        void draw() override { m_module.frameDraw(); }
        void flushCalls() override { m_module.flushCalls(); }
        void requestFlush() override { m_module.m_flushRequested = true; }

    private:
        FApplicationModule& m_module;
    };

    class Keys final : public FKeyListener {
    public:
        explicit Keys(FApplicationModule& module) : m_module(module) {}

        void keyDown(const std::uint16_t& code) override { m_module.postJob(&FApplicationModule::onKeyDown, code); }
        void keyUp(const std::uint16_t& code) override { m_module.postJob(&FApplicationModule::onKeyUp, code); }
        void keyRepeat(const std::uint16_t& code) override { m_module.postJob(&FApplicationModule::onKeyRepeat, code); }

    private:
        FApplicationModule& m_module;
    };

    class World final : public FWorldListener {
    public:
        explicit World(FApplicationModule& module) : m_module(module) {}

        void worldEvent0() override { m_module.postJob(&FApplicationModule::onWorldEvent0); }
        void worldEvent1() override { m_module.postJob(&FApplicationModule::onWorldEvent1); }
        void worldProgress(std::int32_t a, std::int32_t b, std::int32_t c) override {
            m_module.postJob(&FApplicationModule::onWorldProgress, a, b, c);
        }
        void worldRecord(std::int32_t, std::int32_t, const FSharedPtr<FWorldRecord>& record) override {
            m_module.postJob(&FApplicationModule::onWorldRecord, record);
        }

    private:
        FApplicationModule& m_module;
    };

    class Network final : public FNetworkEventListener {
    public:
        explicit Network(FApplicationModule& module) : m_module(module) {}

        void networkError(std::int32_t requestId, std::int32_t code) override {
            m_module.postJob(&FApplicationModule::onNetworkError, requestId, code);
        }
        void networkEvent1(std::int32_t value) override { m_module.postJob(&FApplicationModule::onNetworkEvent1, value); }
        void dataReceived(std::int32_t requestId, const FSharedPtr<void>& data) override {
            m_module.postJob(&FApplicationModule::onDataReceived, requestId, data);
        }
        void fileReceived(std::int32_t requestId, const FString& file) override {
            m_module.postJob(&FApplicationModule::onFileReceived, requestId, file);
        }
        void objectReceived(std::int32_t value) override {
            m_module.postJob(&FApplicationModule::onObjectReceived, value);
        }
        void connectionFinished(std::int32_t value) override {
            m_module.postJob(&FApplicationModule::onConnectionFinished, value);
        }

    private:
        FApplicationModule& m_module;
    };

    class Spare final : public FSpareEventListener {
    public:
        explicit Spare(FApplicationModule& module) : m_module(module) {}

        void spareEvent0(std::int32_t value) override { m_module.postJob(&FApplicationModule::onSpareEvent0, value); }
        void spareEvent1(std::int32_t value, const FSharedPtr<void>& handle) override {
            m_module.postJob(&FApplicationModule::onSpareEvent1, value, handle);
        }
        void spareEvent2() override { m_module.postJob(&FApplicationModule::onSpareEvent2); }

    private:
        FApplicationModule& m_module;
    };

    explicit Services(FApplicationModule& module)
        : application(module), input(module), callQueue(module), keys(module), world(module), network(module),
          spare(module) {}

    Application application;
    Input input;
    CallQueue callQueue;
    Keys keys;
    World world;
    Network network;
    Spare spare;
};

// The drain handed to the main thread by the flush hand-shake. Besides running the records it
// releases the screen the last switch replaced. A drain job that is dropped unrun lets the
// waiting application thread go on; one that outlives the module (its flush gave up after an
// error) touches nothing of it.
class FApplicationModule::DrainJob final : public FBoundCall {
public:
    DrainJob(std::shared_ptr<Liveness> liveness, FCallQueueDrainJob* job)
        : FBoundCall(nullptr), m_liveness(std::move(liveness)), m_job(job) {}
    ~DrainJob() override {
        if (m_job) m_job->discard();
    }

    void invoke() override {
        FApplicationModule* module = m_liveness->m_module.load();
        if (!module) {
            std::exchange(m_job, nullptr)->discard();
            return;
        }
        // The records run and the replaced screen goes before the waiting thread is let go; the
        // job's own drain then finds only what other threads queued meanwhile. When a record
        // throws, the destructor lets the waiting thread go.
        module->drainNow();
        std::exchange(m_job, nullptr)->run();
    }
    bool sameCall(const FBoundCall&) const override { return false; }

private:
    std::shared_ptr<Liveness> m_liveness;
    FCallQueueDrainJob* m_job;
};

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

// The renderer screens are prepared with: it draws nothing, but every image it is asked to draw
// is loaded now, on the calling thread, so that the main thread finds it ready.
class PreparationRenderer final : public F2DPreparationRenderer {
public:
    void drawImage(const FImageRef& image, const FImageRef& second, const FRect&, const FPoint&, float, float,
                   std::uint32_t, float, int) override {
        if (FImage* first = image.get()) first->ensureLoaded();
        if (FImage* other = second.get()) other->ensureLoaded();
    }
};

// A delegate of our own making, freed when the holder goes.
struct WakerDelegate {
    FDelegate<void()>* m_delegate;
    ~WakerDelegate() { freeDelegate(m_delegate); }
};

}  // namespace

FApplicationModule::FApplicationModule(FScreenFactory* screens, bool isInline)
    : FThreadedModule(k_periodMs, isInline),
      m_services(std::make_unique<Services>(*this)),
      m_screenFactory(screens),
      m_preparationRenderer(FSharedPtr<F2DRenderer>::wrap(new PreparationRenderer)),
      m_callQueue(WakerDelegate{makeMemberDelegate(this, &FApplicationModule::callQueued)}.m_delegate),
      m_liveness(std::make_shared<Liveness>()) {
    m_liveness->m_module = this;
    for (FSharedPtr<FCursor>& cursor : m_cursors) cursor = FSharedPtr<FCursor>::empty();
    m_services->callQueue.publish();
}

FApplicationModule::~FApplicationModule() {
    m_services->callQueue.withdraw();  // before the queue goes
    m_liveness->m_module = nullptr;
    try {
        drainNow();
    } catch (...) {
        // The failing call reported its error; the records after it are discarded with the queue.
    }
    // Jobs still queued may hold screens: they go while the module is whole.
    removeMessagesFor(this);
    m_screenCache.clear();
    m_preparationRenderer.release();
    m_frameContext.release();
    for (FSharedPtr<FCursor>& cursor : m_cursors) cursor.release();
    for (FSharedPtr<FAudioVoiceHandle>& voice : m_voices) voice.release();
    m_currentScreen.release();
}

FApplicationModule* FApplicationModule::instance() {
    auto* service = dynamic_cast<Services::Application*>(getService<FApplicationService>(FEngine::k_slotApplication));
    return service ? &service->module() : nullptr;
}

FApplicationService& FApplicationModule::applicationService() { return m_services->application; }

FCallQueueService& FApplicationModule::callQueueService() { return m_services->callQueue; }

// --- Life cycle and the turn ---

void FApplicationModule::onStart() {
    for (std::int32_t device = 0; device < k_pointerDevices; ++device) {
        const FSharedPtr<FCursor> made = FCursor::create(device, 0);
        FSharedPtrHolder::swapObjects(m_cursors[device].holder(), made.holder());
    }
}

namespace {

FGraphicsService* graphics() { return getService<FGraphicsService>(FEngine::k_slotGraphics); }

}  // namespace

void FApplicationModule::onRunning() {
    if (FGraphicsService* service = graphics()) service->showWindow();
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

// One turn: the next one is armed, then a shown screen is updated: with zero elapsed time for its
// settle turns, after which it takes input, and with the elapsed time afterwards.
void FApplicationModule::tick(std::uint32_t elapsedMs) {
    wake();
    if (!m_started.load() || !m_shown.load()) return;
    const FSharedPtr<FScreenBase> screen = m_currentScreen;
    if (!screen) return;
    const std::int32_t settle = m_settleCountdown.load();
    if (settle > 0) {
        m_settleCountdown = settle - 1;
        screen->update(0);
        if (settle == 1) m_inputEnabled = true;
    } else {
        screen->update(static_cast<std::int32_t>(elapsedMs));
    }
}

void FApplicationModule::afterMessages(std::uint32_t remaining) {
    const bool requested = m_flushRequested.exchange(false);
    if (remaining == 0 || requested) flushCalls();
}

// --- The flush hand-shake ---

// Nothing queued since the last drain: back at once. Otherwise the drain is posted to the main
// thread and this thread waits until it has run. The pending flag is cleared first, so a call
// queued while the drain runs is flushed by the next flush.
void FApplicationModule::flushCalls() {
    if (!m_callsPending.exchange(false)) return;
    m_callQueue.flush(m_drainer);
}

void FApplicationModule::Drainer::postDrain(FCallQueueDrainJob* job) {
    auto* mainLoop = getService<FMainLoopService>(FEngine::k_slotMainLoop);
    if (!mainLoop) {
        // No main loop to drain: the calls wait for a later flush.
        m_module.m_callsPending = true;
        job->discard();
        return;
    }
    mainLoop->post(new DrainJob(m_module.m_liveness, job));
}

// Runs the queued calls on the calling thread, then releases the screen the last switch replaced.
void FApplicationModule::drainNow() {
    FGraphicsService* service = graphics();
    if (service) service->beforeDrain();
    {
        FThreadCallQueue::OwnerScope owner(m_callQueue);
        m_callQueue.drain();
        m_previousScreen.release();
    }
    if (service) service->afterDrain();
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
    FThreadCallQueue::OwnerScope owner(m_callQueue);
    onFrameUpdate(m_frameContext, elapsed);
    if (const FSharedPtr<FScreenBase> screen = m_currentScreen) FGraphSceneObjectBase::updateSceneObject(now, elapsed, *screen);
}

void FApplicationModule::frameDraw() {
    FThreadCallQueue::OwnerScope owner(m_callQueue);
    drawScreen(m_frameContext);
}

void FApplicationModule::onFrameUpdate(const FSharedPtr<F2DRenderer>&, std::int32_t) {}

void FApplicationModule::drawScreen(const FSharedPtr<F2DRenderer>& context) {
    if (!context) return;
    if (const FSharedPtr<FScreenBase> screen = m_currentScreen) screen->draw(*context);
}

// --- Events ---

void FApplicationModule::post(FPostedCall* job) {
    if (!job) return;  // a job that could not be made: nothing to run
    std::unique_ptr<FPostedCall> call(job);
    postMessage(new PostedCallJob(std::move(call)));
}

template <class Call>
void FApplicationModule::forwardToScreen(Call&& call) {
    const FSharedPtr<FScreenBase> screen = m_currentScreen;
    if (screen) call(*screen);
}

namespace {

FPlatformService* platform() { return getService<FPlatformService>(FEngine::k_slotPlatform); }

}  // namespace

void FApplicationModule::minimizedJob() {
    m_lastFrameTime = k_sceneTimeFrozen;
    onMinimize();
    if (FPlatformService* service = platform()) service->minimized();
}

void FApplicationModule::restoredJob() {
    // A restored window is the active one: in full screen the window's activation comes only as
    // this restore, and a deactivation met before the switch must not hold screen changes for good.
    m_active = true;
    onRestore();
    if (FPlatformService* service = platform()) service->restored();
    m_lastFrameTime = k_noFrameYet;
}

void FApplicationModule::postDeferredHook() { postJob(&FApplicationModule::deferredHook); }

void FApplicationModule::onActivate() {
    m_active = true;
    forwardToScreen([](FScreenBase& screen) { screen.onActivated(); });
}

void FApplicationModule::onCloseRequest() {
    m_quitting = true;
    if (auto* mainLoop = getService<FMainLoopService>(FEngine::k_slotMainLoop)) mainLoop->quit();
}

void FApplicationModule::onDeactivate() { m_active = false; }

void FApplicationModule::onMinimize() {
    forwardToScreen([](FScreenBase& screen) { screen.onPause(); });
}

void FApplicationModule::onRestore() {
    forwardToScreen([](FScreenBase& screen) { screen.onResume(); });
}

void FApplicationModule::onKeyDown(std::uint16_t key) {
    if (m_inputEnabled.load()) forwardToScreen([key](FScreenBase& screen) { screen.onKey(key); });
}

void FApplicationModule::onKeyRepeat(std::uint16_t key) {
    if (m_inputEnabled.load()) forwardToScreen([key](FScreenBase& screen) { screen.onKeyRepeated(key); });
}

void FApplicationModule::onKeyUp(std::uint16_t key) {
    if (m_inputEnabled.load()) forwardToScreen([key](FScreenBase& screen) { screen.onKeyReleased(key); });
}

void FApplicationModule::onPointerMove(std::int32_t device, const FPoint& position) {
    if (m_inputEnabled.load()) forwardToScreen([&](FScreenBase& screen) { screen.onPointerMove(device, position); });
}

void FApplicationModule::onPointerDown(std::int32_t device, std::int32_t button, const FPoint& position) {
    if (m_inputEnabled.load())
        forwardToScreen([&](FScreenBase& screen) { screen.onPointerDown(device, button, position); });
}

void FApplicationModule::onPointerUp(std::int32_t device, std::int32_t button, const FPoint& position) {
    if (m_inputEnabled.load())
        forwardToScreen([&](FScreenBase& screen) { screen.onPointerUp(device, button, position); });
}

void FApplicationModule::onDeviceCursor(std::int32_t device) {
    if (device < 0 || device >= k_pointerDevices) return;
    // Only the mouse's cursor is shown by the input module.
    if (device == 0) {
        if (auto* input = getService<FInputService>(FEngine::k_slotInput)) input->setCursor(m_cursors[device]);
    }
    forwardToScreen([device](FScreenBase& screen) { screen.onDeviceCursor(device); });
}

void FApplicationModule::onPointerDeviceRemoved(std::int32_t device) {
    forwardToScreen([device](FScreenBase& screen) { screen.onInput6(device); });
}

void FApplicationModule::onInput7(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput7(value); });
}

void FApplicationModule::onInput8(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput8(value); });
}

void FApplicationModule::onInput9(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput9(value); });
}

void FApplicationModule::onInput10(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onInput10(value); });
}

void FApplicationModule::onWorldProgress(std::int32_t a, std::int32_t b, std::int32_t c) {
    forwardToScreen([&](FScreenBase& screen) { screen.onWorldProgress(a, b, c); });
}

namespace {

FWorldNetworkSink* networkSink() { return getService<FWorldNetworkSink>(FEngine::k_slotWorldNetworkSink); }

}  // namespace

void FApplicationModule::onNetworkError(std::int32_t requestId, std::int32_t code) {
    if (FWorldNetworkSink* sink = networkSink()) sink->networkError(requestId, code);
    forwardToScreen([&](FScreenBase& screen) { screen.onNetworkError(requestId, code); });
}

void FApplicationModule::onNetworkEvent1(std::int32_t value) {
    if (FWorldNetworkSink* sink = networkSink()) sink->networkEvent1(value);
    forwardToScreen([&](FScreenBase& screen) { screen.onNetworkEvent1(value); });
}

void FApplicationModule::onDataReceived(std::int32_t requestId, const FSharedPtr<void>& data) {
    if (FWorldNetworkSink* sink = networkSink()) sink->dataReceived(requestId, data);
    forwardToScreen([&](FScreenBase& screen) { screen.onDataReceived(requestId, data); });
}

void FApplicationModule::onFileReceived(std::int32_t requestId, const FString& file) {
    if (FWorldNetworkSink* sink = networkSink()) sink->fileReceived(requestId, file);
    forwardToScreen([&](FScreenBase& screen) { screen.onFileReceived(requestId, file); });
}

void FApplicationModule::onObjectReceived(std::int32_t value) {
    if (FWorldNetworkSink* sink = networkSink()) sink->objectReceived(value);
    forwardToScreen([&](FScreenBase& screen) { screen.onObjectReceived(value); });
}

void FApplicationModule::onConnectionFinished(std::int32_t value) {
    if (FWorldNetworkSink* sink = networkSink()) sink->connectionFinished(value);
    forwardToScreen([&](FScreenBase& screen) { screen.onConnectionFinished(value); });
}

void FApplicationModule::onSpareEvent0(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onSpareEvent0(value); });
}

void FApplicationModule::onSpareEvent1(std::int32_t value, const FSharedPtr<void>& handle) {
    forwardToScreen([&](FScreenBase& screen) { screen.onSpareEvent1(value, handle); });
}

void FApplicationModule::onSpareEvent2() {
    forwardToScreen([](FScreenBase& screen) { screen.onSpareEvent2(); });
}

void FApplicationModule::onScreenNoticeA(std::int32_t value) {
    forwardToScreen([value](FScreenBase& screen) { screen.onScreenNoticeA(value); });
}

void FApplicationModule::onScreenNoticeB() {
    forwardToScreen([](FScreenBase& screen) { screen.onScreenNoticeB(); });
}
