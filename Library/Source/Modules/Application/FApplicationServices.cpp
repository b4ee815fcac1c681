/*
 * Turns calls from other subsystems into work for one application module. Each nested class
 * implements a service or listener interface and holds a reference to the module, which must
 * outlive it. Most notices are posted as jobs, so their handlers run on the application thread and
 * not inside the caller, while queries and frame calls go to the module directly. Set owns the
 * service objects and is built in one step, but the call queue is published by a separate call.
 * Withdrawal is explicit too, for the queue alone or for everything.
 */
#include "Modules/Application/FApplicationServices.h"

#include "Graph/FScreenHost.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Core/FApplicationService.h"

#include <utility>

// The application service, and the screens' host.
class FApplicationServices::Application final : public FApplicationService, public FScreenHost {
public:
    explicit Application(FApplicationModule& module) : m_module(module) {}
    FApplicationModule& module() const { return m_module; }

    void clearScreenCache() override { m_module.clearScreenCache(); }
    // The handle is taken by value and moved on, so passing it to the module costs no further
    // reference.
    void playUiSound(FSharedPtr<FSoundAsset> sound) override { m_module.playUiSound(std::move(sound)); }
    void stopUiSounds() override { m_module.stopUiSounds(); }
    bool isActive() const override { return m_module.isActive(); }
    FSharedPtr<FCursor> deviceCursor(std::int32_t device) const override { return m_module.deviceCursor(device); }

    // Takes a call the caller has already bound, where the notices below name one of the module's
    // own methods.
    void post(FBoundCall* job) override { m_module.postMessage(job); }
    // m_active changes when onActivate runs as a job, not by the time this returns.
    void activated() override { m_module.postJob(&FApplicationModule::onActivate); }
    void closeRequest() override { m_module.postJob(&FApplicationModule::onCloseRequest); }
    // Answered at once, so it may not yet reflect a closeRequest whose job is still waiting.
    bool isQuitting() override { return m_module.isQuitting(); }
    void deactivated() override { m_module.postJob(&FApplicationModule::onDeactivate); }
    void minimized() override { m_module.postJob(&FApplicationModule::minimizedJob); }
    void restored() override { m_module.postJob(&FApplicationModule::restoredJob); }
    void commandLineReceived(const FSharedPtr<FString>& commandLine) override {
        m_module.postJob(&FApplicationModule::onCommandLine, commandLine);
    }
    void suspending() override { m_module.postJob(&FApplicationModule::onSuspend); }
    // Handed over directly, unlike the notices around it, so no job is made at this point.
    void setScreen(std::int32_t id) override { m_module.setScreen(id); }
    void platformRequest() override { m_module.postJob(&FApplicationModule::forwardPlatformRequest); }
    void notifyApplication() override { m_module.postJob(&FApplicationModule::onHook11); }
    void screenNoticeA(std::int32_t value) override { m_module.postJob(&FApplicationModule::onScreenNoticeA, value); }
    void screenNoticeB() override { m_module.postJob(&FApplicationModule::onScreenNoticeB); }
    void dropJobs(const FBase* object) override { m_module.removeMessagesFor(object); }

private:
    FApplicationModule& m_module;
};

class FApplicationServices::Input final : public FInputListener {
public:
    explicit Input(FApplicationModule& module) : m_module(module) {}

    void pointerEnter(const std::int32_t& device) override {
        m_module.postJob(&FApplicationModule::onPointerEnter, device);
    }
    void pointerMove(const std::int32_t& device, const FPoint& position) override {
        // A move may take the place of one still waiting, which keeps a fast pointer from piling
        // up jobs. The handler can therefore see fewer moves than were reported and must treat the
        // position as absolute. Button downs and ups are posted singly, because losing one would
        // change what happened.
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
    // Input 9 runs onInput10, input 10 onInput9.
    void input9(const std::int32_t& value) override { m_module.postJob(&FApplicationModule::onInput10, value); }
    // The crossing is made here and nowhere later: input10(5) posts onInput9(5), which calls the
    // screen's onInput9(5). Swapping the numbers again in the module's handlers would undo it.
    void input10(const std::int32_t& value) override { m_module.postJob(&FApplicationModule::onInput9, value); }

private:
    FApplicationModule& m_module;
};

class FApplicationServices::CallQueue final : public FCallQueueService {
public:
    // k_publishLater holds back publication during construction, so the queue is offered to others
    // only once publishCallQueue is called.
    explicit CallQueue(FApplicationModule& module) : FCallQueueService(k_publishLater), m_module(module) {}

    // Stored without a job, so the renderer is in place as soon as this returns and not after a
    // later turn of the module.
    void setFrameContext(const FSharedPtr<F2DRenderer>& renderer) override { m_module.m_frameContext = renderer; }
    // The queue belongs to the module; the pointer is never null and must not be kept beyond the
    // module's life.
    FThreadCallQueue* getCallQueue() override { return &m_module.callQueue(); }
    void frameUpdate() override { m_module.frameUpdate(); }
    void draw() override { m_module.frameDraw(); }
    void flushCalls() override { m_module.m_calls.flush(); }
    // Asks for a flush instead of carrying one out here. A screen switch does the same after
    // queuing switchScreen.
    void requestFlush() override { m_module.m_calls.requestFlush(); }

private:
    FApplicationModule& m_module;
};

// Posts every key without asking whether the screen takes input; the module's handlers decide that
// when the job runs.
class FApplicationServices::Keys final : public FKeyListener {
public:
    explicit Keys(FApplicationModule& module) : m_module(module) {}

    void keyDown(const std::uint16_t& code) override { m_module.postJob(&FApplicationModule::onKeyDown, code); }
    void keyUp(const std::uint16_t& code) override { m_module.postJob(&FApplicationModule::onKeyUp, code); }
    void keyRepeat(const std::uint16_t& code) override { m_module.postJob(&FApplicationModule::onKeyRepeat, code); }

private:
    FApplicationModule& m_module;
};

class FApplicationServices::World final : public WorldListener {
public:
    explicit World(FApplicationModule& module) : m_module(module) {}

    void worldEvent0() override { m_module.postJob(&FApplicationModule::onWorldEvent0); }
    void worldEvent1() override { m_module.postJob(&FApplicationModule::onWorldEvent1); }
    void reportProgress(std::int32_t a, std::int32_t b, std::int32_t c) override {
        m_module.postJob(&FApplicationModule::onWorldProgress, a, b, c);
    }
    // The two numbers are dropped here and only the record goes on to the module.
    void worldRecord(std::int32_t, std::int32_t, const FSharedPtr<FWorldRecord>& record) override {
        m_module.postJob(&FApplicationModule::onWorldRecord, record);
    }

private:
    FApplicationModule& m_module;
};

// Posting moves each event off the caller's thread, so the sink and the screen are both called
// from the module's job.
class FApplicationServices::Network final : public FNetworkListener {
public:
    explicit Network(FApplicationModule& module) : m_module(module) {}

    void onNetworkError(std::int32_t requestId, std::int32_t code) override {
        m_module.postJob(&FApplicationModule::onNetworkError, requestId, code);
    }
    void onRequestSent(std::int32_t value) override { m_module.postJob(&FApplicationModule::onNetworkEvent1, value); }
    void onDataReceived(std::int32_t requestId, const FSharedPtr<void>& data) override {
        m_module.postJob(&FApplicationModule::onDataReceived, requestId, data);
    }
    void onFileReceived(std::int32_t requestId, const FString& file) override {
        m_module.postJob(&FApplicationModule::onFileReceived, requestId, file);
    }
    // The name changes on the way: onPostSent(7) posts onObjectReceived(7), which calls the sink's
    // onPostSent(7) and then the screen's onObjectReceived(7). onRequestSent likewise travels as
    // onNetworkEvent1.
    void onPostSent(std::int32_t value) override { m_module.postJob(&FApplicationModule::onObjectReceived, value); }
    void onFinished(std::int32_t value) override { m_module.postJob(&FApplicationModule::onConnectionFinished, value); }

private:
    FApplicationModule& m_module;
};

class FApplicationServices::Spare final : public FSpareEventListener {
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

// Built and published in slot order of the module's services.
struct FApplicationServices::Set {
    explicit Set(FApplicationModule& module)
        : application(module),
          input(module),
          callQueue(module),
          keys(module),
          world(module),
          network(module),
          spare(module) {}

    // Members are built in the order declared here, whatever the order of the initialiser list,
    // and destroyed in reverse. Moving one changes the order in which the services are built.
    Application application;
    Input input;
    CallQueue callQueue;
    Keys keys;
    World world;
    Network network;
    Spare spare;
};

FApplicationServices::FApplicationServices(FApplicationModule& module) : m_set(std::make_unique<Set>(module)) {}

// Defaulted here, where Set is a complete type, because destroying the unique pointer needs its
// definition.
FApplicationServices::~FApplicationServices() = default;

FApplicationService& FApplicationServices::application() { return m_set->application; }

FCallQueueService& FApplicationServices::callQueue() { return m_set->callQueue; }

void FApplicationServices::publishCallQueue() { m_set->callQueue.publish(); }

// Takes only the queue out of reach; the other services stay published until withdrawAll.
void FApplicationServices::withdrawCallQueue() { m_set->callQueue.withdraw(); }

// The queue goes first, then the others in the order Set declares them. After an earlier
// withdrawCallQueue the queue is withdrawn a second time here, so withdraw has to accept that.
void FApplicationServices::withdrawAll() {
    m_set->callQueue.withdraw();
    m_set->application.withdraw();
    m_set->input.withdraw();
    m_set->keys.withdraw();
    m_set->world.withdraw();
    m_set->network.withdraw();
    m_set->spare.withdraw();
}

// The cast checks the real type, so a null pointer or another implementation of the application
// service gives null, and callers must test the result. Only an Application built in this file
// leads back to its module.
FApplicationModule* FApplicationServices::moduleOf(FApplicationService* service) {
    auto* application = dynamic_cast<Application*>(service);
    return application ? &application->module() : nullptr;
}
