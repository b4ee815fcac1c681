// The engine object of a run: the module list, the service slots through which modules find
// each other, and a few process-wide facilities (the engine lock, the main thread's handle, the
// error reporter, memory counters). It starts the modules by start group, ascending, and stops
// them group by group in reverse.
#pragma once

#include "Utilities/FServiceSlots.h"
#include "Utilities/FString.h"
#include "Utilities/FSyncWindows.h"
#include "Utilities/FSystemFeaturesWindows.h"

#include <atomic>
#include <cstdint>
#include <vector>

class FEngineInterface;
class FErrorReporter;
class FModule;

class FEngine : public FServiceSlots {
public:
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

private:
    friend class FEngineInterface;

    static std::atomic<FEngine*> s_instance;

    std::vector<FModule*> m_modules;
    std::atomic<FEngineInterface*> m_services[k_slotCount];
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

// Base of every interface object a module publishes: construction writes the object's address
// into its slot of the run's engine, destruction clears the slot. Built and destroyed with its
// module (main thread).
class FEngineInterface : public FServiceObject {
public:
    explicit FEngineInterface(FEngine::Slot slot);
    virtual ~FEngineInterface();
    FEngineInterface(const FEngineInterface&) = delete;
    FEngineInterface& operator=(const FEngineInterface&) = delete;

private:
    std::atomic<FEngineInterface*>* m_slot;
};

// The run's user-interface language index (0 English ... 7 Czech), set once by the program body
// before any module exists. Any thread may read it.
int languageIndex();
void setLanguageIndex(int index);
