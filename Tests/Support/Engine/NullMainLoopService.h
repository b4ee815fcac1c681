// A main-loop service for tests: the quit flag, a turn that only answers it, no switches.
// Each test says what becomes of a posted job by overriding post.
#pragma once

#include "Modules/Core/FProcessModule.h"

#include <atomic>

namespace testsupport {

class NullMainLoopService : public FMainLoopService {
public:
    void quit() override { m_quit = true; }
    void requestQuit() override { m_quit = true; }
    bool step(int) override { return !m_quit; }
    void runPendingJobs() override {}
    const FSwitchMap& switches() const override { return m_switches; }

    bool quitAsked() const { return m_quit.load(); }

private:
    std::atomic<bool> m_quit{false};
    FSwitchMap m_switches;
};

}  // namespace testsupport
