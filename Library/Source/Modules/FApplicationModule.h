// FApplicationModule: the threaded module on whose thread all game logic runs. The game's
// application object derives from it and overrides its event operations.
//
// - It publishes seven services (FApplicationService.h). Every event reported through them becomes
//   a job on the module's own queue, so game code only ever runs on the application thread.
// - Every 17 ms its turn hands the elapsed time to the current screen.
// - It owns the scene graph's call queue and decides when the main thread drains it: after every
//   turn, after a job that asked for it and whenever the job queue runs empty, the application
//   thread posts the drain to the main thread and waits until it has run (the flush hand-shake).
//   The main thread is the queue's draining thread only inside a frame's update and draw and
//   inside such a drain; scene objects of the live graph change only there.
// - It holds the current screen and the screens built so far by id, switches screens on the
//   draining thread and plays interface sounds on eight voices in turn.
//
// Threads are stated per operation: "application thread" is the module's own thread, "draining
// thread" the thread that drains the call queue (the main thread).
#pragma once

#include "Graph/FPoint.h"
#include "Modules/FApplicationService.h"
#include "Modules/FThreadedModule.h"
#include "Utilities/FCallQueueService.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "Utilities/FThreadCallQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class F2DRenderer;
class FAudioVoiceHandle;
class FCursor;
class FGraphSceneObjectBase;
class FScreenBase;
class FScreenFactory;
class FSoundAsset;
class FWorldRecord;

class FApplicationModule : public FThreadedModule, public FCallDispatcher {
public:
    static constexpr std::uint32_t k_periodMs = 17;
    static constexpr int k_startGroup = 22;
    static constexpr std::size_t k_voiceCount = 8;
    // Pointer devices 0 to 3; device 0 is the mouse, the one whose cursor is drawn.
    static constexpr std::int32_t k_pointerDevices = 4;
    // Turns a new screen is given with zero elapsed time before it takes input.
    static constexpr std::int32_t k_settleTurns = 2;
    // The show's screen (getGameScreen, discardGameScreen).
    static constexpr std::int32_t k_gameScreenId = 3;
    static constexpr std::int32_t k_noScreenId = -1;
    // How often a switch asked for while the window is inactive looks again.
    static constexpr DWORD k_inactiveRetryMs = 10;
    // Last frame time values: no frame yet (or just restored), and scene time frozen.
    static constexpr std::int32_t k_noFrameYet = 0;
    static constexpr std::int32_t k_sceneTimeFrozen = -1;

    // Main thread. Publishes the services and the call queue. `screens` builds the screens by id
    // (null: none is ever built). An inline module has no thread of its own: whoever owns it
    // drives its turns (tests do).
    explicit FApplicationModule(FScreenFactory* screens, bool isInline = false);
    // Main thread, after the module stopped. Runs the calls still queued, releases the screens,
    // then withdraws the queue and the services.
    ~FApplicationModule() override;

    // The module of the run (through the application service), or null. Any thread.
    static FApplicationModule* instance();

    int startGroup() const override { return k_startGroup; }
    // Application thread, when the module starts.
    void onStart() override;
    // Application thread, when the module is released into its loop: turns begin.
    void onRunning() override;
    // Application thread, when the module stops: turns end and the current screen is switched away.
    void onStop() override;
    // Application thread: one turn (see the .cpp).
    void tick(std::uint32_t elapsedMs) override;
    // Application thread: flushes the call queue after a turn, after a job when a flush was
    // requested, and when the job queue ran empty (remaining 0).
    void afterMessages(std::uint32_t remaining) override;

    // Any thread: the dispatcher of posted delegates; the job runs on the application thread, and
    // not at all when its target dies first.
    void post(FPostedCall* job) override;

    // --- Event operations (application thread unless stated). The game overrides them. ---
    virtual void postDeferredHook();
    virtual void deferredHook() {}
    // The window became active: input-taking switches go ahead; the screen is told.
    virtual void onActivate();
    virtual void onCloseRequest();
    virtual void onDeactivate();
    virtual void onMinimize();
    virtual void onRestore();
    // Draining thread, every frame before the screen's update.
    virtual void onFrameUpdate(const FSharedPtr<F2DRenderer>& context, std::int32_t elapsedMs);
    // Draining thread, every frame: draws the current screen.
    virtual void drawScreen(const FSharedPtr<F2DRenderer>& context);
    virtual void onKeyDown(std::uint16_t key);
    virtual void onKeyRepeat(std::uint16_t key);
    virtual void onKeyUp(std::uint16_t key);
    virtual void onPointerEnter(std::int32_t) {}
    virtual void onPointerMove(std::int32_t device, const FPoint& position);
    virtual void onPointerLeave(std::int32_t) {}
    virtual void onPointerDown(std::int32_t device, std::int32_t button, const FPoint& position);
    virtual void onPointerUp(std::int32_t device, std::int32_t button, const FPoint& position);
    // The device's cursor goes back to its default (for the mouse, in the input module too).
    virtual void onDeviceCursor(std::int32_t device);
    virtual void onPointerDeviceRemoved(std::int32_t device);
    virtual void onInput7(std::int32_t value);
    virtual void onInput8(std::int32_t value);
    virtual void onInput9(std::int32_t value);
    virtual void onInput10(std::int32_t value);
    virtual void onCommandLine(const FSharedPtr<FString>&) {}
    virtual void onSuspend() {}
    virtual void forwardPlatformRequest() {}
    virtual void onHook11() {}
    virtual void onWorldEvent0() {}
    virtual void onWorldEvent1() {}
    virtual void onWorldProgress(std::int32_t a, std::int32_t b, std::int32_t c);
    virtual void onWorldRecord(const FSharedPtr<FWorldRecord>&) {}
    // Network events reach the world connection's sink, when there is one, then the screen.
    virtual void onNetworkError(std::int32_t requestId, std::int32_t code);
    virtual void onNetworkEvent1(std::int32_t value);
    virtual void onDataReceived(std::int32_t requestId, const FSharedPtr<void>& data);
    virtual void onFileReceived(std::int32_t requestId, const FString& file);
    virtual void onObjectReceived(std::int32_t value);
    virtual void onConnectionFinished(std::int32_t value);
    virtual void onSpareEvent0(std::int32_t value);
    virtual void onSpareEvent1(std::int32_t value, const FSharedPtr<void>& handle);
    virtual void onSpareEvent2();
    virtual void onScreenNoticeA(std::int32_t value);
    virtual void onScreenNoticeB();
    // Any thread: the window is active.
    virtual bool isActive() const { return m_active.load(); }

    // --- Screens (FApplicationModuleScreens.cpp) ---
    // Application thread: shows the screen with this id: the cached one, or one built through the
    // screen factory and cached. An id the factory has no screen for is logged and changes nothing.
    virtual void setScreen(std::int32_t id);
    // Application thread: prepares `screen` and has it switched in on the draining thread. Nothing
    // when it is the current screen already; an empty handle just switches the current one away.
    void activateScreen(const FSharedPtr<FScreenBase>& screen, std::int32_t id);
    // Draining thread: makes `screen` current; while the window is inactive it waits (retried
    // from the application thread every 10 ms).
    void switchScreen(std::int32_t id, const FSharedPtr<FScreenBase>& screen);
    // Application thread: a new reference to the show's screen; empty while it is not cached.
    FSharedPtr<FScreenBase> getGameScreen() const;
    // Application thread: the next setScreen(3) builds a new show screen.
    void discardGameScreen();
    // Application thread: releases every cached screen (FScreenBase::dropCachedScreens).
    void clearScreenCache();
    // Application thread: whether a screen with this id is cached.
    bool isScreenCached(std::int32_t id) const { return m_screenCache.count(id) != 0; }

    // --- Interface sounds (application thread) ---
    // Plays the sound on the next of eight voices in turn; without an audio service nothing plays.
    void playUiSound(FSharedPtr<FSoundAsset> sound);
    // Pauses every voice made so far.
    void stopUiSounds();

    // --- Reads ---
    // Any thread: the default cursor of a pointer device (empty outside 0 to 3).
    FSharedPtr<FCursor> deviceCursor(std::int32_t device) const {
        return device >= 0 && device < k_pointerDevices ? m_cursors[device] : FSharedPtr<FCursor>();
    }
    // Application thread, or the draining thread during a drain or frame.
    const FSharedPtr<FScreenBase>& currentScreen() const { return m_currentScreen; }
    // Any thread.
    std::int32_t currentScreenId() const { return m_currentScreenId.load(); }
    std::int32_t previousScreenId() const { return m_previousScreenId.load(); }
    bool isInputEnabled() const { return m_inputEnabled.load(); }
    bool isQuitting() const { return m_quitting.load(); }
    bool isShown() const { return m_shown.load(); }
    FThreadCallQueue& callQueue() { return m_callQueue; }
    // The renderer that draws nothing, into which screens are drawn once before they are shown.
    const FSharedPtr<F2DRenderer>& preparationRenderer() const { return m_preparationRenderer; }
    FApplicationService& applicationService();
    FCallQueueService& callQueueService();

private:
    struct Services;
    class DrainJob;
    class Drainer : public FCallQueueDrainer {
    public:
        explicit Drainer(FApplicationModule& module) : m_module(module) {}
        void postDrain(FCallQueueDrainJob* job) override;

    private:
        FApplicationModule& m_module;
    };
    // What a drain job left on the main thread's queue needs to know of the module: it is told
    // when the module is gone.
    struct Liveness {
        std::atomic<FApplicationModule*> m_module;
    };

    friend struct Services;

    // Posts a job calling member with copies of the values to the module's own queue. Any thread.
    template <class Member, class... Values>
    void postJob(Member member, Values&&... values) {
        postMessage(makeBoundCall(this, member, std::forward<Values>(values)...));
    }

    // Calls `call` on the current screen while holding a reference to it. Application thread.
    template <class Call>
    void forwardToScreen(Call&& call);

    // The posted parts of the application service's minimized and restored reports.
    void minimizedJob();
    void restoredJob();
    // Draining thread: the frame's update and draw (call-queue service).
    void frameUpdate();
    void frameDraw();
    // Application thread: the flush hand-shake.
    void flushCalls();
    // Main thread (a drain job), or the destroying thread: runs the queued calls and releases the
    // screen the last switch replaced.
    void drainNow();
    // The waker of the call queue: a call was queued. The writing thread.
    void callQueued() { m_callsPending = true; }

    // Application thread: the shown report after a switch, and the retry of a switch that waits
    // for the window to become active.
    void shownJob();
    void retrySwitchJob(std::int32_t id, const FSharedPtr<FScreenBase>& screen);
    // Has switchScreen run on the draining thread, at once or at the next drain (flushed soon).
    void switchOnDrainingThread(std::int32_t id, const FSharedPtr<FScreenBase>& screen);

    std::unique_ptr<Services> m_services;  // first built, last destroyed
    FScreenFactory* const m_screenFactory;

    // Screens. The current and previous handles change only on the draining thread while the
    // application thread waits in a flush, or before the module's thread runs.
    FSharedPtr<FScreenBase> m_currentScreen;
    FSharedPtr<FScreenBase> m_previousScreen;  // kept alive until the drain after its switch ends
    std::atomic<bool> m_shown{false};          // the current screen had its shown report
    std::map<std::int32_t, FSharedPtr<FScreenBase>> m_screenCache;  // application thread
    std::atomic<std::int32_t> m_previousScreenId{-2};
    std::atomic<std::int32_t> m_currentScreenId{k_noScreenId};
    std::atomic<std::int32_t> m_settleCountdown{k_settleTurns};
    std::atomic<bool> m_inputEnabled{false};

    std::array<FSharedPtr<FAudioVoiceHandle>, k_voiceCount> m_voices;  // application thread
    std::size_t m_nextVoice = 0;
    // One cursor per pointer device. The handles keep their holders: a new cursor is swapped
    // into them, so that every copy given out sees it.
    std::array<FSharedPtr<FCursor>, k_pointerDevices> m_cursors;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_quitting{false};
    std::atomic<bool> m_active{true};

    // The frame. The context is set and read on the main thread.
    FSharedPtr<F2DRenderer> m_frameContext;
    FSharedPtr<F2DRenderer> m_preparationRenderer;  // application thread
    // Clock time of the previous frame update; k_noFrameYet or k_sceneTimeFrozen.
    std::atomic<std::int32_t> m_lastFrameTime{k_noFrameYet};

    // The call queue and its flushes.
    std::atomic<bool> m_callsPending{false};
    std::atomic<bool> m_flushRequested{false};
    FThreadCallQueue m_callQueue;
    Drainer m_drainer{*this};
    std::shared_ptr<Liveness> m_liveness;
};
