// The module of the main thread: an inline threaded module whose turns the main loop drives,
// ticking once per frame period (13 ms) and woken at once by posted jobs. Each turn pumps window messages, lets the graphics module tick and runs jobs
// posted to the main thread. It also parses the command line into
// switches and carries the quit flag that ends the main loop.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FThreadedModule.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <atomic>
#include <map>

// Command-line switches: name to value. Positional values are named "0", "1", ...
using FSwitchMap = std::map<FString, FString>;

// The main-loop service. `post` may be called from any thread, `quit` and `requestQuit` from
// any thread; the rest on the main thread.
class FMainLoopService : public FEngineInterface {
public:
    explicit FMainLoopService(Publishing publishing = k_publishNow)
        : FEngineInterface(FEngine::k_slotMainLoop, publishing) {}

    // Queues a job to run on the main thread in a later turn (the module takes it).
    virtual int post(FBoundCall* job) = 0;
    // Sets the quit flag and closes the graphics window when there is one.
    virtual void quit() = 0;
    // Sets the quit flag only.
    virtual void requestQuit() = 0;
    // One main-loop turn; true while the quit flag is clear. The argument is not used.
    virtual bool step(int unused) = 0;
    // Runs the queued jobs now (a turn's message part, without waiting).
    virtual void runPendingJobs() = 0;
    virtual const FSwitchMap& switches() const = 0;
};

class FProcessModule : public FThreadedModule {
public:
    // Main thread. Parses the command line (a malformed switch is logged and skipped, not
    // raised: nothing in the program reads the switches, and a raise would refuse to start the
    // game over one with a box holding only a source tag), names the application and publishes
    // the main-loop service. Console control requests (interrupt, termination) set the quit flag.
    explicit FProcessModule(FSharedPtr<FString> commandLine);
    ~FProcessModule() override;

    int startGroup() const override { return 13; }
    // Main thread: pumps messages, lets the graphics module tick, asks for the next tick.
    void tick(std::uint32_t elapsedMs) override;

    const FSharedPtr<FString>& commandLine() const { return m_commandLine; }
    const FSwitchMap& switches() const { return m_switches; }
    bool isQuitting() const { return m_quit.load(); }

    // The switches of a command-line text. Malformed switches are logged and left out. Any thread.
    static FSwitchMap parseCommandLine(const FString& text);

private:
    class Service : public FMainLoopService {
    public:
        explicit Service(FProcessModule& module) : FMainLoopService(k_publishLater), m_module(module) {}
        int post(FBoundCall* job) override { return m_module.postMessage(job); }
        void quit() override;
        void requestQuit() override { m_module.m_quit = true; }
        bool step(int unused) override;
        void runPendingJobs() override { m_module.runMessages(false); }
        const FSwitchMap& switches() const override { return m_module.m_switches; }

    private:
        FProcessModule& m_module;
    };

    // The console control handler (a thread of the platform): sets the quit flag and holds the
    // request until a main-loop step has seen the flag, or a process module goes away.
    static BOOL WINAPI onConsoleControl(DWORD controlType);
    // (console lock) Lets a waiting console request go, the one waiting on `module` or any when null.
    static void letConsoleRequestGo(const FProcessModule* module);
    // (console lock) The module that receives console requests, the module a request waits on,
    // and the process modules being destroyed (their handler removal waits for a running one).
    static FProcessModule* s_consoleTarget;
    static FProcessModule* s_consoleWaitedOn;
    static int s_modulesGoing;

    std::atomic<bool> m_quit{false};
    FSignalWindows m_quitTaken;  // released by a step that saw the quit flag
    FSharedPtr<FString> m_commandLine;
    FSwitchMap m_switches;
    Service m_service{*this};
};
