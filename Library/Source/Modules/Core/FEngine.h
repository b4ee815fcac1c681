// The engine object of a run: the module list, the service slots through which modules find
// each other (FEngineServices, below the modules so that every layer reaches them), and a few process-wide facilities (the engine lock, the main thread's handle, the
// error reporter, memory counters). It starts the modules by start group, ascending, and stops
// them group by group in reverse.
#pragma once

#include "Utilities/FEngineServices.h"
#include "Utilities/FString.h"
#include "Utilities/FSyncWindows.h"
#include "Utilities/FSystemFeaturesWindows.h"

#include <atomic>
#include <cstdint>
#include <vector>

class FErrorReporter;
class FModule;

class FEngine : public FEngineServices {
public:
    enum RunState : std::uint32_t { k_runBuilt = 0, k_runStarting = 1, k_runRunning = 2 };

    // Main thread. Publishes the engine as the process-wide engine; only one exists at a time.
    FEngine();
    // Main thread. Modules are not deleted here: stopModules deleted those that stopped.
    ~FEngine();
    FEngine(const FEngine&) = delete;
    FEngine& operator=(const FEngine&) = delete;

    // The process-wide engine, or null. Any thread.
    static FEngine* instance() { return static_cast<FEngine*>(FEngineServices::instance()); }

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
    std::vector<FModule*> m_modules;
    FMutexWindows m_lock;
    HANDLE m_mainThread = nullptr;
    FSystemFeaturesWindows m_systemFeatures;
    std::atomic<std::uint32_t> m_runState{k_runBuilt};
};

// The engine of the run or null: the same as FEngine::instance(). Any thread.
inline FEngine* getEngine() { return FEngine::instance(); }

// The run's user-interface language index (0 English ... 7 Czech), set once by the program body
// before any module exists. Any thread may read it.
int languageIndex();
void setLanguageIndex(int index);
