/*
 * Checks that stage calls made through the owner-thread wrappers wait in a call queue and take
 * effect when it is drained, unless the caller is already the draining thread. The fixture hands
 * the engine a service built on its own queue, so a test can make calls, look at the untouched
 * state, drain, and look again. A record points to its target but copies its arguments, so the
 * target must outlive the drain while the argument variables may change.
 */
#include "Support/Engine/SceneTestLoop.h"
#include "Modules/Core/FEngine.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGController.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGScene.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "StageTesting.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

namespace {

// The 3D engine with the call-queue service of a scene test; the test thread plays the
// application thread, drain() the main thread's drain.
class AGOwnerThread : public testing::Test {
protected:
    // The two null arguments leave the engine without a window and a device; the queue service is
    // what the wrappers need here.
    AGOwnerThread() { m_stage.create(nullptr, nullptr, &m_service); }
    ~AGOwnerThread() override { m_stage.shutdown(); }

    FEngine m_engine;
    // Declared before the service that refers to it and the engine that is given that service, so
    // it is destroyed after both.
    FThreadCallQueue m_queue;
    TestCallQueueService m_service{m_queue};
    PCEngine m_stage;
};

struct Counted {
    explicit Counted(int& deaths) : m_deaths(deaths) {}
    virtual ~Counted() { ++m_deaths; }
    int& m_deaths;
};

// Outside a drain, even on the thread that will drain, every wrapper is queued; on the draining
// thread it runs at once. Queued calls run in order at the drain.
TEST_F(AGOwnerThread, CallsWaitForTheDrainUnlessMadeOnTheDrainingThread) {
    AGController controller;
    // Ten frames are numbered 0 to 9, which is why seeking to the end gives 9 below. The values
    // set next differ from what a rewind leaves, so each change can be seen.
    controller.setLength(10);
    controller.m_time = 100.0f;
    controller.m_currentFrame = 3.0f;
    controller.m_state = AGController::k_ended;

    controller.setModeOnOwnerThread(AGController::k_playOnce);
    controller.rewindOnOwnerThread();
    EXPECT_EQ(controller.m_mode, AGController::k_loop);
    EXPECT_EQ(controller.m_state, AGController::k_ended);
    m_queue.drain();
    EXPECT_EQ(controller.m_mode, AGController::k_playOnce);
    EXPECT_EQ(controller.m_state, AGController::k_running);
    EXPECT_EQ(controller.m_time, 0.0f);

    {
        // Makes the test thread the draining thread for this block, so the seek takes effect
        // without a drain.
        FThreadCallQueue::OwnerScope drawing(m_queue);
        controller.seekToEndOnOwnerThread();
        EXPECT_EQ(controller.m_currentFrame, 9.0f);
        EXPECT_EQ(controller.m_state, AGController::k_running);
        // The record writers queue without the thread test.
        AGController::queueSetMode(m_queue, &controller, AGController::k_pingPong);
        AGController::queueSetSpeed(m_queue, &controller, 2.5f);
        EXPECT_EQ(controller.m_mode, AGController::k_playOnce);
    }
    EXPECT_TRUE(m_queue.hasPendingCalls());
    m_queue.drain();
    EXPECT_EQ(controller.m_mode, AGController::k_pingPong);
    EXPECT_EQ(controller.m_speed, 2.5f);
}

TEST_F(AGOwnerThread, ReleasesAndDeletionsRunOnTheDrawingThread) {
    stagetest::MemoryFiles memory;
    memory.files["t.pic"] = writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {{1, 2, 3}});
    AGResourceManager& manager = *AGResourceManager::instance();
    AGResource* texture = manager.load("t.pic", nullptr, ResourceKind::texture);
    // The second load of the path returns the same texture with a use count of 2, so two releases
    // are needed to drop it from the table.
    manager.load("t.pic", nullptr, ResourceKind::texture);
    manager.releaseOnOwnerThread(texture);
    AGResourceManager::queueRelease(m_queue, &manager, texture);
    EXPECT_EQ(texture->m_useCount, 2);
    m_queue.drain();
    EXPECT_EQ(manager.findByPath(hashAGName("t.pic")), nullptr);

    int deaths = 0;
    deleteObjectOnOwnerThread(new Counted(deaths));
    deleteObjectOnOwnerThread<Counted>(nullptr);  // a record that does nothing
    EXPECT_EQ(deaths, 0);
    m_queue.drain();
    EXPECT_EQ(deaths, 1);
    {
        FThreadCallQueue::OwnerScope drawing(m_queue);
        deleteObjectOnOwnerThread(new Counted(deaths));
        // Null is accepted on the direct path too and leaves no record; the real object alone
        // takes the count from 1 to 2.
        deleteObjectOnOwnerThread<Counted>(nullptr);
    }
    EXPECT_EQ(deaths, 2);
    EXPECT_FALSE(m_queue.hasPendingCalls());
}

TEST_F(AGOwnerThread, RecordsOfThreeFloatsAndNoArguments) {
    // The move adds instead of assigning, so both queued steps show in the sum: x is 1 + 100 = 101
    // and z is 3 + 3 = 6.
    struct Target {
        void bump() { ++bumps; }
        void move(const AGVec3Argument& v) { moved = {moved.x + v.x, moved.y + v.y, moved.z + v.z}; }
        int bumps = 0;
        AGVec3Argument moved;
    } target;
    appendCall0(m_queue, &target, &Target::bump);
    AGVec3Argument step{1.0f, 2.0f, 3.0f};
    appendCallVec3(m_queue, &target, &Target::move, step);
    step.x = 100.0f;  // the record holds its own copy
    appendCallVec3(m_queue, &target, &Target::move, step);
    EXPECT_EQ(target.bumps, 0);
    m_queue.drain();
    EXPECT_EQ(target.bumps, 1);
    EXPECT_EQ(target.moved.x, 101.0f);
    EXPECT_EQ(target.moved.z, 6.0f);
}

}  // namespace

namespace {

// The background's and the scene's wrappers queue copies of their names and texts.
TEST_F(AGOwnerThread, StageEditsQueueCopiesUntilTheDrain) {
    stagetest::MemoryFiles memory;
    for (const auto& set : {stageSampleFiles(), modelSampleFiles(), sceneSampleFiles()})
        for (const auto& [path, bytes] : set) memory.files[path] = bytes;
    const std::string dir = "database/stage/sample/";
    AGBackground background;
    background.loadScene(dir + "stage.scn");
    AGModel* figure = background.findModel(hashAGName(dir + "figure.mdl"));
    ASSERT_NE(figure, nullptr);
    AGScene scene;
    PCCamera camera;

    // Queued first, because attaching is what gives the scene its models and light; the light
    // placement below runs after it at the drain.
    scene.attachBackgroundOnOwnerThread(&background);
    scene.setCameraOnOwnerThread(&camera);
    background.showAllModelsOnOwnerThread();
    std::string name = dir + "figure.mdl";
    std::string text = "7";
    background.setCounterTextOnOwnerThread(name, text);
    // The record was made from the old strings, so the drain still finds figure.mdl and shows tile
    // 7, not 3.
    text = "3";
    name = "changed";
    EXPECT_TRUE(scene.placeLightAtModelOnQueue(dir + "box.mdl", stageCallQueue()));
    EXPECT_TRUE(scene.m_models.empty());
    EXPECT_FALSE(figure->isVisible());
    m_queue.drain();
    EXPECT_EQ(scene.m_models.size(), 2u);
    EXPECT_EQ(scene.m_camera, &camera);
    EXPECT_EQ(scene.m_light, background.m_lights[0]);
    EXPECT_TRUE(figure->isVisible());
    EXPECT_EQ(figure->m_materials[0]->m_textures[0]->tile(), 7);

    background.hideModelOnOwnerThread(dir + "figure.mdl");
    // The scene lets go of the models before the background releases them, and of the camera,
    // which is destroyed before the scene at the end of the test.
    scene.freeOnOwnerThread();
    background.releaseAllOnOwnerThread();
    m_queue.drain();
    EXPECT_TRUE(scene.m_models.empty());
    EXPECT_TRUE(background.m_models.empty());
}

}  // namespace
