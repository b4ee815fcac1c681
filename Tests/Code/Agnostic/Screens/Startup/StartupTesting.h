// The start-up screens' test fixture: the harness over the pack with a table of the start-up
// screens by id, and the screen-folder service the layouts read the pack through.
#pragma once

#include "Agnostic/Screens/Startup/IntroMovieScreen.h"
#include "Agnostic/Screens/Startup/OpeningMovieScreen.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace startuptest {

// The start-up screens by id; ids without a row build nothing.
class StartupTable final : public FScreenFactory {
public:
    StartupTable();
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override;
    // The screen last built for the id (it may be gone since).
    FScreenBase* lastBuilt(std::int32_t id) const;
    // The id builds nothing from now on.
    void remove(std::int32_t id) { m_rows.erase(id); }

private:
    std::map<std::int32_t, std::function<FScreenBase*()>> m_rows;
    std::map<std::int32_t, FScreenBase*> m_built;
};

class StartupTest : public testing::Test {
protected:
    StartupTest();
    ~StartupTest() override;

    screenharness::ScreenHarness& harness() { return *m_harness; }
    StartupTable& table() { return m_table; }
    // A fresh harness (screens, clock and records start over).
    void rebuild(screenharness::Options options = {});
    // The playback of the current movie screen.
    const startup::MoviePlayback& moviePlayback(std::int32_t id) const;

private:
    StartupTable m_table;
    std::unique_ptr<screenharness::ScreenHarness> m_harness;
};

}  // namespace startuptest
