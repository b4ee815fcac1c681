#include "Stage/PCEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(PCEngine, CreatesAndDestroysItsSingletons) {
    {
        PCEngine engine;
        EXPECT_EQ(PCEngine::instance(), &engine);
        engine.init();  // no window: no target list
        ASSERT_TRUE(RenderSorter::instance() && PCTimerManager::instance() && PCGraphicDevice::instance() &&
                    AGResourceManager::instance() && PCFileManager::instance() && PCContextManager::instance());
        EXPECT_FALSE(PCGraphicDevice::instance()->hasTargetList());
        EXPECT_EQ(PCContextManager::instance()->m_device, nullptr);
    }
    // Deleting the engine shuts everything down, without a frame ever drawn.
    EXPECT_FALSE(RenderSorter::instance() || PCTimerManager::instance() || PCGraphicDevice::instance() ||
                 AGResourceManager::instance() || PCFileManager::instance() || PCContextManager::instance());
    EXPECT_EQ(PCEngine::instance(), nullptr);

    // As the graphics module creates it: with a window, the device and the call queue.
    PCEngine engine;
    auto* device = reinterpret_cast<IDirect3DDevice9*>(0x10);
    engine.create(reinterpret_cast<HWND>(0x20), device, nullptr);
    EXPECT_TRUE(PCGraphicDevice::instance()->hasTargetList());
    EXPECT_EQ(PCContextManager::instance()->m_device, device);
    EXPECT_TRUE(dynamic_cast<PCResourceManager*>(AGResourceManager::instance()));
}

TEST(PCEngine, TimerDeltaSurvivesTheCounterWrap) {
    PCTimerManager timer;
    timer.start(1000);
    timer.tickAt(1016);
    EXPECT_EQ(timer.m_delta, 16u);
    timer.tickAt(4294967280u);
    timer.tickAt(16);
    EXPECT_EQ(timer.m_delta, 32u);
}

}  // namespace
