// FModule: the base of every module. The engine calls start, startComplete, requestStop and
// isStopped on the main thread; modules publish their services (FEngineInterface members) when
// they are constructed and clear them when destroyed.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FMemory.h"
#include "Win32/Windows.h"

#include <atomic>
#include <cstdint>

class FModule : public FBase, public FHeapObject {
public:
    // Flag bits. Bit 0 is set at construction; threaded modules add bits 3 and 4.
    enum Flag : std::uint32_t {
        k_flagConstructed = 1u << 0,
        k_flagStopping = 1u << 1,
        k_flagStopped = 1u << 2,
        k_flagThreadStartedBefore = 1u << 3,
        k_flagTickRequested = 1u << 4,
    };

    FModule();
    virtual ~FModule();
    FModule(const FModule&) = delete;
    FModule& operator=(const FModule&) = delete;

    // Main thread: calls onStart.
    virtual void start();
    // Main thread: calls onRunning, then run.
    virtual void startComplete();
    // Main thread: calls onStop.
    virtual void requestStop();
    // Main thread: whether the module has stopped, waiting at most `milliseconds`. True here.
    virtual bool isStopped(DWORD milliseconds);
    // The start group; 19 unless a module says otherwise. Any thread.
    virtual int startGroup() const;
    // What the module does once started; nothing here.
    virtual void run();
    // Start hook; nothing here.
    virtual void onStart();
    // Clears the stopping flag.
    virtual void onRunning();
    // Sets the stopping and stopped flags.
    virtual void onStop();

    // Any thread.
    bool hasFlag(std::uint32_t flag) const { return (m_flags.load() & flag) != 0; }

protected:
    void setFlag(std::uint32_t flag) { m_flags.fetch_or(flag); }
    void clearFlag(std::uint32_t flag) { m_flags.fetch_and(~flag); }

private:
    std::atomic<std::uint32_t> m_flags{k_flagConstructed};
};
