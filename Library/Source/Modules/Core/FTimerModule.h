// The clock: milliseconds since the clock module was constructed. It counts while the clock's
// thread runs (from its start until the module stops) and is computed when read, so it is exact
// to the millisecond without anything waking every millisecond.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Modules/Core/FThreadWindows.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>

// The clock service. Any thread.
class FClockService : public FEngineInterface {
public:
    explicit FClockService(Publishing publishing = k_publishNow) : FEngineInterface(FEngine::k_slotClock, publishing) {}

    // Elapsed milliseconds (wraps after about 49.7 days).
    virtual std::uint32_t now() = 0;
    // A word that differs from run to run (a seed for the random numbers).
    virtual std::uint32_t runWord() = 0;
    // Moves the clock's origin on by `deltaMs`: from its next update the clock reads that much
    // less. Returns deltaMs.
    virtual std::uint32_t shift(std::uint32_t deltaMs) = 0;
};

// The clock service's time; without a clock, the last time the engine's clock showed when it
// was withdrawn (0 when there never was one). Any thread, also while the clock module is built
// or destroyed.
std::uint32_t clockNow();

class FTimerModule : public FModule {
public:
    // Main thread. Publishes the clock service and stamps waits and log lines with its time.
    FTimerModule();
    // Main thread. Withdraws the clock service first, keeping its last reading in the engine.
    ~FTimerModule() override;

    int startGroup() const override { return 1; }
    // Main thread: starts the clock thread.
    void startComplete() override;
    // Main thread: stops the clock thread and waits until it has left its loop.
    void onStop() override;

private:
    class Clock : public FRunnable {
    public:
        explicit Clock(FTimerModule& module) : m_module(module) {}
        ~Clock() override { join(); }

    protected:
        void work() override;

    private:
        FTimerModule& m_module;
    };

    class Service : public FClockService {
    public:
        explicit Service(FTimerModule& module) : FClockService(k_publishLater), m_module(module) {}
        std::uint32_t now() override { return m_module.read(); }
        std::uint32_t runWord() override { return m_module.m_runWord; }
        std::uint32_t shift(std::uint32_t deltaMs) override;

    private:
        FTimerModule& m_module;
    };

    // Asks the clock thread to leave its loop and waits until it has; once.
    void stopClock();
    // The time: 0 before the clock thread runs, counting while it runs, held once it stopped.
    std::uint32_t read() const;

    std::atomic<long> m_start;  // process milliseconds at construction, plus shifts
    std::atomic<bool> m_counting{false};  // the clock thread runs
    std::atomic<std::uint32_t> m_held{0};  // the reading while not counting
    const std::uint32_t m_runWord;
    FSignalWindows m_stopRequested;
    FSignalWindows m_stopped;
    bool m_clockStopped = false;
    Clock m_clock{*this};
    Service m_service{*this};  // published once the module is built
};
