// FThreadedModule: a module with a thread of its own and a queue of FBoundCall jobs. Other
// threads talk to it only by posting jobs; its thread runs them between its periodic ticks. An
// inline module has no thread: whoever owns it drives its turns (the main loop drives the
// process module).
#pragma once

#include "Modules/Core/FBoundCall.h"
#include "Modules/Core/FModule.h"
#include "Modules/Core/FThreadWindows.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>
#include <deque>

class FThreadedModule : public FModule {
public:
    static constexpr std::uint32_t k_noPeriod = 0xFFFFFFFFu;
    // Most jobs a turn runs after the one it woke for.
    static constexpr std::size_t k_jobsPerTurn = 5;

    // Main thread. `periodMs` is the tick period (k_noPeriod: tick only when asked and woken).
    explicit FThreadedModule(std::uint32_t periodMs, bool isInline = false);
    // Main thread. Jobs still queued are not run (they are finished: signalled or deleted).
    ~FThreadedModule() override;

    // Main thread: takes a thread, runs onStart on it and waits until it has (inline: onStart
    // on the calling thread).
    void start() override;
    // Main thread: lets the module's loop run (inline: runs onRunning on the calling thread).
    void startComplete() override;
    // Any thread: sets the stopping flag and queues the stop message.
    void requestStop() override;
    // Main thread: true once the loop has ended (at once for an inline module).
    bool isStopped(DWORD milliseconds) override;
    // Module thread: runs turns until the stop message is taken.
    void run() override;

    // Module thread: called with the whole periods elapsed (in ms) when a tick is due.
    virtual void tick(std::uint32_t elapsedMs);
    // Module thread: called after every message with the turn's remaining job budget, never
    // under the queue's lock (it may wait for a thread that posts to this module).
    virtual void afterMessages(std::uint32_t remaining);

    // Any thread: appends a job (the module takes it). Returns 0.
    int postMessage(FBoundCall* job);
    // Any thread: replaces a queued job that calls the same member on the same target with the
    // same key (the old one is finished), or appends. The job's key is set to 0.
    void postOrReplaceMessage(FBoundCall* job);
    // Any thread: drops every queued job aimed at `target`, finishing each.
    void removeMessagesFor(const FBase* target);
    // Any thread: posts `job` with a completion signal, waits until it has run, deletes it.
    void postAndWait(FBoundCall* job);
    // Any thread: asks for a tick and makes sure the loop wakes; ends a hold (holdTicksUntil).
    void wake();

    // One turn: wait for the period or a message, tick when due, run messages. True when a
    // message was announced. The module's thread, or for an inline module the driving thread.
    bool turn();
    // Runs at most min(queued, 5) + 1 messages; `alreadySignalled` when the caller already took
    // one announcement. Same threads as turn.
    void runMessages(bool alreadySignalled);

    bool isInline() const { return m_runnable.isInline(); }
    std::uint32_t period() const { return m_period; }

protected:
    // Module thread, from tick, after any wake it makes: no tick is due before the clock reads
    // `clockMs`, so the loop sleeps through the periods in between (a job still runs at once).
    // The tick that follows is told all the whole periods elapsed. A wake ends the hold.
    void holdTicksUntil(std::uint32_t clockMs);

private:
    class Runnable : public FRunnable {
    public:
        Runnable(FThreadedModule& module, bool isInline) : FRunnable(isInline), m_module(module) {}
        ~Runnable() override { join(); }

    protected:
        void work() override;

    private:
        FThreadedModule& m_module;
    };

    // Resets the runnable when it ran before (it takes a fresh thread), or notes the first run.
    void prepareRunnable();
    void append(FBoundCall* message);

    Runnable m_runnable;
    FMutexWindows m_queueLock;
    std::deque<FBoundCall*> m_queue;  // jobs, the null (wake) message and the stop message
    FSignalWindows m_queueSignal;  // released once per announced message
    const std::uint32_t m_period;
    std::uint32_t m_periodStart = 0;  // clock ms; 0 = not started
    std::uint32_t m_periodCount = 0;
    std::atomic<bool> m_holding{false};
    std::uint32_t m_holdUntil = 0;  // clock ms; read while m_holding (module thread)
    FSignalPair m_startSignals;  // started, go
    bool m_stopped = false;
};
