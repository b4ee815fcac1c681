// The engine object of a run: the module list, the service slots through which modules find
// each other, and a few process-wide facilities (the engine lock, the main thread's handle, the
// error reporter, memory counters). It starts the modules by start group, ascending, and stops
// them group by group in reverse.
#pragma once

#include "Utilities/FString.h"
#include "Utilities/FSyncWindows.h"
#include "Utilities/FSystemFeaturesWindows.h"

#include <atomic>
#include <cstdint>
#include <vector>

class FEngineInterface;
class FErrorReporter;
class FModule;

class FEngine {
public:
    // The service slots, in table order. Slots named "unassigned" or described as having no
    // provider stay empty in this program.
    enum Slot : int {
        k_slotApplication = 0,
        k_slotZipArchives,
        k_slotZipMethod,
        k_slotZlib,
        k_slotDeflate64,
        k_slotAudio,
        k_slotClock,
        k_slotInput,
        k_slotInputListener,
        k_slotDebugLink,
        k_slotUnassigned10,
        k_slotValueStore,
        k_slotFileSystem,
        k_slotIdleListeners,
        k_slotGameModule,
        k_slotGraphics,
        k_slotCallQueue,
        k_slotUnassigned17,
        k_slotKeyListener,
        k_slotNetwork,
        k_slotNetworkEventListener,
        k_slotApplicationExtra,
        k_slotSqlDatabase,
        k_slotMainLoop,
        k_slotRandom,
        k_slotLoaderRawData,
        k_slotLoaderFont,
        k_slotLoaderMusic,
        k_slotLoaderSample,
        k_slotLoaderVideo,
        k_slotLoaderJpeg,
        k_slotLoaderJ32,
        k_slotLoaderPng,
        k_slotLoaderUnused33,
        k_slotLoaderUnused34,
        k_slotScreens,
        k_slotLoaderUnused36,
        k_slotLoaderVideo2,
        k_slotLoaderVorbis,
        k_slotUnassigned39,
        k_slotPlatform,
        k_slotThreadPool,
        k_slotUnassigned42,
        k_slotWorld,
        k_slotLobby,
        k_slotWorldListener,
        k_slotWorldConnection,
        k_slotWorldNetworkSink,
        k_slotCount
    };

    static_assert(k_slotCount == 48 && k_slotMainLoop == 23 && k_slotThreadPool == 41, "the slot table");

    enum RunState : std::uint32_t { k_runBuilt = 0, k_runStarting = 1, k_runRunning = 2 };

    // Main thread. Publishes the engine as the process-wide engine; only one exists at a time.
    FEngine();
    // Main thread. Modules are not deleted here: stopModules deleted those that stopped.
    ~FEngine();
    FEngine(const FEngine&) = delete;
    FEngine& operator=(const FEngine&) = delete;

    // The process-wide engine, or null. Any thread.
    static FEngine* instance() { return s_instance.load(std::memory_order_acquire); }

    // The module list; the program body appends in creation order. Main thread.
    std::vector<FModule*>& modules() { return m_modules; }
    void addModule(FModule* module) { m_modules.push_back(module); }

    // Starts every module by start group, ascending: in each group every `start`, then every
    // `startComplete`. Errors propagate. Main thread.
    void startModules();
    // Stops the groups in reverse order: each module of a group is asked to stop, then polled
    // (50 ms) up to 100 passes with one main-loop turn after every poll; stopped modules are
    // deleted, a group that does not stop is left. Main thread.
    void stopModules();

    // The user-interface language index 0..7 from the registry value "LANGUAGE" (a Windows
    // locale id in decimal); 0 (English) when absent or not listed. Main thread.
    static int readLanguage();
    // Language index for a locale id written in decimal ("1036" gives 1); 0 for anything else.
    static int languageFromLocaleText(const FString& text);

    // Writes a non-negative value in decimal with "," before every group of three digits
    // ("1,234,567"); a negative value gives an empty string. Any thread.
    static FString formatThousands(std::int32_t value);

    // The interface object in a slot, or null. Any thread.
    FEngineInterface* service(Slot slot) const { return m_services[slot].load(std::memory_order_acquire); }
    template <class T>
    T* service(Slot slot) const {
        return static_cast<T*>(service(slot));
    }

    FMutexWindows& lock() { return m_lock; }
    // A real handle of the thread that built the engine (the main thread). Any thread.
    HANDLE mainThread() const { return m_mainThread; }
    FErrorReporter& errorReporter() const;
    // The operating system, checked at construction (an unsupported one raises). Any thread.
    const FSystemFeaturesWindows& systemFeatures() const { return m_systemFeatures; }
    RunState runState() const { return static_cast<RunState>(m_runState.load()); }

    // Filled by the screen module from its target file. Main thread.
    FString m_targetName;
    // Statistics overlay switch, read by the graphics frame.
    std::atomic<std::uint32_t> m_statisticsSwitch{0};
    // Working set and its peak in kilobytes, video memory in use and its peak.
    std::atomic<std::uint32_t> m_memoryCounters[4]{};
    // Passed unchanged to screen-file loads.
    std::int32_t m_screenFileVariant = -1;
    // The clock's last reading, kept when its service is withdrawn; clockNow answers it while no
    // clock is published.
    std::atomic<std::uint32_t> m_lastClockMs{0};

private:
    friend class FEngineInterface;
    template <class T>
    friend class FServiceUse;

    static std::atomic<FEngine*> s_instance;

    std::vector<FModule*> m_modules;
    std::atomic<FEngineInterface*> m_services[k_slotCount];
    std::atomic<int> m_serviceUsers[k_slotCount]{};  // FServiceUse holders per slot
    FMutexWindows m_lock;
    HANDLE m_mainThread = nullptr;
    FSystemFeaturesWindows m_systemFeatures;
    std::atomic<std::uint32_t> m_runState{k_runBuilt};
};

// The engine of the run or null: the same as FEngine::instance(). Any thread.
inline FEngine* getEngine() { return FEngine::instance(); }

// The service in a slot of the run's engine, or null when there is no engine or no provider.
// Any thread.
template <class T>
T* getService(FEngine::Slot slot) {
    FEngine* engine = FEngine::instance();
    return engine ? engine->service<T>(slot) : nullptr;
}

// Base of every interface object a module publishes into its slot of the run's engine. By
// default construction publishes it; a module whose service uses parts built after the service
// publishes it itself once it is whole (k_publishLater, then publish() at the end of its
// constructor), and withdraws it first thing in its destructor, so that no caller reaches a
// half-built or half-destroyed module. Destruction withdraws it when that was not done. Built
// and destroyed with its module (main thread).
class FEngineInterface {
public:
    enum Publishing { k_publishNow, k_publishLater };

    explicit FEngineInterface(FEngine::Slot slot, Publishing publishing = k_publishNow);
    virtual ~FEngineInterface();
    FEngineInterface(const FEngineInterface&) = delete;
    FEngineInterface& operator=(const FEngineInterface&) = delete;

    // Writes the object into its slot. Main thread.
    void publish();
    // Clears the slot (when it still holds this object) and waits until the callers that hold
    // the slot through FServiceUse have left it; callers coming later find no service. Main
    // thread; callable more than once.
    void withdraw();

private:
    FEngine::Slot m_slotIndex;
    FEngine* m_engine;  // the engine of the run at construction, or null
};

// One use of a service: while it lives the service is not withdrawn under it (withdraw waits),
// so a caller on any thread that races a module's destruction gets the live service or none,
// never a destroyed one. Keep a use short; never hold one while waiting for the main thread.
template <class T>
class FServiceUse {
public:
    explicit FServiceUse(FEngine::Slot slot) : m_engine(FEngine::instance()), m_slot(slot) {
        if (!m_engine) return;
        m_engine->m_serviceUsers[slot].fetch_add(1);
        m_service = static_cast<T*>(m_engine->m_services[slot].load());
    }
    ~FServiceUse() {
        if (m_engine) m_engine->m_serviceUsers[m_slot].fetch_sub(1);
    }
    FServiceUse(const FServiceUse&) = delete;
    FServiceUse& operator=(const FServiceUse&) = delete;

    explicit operator bool() const { return m_service != nullptr; }
    T* operator->() const { return m_service; }
    T* get() const { return m_service; }
    FEngine* engine() const { return m_engine; }

private:
    FEngine* m_engine;
    FEngine::Slot m_slot;
    T* m_service = nullptr;
};

// The run's user-interface language index (0 English ... 7 Czech), set once by the program body
// before any module exists. Any thread may read it.
int languageIndex();
void setLanguageIndex(int index);
