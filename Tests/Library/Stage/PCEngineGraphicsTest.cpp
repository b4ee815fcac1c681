/*
 * Runs the real stage engine inside the graphics module and checks that it takes its window,
 * device and call queue from there, keeps time with painted frames and goes away with the module.
 * The fixture hands the engine over before starting the module, so that the start can set it up.
 */
#include "Support/Engine/GraphModuleTesting.h"
#include "Stage/PCEngine.h"

#include <gtest/gtest.h>

namespace {

// The graphics module with the real 3D engine in place of the recording one.
class PCEngineInTheGraphicsModule : public graphtest::GraphModuleTest {
protected:
    FGraphDX9Module& startWithEngine() {
        m_module = std::make_unique<FGraphDX9Module>();
        m_module->setStageEngine(std::make_unique<PCEngine>());
        graphtest::graphics()->setWindowMode(1);
        m_module->start();
        graphtest::graphics()->afterDrain();
        return *m_module;
    }
};

// Made with the device, ticked by every drawn frame, gone with the module.
TEST_F(PCEngineInTheGraphicsModule, LivesWithTheDeviceAndTicksPerFrame) {
    FGraphDX9Module& module = startWithEngine();
    ASSERT_NE(PCEngine::instance(), nullptr);
    EXPECT_EQ(PCEngine::instance()->m_window, module.window());
    ASSERT_NE(PCContextManager::instance(), nullptr);
    EXPECT_EQ(PCContextManager::instance()->m_device, module.device());
    EXPECT_EQ(PCGraphicDevice::instance()->m_callQueue, &m_scene);
    EXPECT_TRUE(PCGraphicDevice::instance()->hasTargetList());
    ASSERT_NE(AGResourceManager::instance(), nullptr);

    PCTimerManager& timer = *PCTimerManager::instance();
    // A planted time makes the tick visible: painting moves 12345 to m_previous, and m_delta
    // becomes the new m_now less 12345.
    timer.m_now = 12345;
    paint();
    EXPECT_EQ(timer.m_previous, 12345u);
    EXPECT_EQ(timer.m_delta, timer.m_now - 12345u);

    m_module.reset();
    EXPECT_EQ(PCEngine::instance(), nullptr);
    EXPECT_EQ(PCTimerManager::instance(), nullptr);
    EXPECT_EQ(AGResourceManager::instance(), nullptr);
}

}  // namespace
