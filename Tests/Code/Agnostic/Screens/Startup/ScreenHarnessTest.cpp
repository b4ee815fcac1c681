// The headless screen harness itself: screens built from the pack, switched at the clock times
// their effects end, input delivered once a screen has settled, and frames read from the device.
#include "Graph/FEffect2DTimed.h"
#include "Graph/FScreen.h"
#include "Modules/Core/FApplicationService.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <map>

using screenharness::ScreenHarness;
using screenharness::Shown;

namespace {

// A screen over a pack folder that moves on to `next` after `delayMs`, posted as the game's
// screens do, and counts the pointer releases it gets.
class WaitingScreen final : public FScreen {
public:
    WaitingScreen(std::int32_t folder, std::int32_t objects, std::int32_t delayMs, std::int32_t next)
        : m_folder(folder), m_delayMs(delayMs), m_next(next), m_delay(makeSharedPtr<FDelayEffect2D>()) {
        getService<FScreenService>(FEngine::k_slotScreens)->loadScreenFolder(this, folder, objects, -1, false);
        addChildOnOwnerThread(m_delay);
        FDelegate<void()>* posted = makePostedDelegate(static_cast<FCallDispatcher*>(FApplicationModule::instance()),
                                                       this, &WaitingScreen::moveOn);
        m_delay->addEndListener(makeSharedDelegate(posted));
        freeDelegate(posted);
    }
    ~WaitingScreen() override { getService<FScreenService>(FEngine::k_slotScreens)->unloadScreenFolder(m_folder); }

    void onActivate() override { m_delay->setDelayOnOwnerThread(m_delayMs, true); }
    void onPointerUp(std::int32_t, std::int32_t code, const FPoint&) override { m_releases.push_back(code); }
    void reloadScreenFiles(std::int32_t) override {}

    std::vector<std::int32_t> m_releases;

private:
    void moveOn() { getService<FApplicationService>(FEngine::k_slotApplication)->setScreen(m_next); }

    std::int32_t m_folder, m_delayMs, m_next;
    FSharedPtr<FDelayEffect2D> m_delay;
};

// Ids 10 and 11 wait on folders 2 and 3 and hand over to each other.
class TwoScreens final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        WaitingScreen* screen = nullptr;
        if (id == 10) screen = new WaitingScreen(2, 3, 1000, 11);
        if (id == 11) screen = new WaitingScreen(3, 3, 500, 10);
        if (!screen) return {};
        built[id] = screen;
        return FSharedPtr<FScreenBase>::wrap(screen);
    }
    std::map<std::int32_t, WaitingScreen*> built;
};

TEST(ScreenHarness, SwitchesAtTheClockTimesTheScreensEffectsEnd) {
    TwoScreens factory;
    ScreenHarness harness(factory);
    const std::uint32_t start = harness.now();
    harness.request(10);
    harness.run(1000, 10);
    harness.run(500, 10);
    harness.run(1000, 10);

    EXPECT_EQ(harness.shown(),
              (std::vector<Shown>{{10, start}, {11, start + 1000}, {10, start + 1500}, {11, start + 2500}}));
    EXPECT_EQ(harness.currentId(), 11);
    EXPECT_EQ(harness.requests(10), 2);
}

TEST(ScreenHarness, InputReachesTheScreenAfterItSettledAndTheFrameShowsThePacksArt) {
    TwoScreens factory;
    ScreenHarness harness(factory);
    harness.request(10);
    harness.pointerUp(0, 8, {400, 300});  // not settled yet: dropped
    harness.step();
    harness.step();
    harness.pointerUp(0, 19, {400, 300});
    EXPECT_EQ(factory.built.at(10)->m_releases, (std::vector<std::int32_t>{19}));

    // The notice folder's full-screen backdrop: no pixel of the frame is left at the clear colour.
    const d3d9testing::Picture picture = harness.picture();
    ASSERT_EQ(picture.width, 800);
    std::map<std::uint32_t, int> colours;
    for (std::uint32_t p : picture.pixels) ++colours[p & 0xFFFFFFu];
    EXPECT_GT(colours.size(), 50u);
}

}  // namespace
