#include "Stage/AGMaterial.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGTexture.h"
#include "Stage/AGCamera.h"
#include "Stage/AGLight.h"
#include "Stage/PCEngine.h"
#include "Stage/PCModel.h"
#include "Support/Engine/ModuleTesting.h"
#include "Support/Engine/SceneTestLoop.h"
#include "Utilities/FDebug.h"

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

// The stage reaches the application's call queue only while its service is published: once the
// service is withdrawn (its module going), calls run at once instead of queueing on a dead queue.
TEST(PCEngine, TheCallQueueIsUsedOnlyWhileItsServiceIsPublished) {
    FEngine services;
    FThreadCallQueue queue;
    auto service = std::make_unique<TestCallQueueService>(queue);
    PCEngine engine;
    engine.create(nullptr, nullptr, service.get());
    EXPECT_EQ(stageCallQueue(), &queue);
    service->withdraw();
    EXPECT_EQ(stageCallQueue(), nullptr);
    service.reset();
    EXPECT_EQ(stageCallQueue(), nullptr);
}

// Materials and textures are made here; the kinds that come with models raise a clear error
// instead of reading anything.
TEST(PCEngine, FactoriesMakeTheKindsThatAreBuilt) {
    PCEngine engine;
    engine.init();
    AGResourceManager& manager = *AGResourceManager::instance();
    EXPECT_TRUE(dynamic_cast<AGMaterial*>(manager.createMaterial().get()));
    EXPECT_TRUE(dynamic_cast<AGTexture*>(manager.createTexture().get()));
    EXPECT_TRUE(dynamic_cast<PCCamera*>(manager.createCamera().get()));
    EXPECT_TRUE(dynamic_cast<PCLight*>(manager.createLight().get()));
    EXPECT_TRUE(dynamic_cast<PCModel*>(manager.createModel().get()));
    EXPECT_TRUE(dynamic_cast<PCMesh*>(manager.createMesh().get()));
    // No file "x": every kind raises, and kind 5 has no factory.
    for (const ResourceKind kind : {ResourceKind::modelAnimation, ResourceKind::skinAnimation, ResourceKind::camera,
                                    ResourceKind::light, ResourceKind::model, ResourceKind::skin, ResourceKind(5)})
        EXPECT_THROW(manager.load("x", nullptr, kind), FDebug::wruntime_error) << static_cast<int>(kind);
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
