/*
 * Tests an avatar's cross-fades, clock, part slots, placement and scene membership, and the calls
 * that reach it through a call queue. The fixture serves the body files from memory and moves the
 * clock by hand. Some tests change the avatar directly and then run frames, which advance the time
 * and update it as the queue's owner. Others change it outside an owner scope, where the calls
 * wait until the queue is drained. Results are read from the avatar's own fields and from the
 * scene's lists of models and avatars.
 */
#include "Support/Engine/SceneTestLoop.h"
#include "Modules/Core/FEngine.h"
#include "Stage/AGAvatar.h"
#include "Stage/AGModel.h"
#include "Stage/AGScene.h"
#include "Stage/AGSkin.h"
#include "Stage/PCEngine.h"
#include "StageTesting.h"
#include "Writers/PlaceholderAvatars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* k_head = "database/avatar/male/head/chm_head_0001.mdl";
constexpr const char* k_top = "database/avatar/male/top/chm_top_polo0002_mat0001.mdl";
constexpr const char* k_rigg = "database/avatar/male/rigg/chm_rigg.skn";
constexpr const char* k_wave = "Database/animation/male/ChM_Menu_Loop_Break.ska";
constexpr const char* k_idle = "Database/animation/male/ChM_Idle_Loop_01.ska";

// The 3D engine over the placeholder bodies, with the call-queue service of a scene test; the
// test thread plays the application thread, drain() the drawing thread's drain.
class AGAvatarTest : public testing::Test {
protected:
    // The timer starts at 0, the same value as m_now, so the first frame() measures exactly the
    // milliseconds it is given.
    AGAvatarTest() {
        m_stage.create(nullptr, nullptr, &m_service);
        for (const auto& [path, bytes] : placeholderavatars::bodyFiles()) m_memory.files[path] = bytes;
        PCTimerManager::instance()->start(0);
    }
    // Shutting down in the destructor body matters: the files, the service and the queue are
    // members, and members are destroyed only after the body has run.
    ~AGAvatarTest() override { m_stage.shutdown(); }

    AGResourceManager& manager() { return *AGResourceManager::instance(); }
    AGSkinAnimation* animation(const char* path) {
        return static_cast<AGSkinAnimation*>(manager().get(path, nullptr, ResourceKind::skinAnimation));
    }
    AGModel* model(const char* path) {
        return static_cast<AGModel*>(manager().get(path, nullptr, ResourceKind::model));
    }
    // One drawing-thread frame of `ms`.
    void frame(AGAvatar& avatar, std::uint32_t ms) {
        // m_now is the absolute time and ms the step. Calls with 100, 490 and 20 tick the timer at
        // 100, 590 and 610.
        m_now += ms;
        PCTimerManager::instance()->tickAt(m_now);
        // The scope makes the test thread the queue's owner until frame() returns, so the update
        // runs as it would on the drawing thread.
        FThreadCallQueue::OwnerScope drawing(m_queue);
        avatar.update();
    }

    // Declaration order counts here. The service is built from the queue and the stage is given
    // the service's address, so the queue and then the service come first and are destroyed last.
    FEngine m_engine;
    FThreadCallQueue m_queue;
    TestCallQueueService m_service{m_queue};
    PCEngine m_stage;
    stagetest::MemoryFiles m_memory;
    std::uint32_t m_now = 0;
};

// The animations are declared ahead of the avatars, which hold pointers to them, so they outlive
// each avatar made in the loop.
TEST_F(AGAvatarTest, CrossFadeLastsItsTimeOrTheFrameOfEventTwo) {
    AGSkinAnimation shortened;
    shortened.m_frames = 60;
    shortened.m_fps = 30;
    // Event 2 sits at frame 15 of a 30 frames per second animation, which is 15 / 30 s = 500 ms.
    // That is less than the 1000 ms asked for, so it sets the length of the fade. Without the
    // event the full 1000 ms stand.
    shortened.m_events.m_ids = {2};
    shortened.m_events.m_frames = {15};
    AGSkinAnimation plain = shortened;
    plain.m_events = {};
    AGSkinAnimation playing = plain;

    for (const auto& [incoming, expected] : {std::pair{&shortened, 500.0f}, std::pair{&plain, 1000.0f}}) {
        AGAvatar avatar;
        avatar.show();
        avatar.playAnimation(&playing, AGAvatar::k_playSlot);
        frame(avatar, 100);
        avatar.blendToAnimation(incoming, 1000.0f);
        EXPECT_EQ(avatar.m_blendDuration, expected);
        // Stops 10 ms before the end of the fade, at 490 or 990 ms. The 20 ms frame after it lands
        // 10 ms past the end, so the switch is pinned to that gap.
        frame(avatar, static_cast<std::uint32_t>(expected) - 10);
        EXPECT_EQ(avatar.playing(), &playing) << "still fading at " << expected - 10 << " ms";
        frame(avatar, 20);
        // When the fade is done the incoming animation has moved from pending to playing, and the
        // play slot's state records that it got there by a blend.
        EXPECT_EQ(avatar.playing(), incoming);
        EXPECT_EQ(avatar.pending(), nullptr);
        EXPECT_EQ(avatar.m_controllers[AGAvatar::k_playSlot].m_state, AGAvatar::k_stateBlendDone);
    }
}

// A cross-fade that replaces one under way starts from the mix the figure shows, not from the
// animation the first one faded from; the held mix lasts until the new fade is done.
TEST_F(AGAvatarTest, AFadeReplacedMidwayGoesOnFromThePoseShown) {
    AGAvatar avatar;
    avatar.setSkin(static_cast<AGSkin*>(manager().get(k_rigg, nullptr, ResourceKind::skin)));
    avatar.show();
    // Flattens the bones' rotations into four floats per bone, in bone order, so two poses of the
    // same skin can be compared index by index.
    auto pose = [&] {
        std::vector<float> values;
        for (const AGBone& bone : avatar.m_skin->m_bones)
            values.insert(values.end(), {bone.m_rotation.x, bone.m_rotation.y, bone.m_rotation.z, bone.m_rotation.w});
        return values;
    };
    // The largest change of a single quaternion component. The loop runs over the length of a, so
    // b must be at least as long.
    auto change = [](const std::vector<float>& a, const std::vector<float>& b) {
        float largest = 0;
        for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    };
    avatar.playAnimation(animation(k_idle), AGAvatar::k_playSlot);
    frame(avatar, 100);
    avatar.blendToAnimation(animation(k_wave), 1000.0f);
    // 25 frames of 16 ms are 400 ms of a 1000 ms fade, so the pose kept next is a real mix of both
    // animations and equals neither end.
    for (int i = 0; i < 25; ++i) frame(avatar, 16);
    const std::vector<float> shown = pose();
    AGSkinAnimation* win = animation("Database/animation/male/ChM_Win_Medium.ska");
    avatar.blendToAnimation(win, 1000.0f);
    frame(avatar, 16);
    // One 16 ms frame is only 1.6 % of the new fade, so the figure may barely move. A fade that
    // began from the idle pose would show up here as a jump.
    EXPECT_LT(change(shown, pose()), 0.02f);
    std::vector<float> last = pose();
    // With the frame before the loop this makes 71 x 16 = 1136 ms. The fade therefore ends inside
    // the loop, and the handover to the new animation is held to the same limit on jumps.
    for (int i = 0; i < 70; ++i) {
        frame(avatar, 16);
        EXPECT_LT(change(last, pose()), 0.05f) << (i + 2) * 16 << " ms into the second fade";
        last = pose();
    }
    EXPECT_EQ(avatar.playing(), win);
    EXPECT_TRUE(avatar.m_heldPose.empty());
}

TEST_F(AGAvatarTest, BlendWithNothingPlayingPlaysAndCancelUndoesALoopedMark) {
    AGAvatar avatar;
    AGSkinAnimation* idle = animation(k_idle);
    // There is nothing to fade from, so the animation goes straight into the play slot and none is
    // left pending.
    avatar.blendToAnimation(idle, 1000.0f);
    EXPECT_EQ(avatar.playing(), idle);
    EXPECT_EQ(avatar.pending(), nullptr);

    // Set by hand to stand for an animation that has already looped once. The blend swaps this
    // state for one that remembers it, which is how cancelBlend() can put k_wrapped back.
    avatar.m_controllers[AGAvatar::k_playSlot].m_state = AGController::k_wrapped;
    avatar.blendToAnimation(animation(k_wave), 1000.0f);
    EXPECT_EQ(avatar.m_controllers[AGAvatar::k_playSlot].m_state, AGAvatar::k_stateLoopedBeforeBlend);
    avatar.cancelBlend();
    EXPECT_EQ(avatar.m_controllers[AGAvatar::k_playSlot].m_state, AGController::k_wrapped);
    EXPECT_EQ(avatar.pending(), nullptr);
    EXPECT_EQ(avatar.m_blendDuration, 0.0f);
}

TEST_F(AGAvatarTest, AnInvisibleAvatarStandsStill) {
    AGAvatar avatar;
    avatar.playAnimation(animation(k_idle), AGAvatar::k_playSlot);
    frame(avatar, 300);
    EXPECT_EQ(avatar.m_controllers[AGAvatar::k_playSlot].m_time, 0.0f);
    avatar.show();
    frame(avatar, 300);
    // The clock stands at 600 ms, yet only the 300 ms since show() count. Time spent hidden is not
    // caught up later.
    EXPECT_EQ(avatar.m_controllers[AGAvatar::k_playSlot].m_time, 300.0f);
    avatar.hide();
    frame(avatar, 300);
    EXPECT_EQ(avatar.m_controllers[AGAvatar::k_playSlot].m_time, 300.0f);
}

TEST_F(AGAvatarTest, PartsJoinAndLeaveTheScenesDrawnModels) {
    AGScene scene;
    // Made on the heap because its deletion, while the scene is still alive, is part of what is
    // tested.
    auto* avatar = new AGAvatar;
    avatar->addToScene(&scene);
    avatar->setSkin(static_cast<AGSkin*>(manager().get(k_rigg, nullptr, ResourceKind::skin)));
    avatar->show();
    AGModel* head = model(k_head);
    avatar->attachPart(head, 2);
    EXPECT_TRUE(head->isVisible()) << "attached to a visible avatar";
    EXPECT_EQ(head->m_skin, avatar->m_skin);
    // Loading a part by path leaves the visibility flag of the model as loaded, whereas
    // attachPart() above turned it on to match the avatar.
    avatar->setPartModel(k_top, 10);
    EXPECT_FALSE(avatar->m_parts[10]->isVisible()) << "a loaded model keeps its own flag";
    EXPECT_EQ(scene.m_models.size(), 2u);
    EXPECT_EQ(scene.m_avatars.size(), 1u);

    avatar->removePart(2);
    EXPECT_EQ(scene.m_models.size(), 1u);
    // Slot 10 is still filled at this point, so the destructor has to take both that part and the
    // avatar itself out of the scene's lists.
    delete avatar;
    EXPECT_TRUE(scene.m_models.empty()) << "the scene never draws a released part";
    EXPECT_TRUE(scene.m_avatars.empty());
}

// An avatar given parts before it joins a scene is destroyed and re-dressed without one.
TEST_F(AGAvatarTest, AnAvatarWithoutASceneKeepsItsPartsToItself) {
    auto* avatar = new AGAvatar;
    avatar->attachPart(model(k_head), 2);
    avatar->setPartModel(k_top, 5);
    avatar->removePart(2);
    EXPECT_EQ(avatar->m_parts[2], nullptr);
    EXPECT_NE(avatar->m_parts[5], nullptr);
    delete avatar;
}

TEST_F(AGAvatarTest, PlacesAndMovesTheFigure) {
    AGAvatar avatar;
    avatar.setPosition({1, 2, 3});
    avatar.translate({0.5f, 0, -1});
    // The translation is held in row 3 of the matrix: (1, 2, 3) + (0.5, 0, -1) = (1.5, 2, 2).
    EXPECT_EQ(avatar.m_world.m[3][0], 1.5f);
    EXPECT_EQ(avatar.m_world.m[3][1], 2.0f);
    EXPECT_EQ(avatar.m_world.m[3][2], 2.0f);
    avatar.show();
    avatar.attachPart(model(k_head), 2);
    frame(avatar, 16);
    // Parts follow the figure through update(), which gives them the avatar's world matrix as
    // their local one.
    EXPECT_EQ(avatar.m_parts[2]->m_local, avatar.m_world);
}

// From the application thread every change waits for the drain, with its own copies of the names
// it was given; on the drawing thread it runs at once.
TEST_F(AGAvatarTest, OwnerThreadCallsQueueUntilTheDrain) {
    AGScene scene;
    auto* avatar = new AGAvatar;
    avatar->addToSceneOnOwnerThread(&scene);
    avatar->showOnOwnerThread();
    std::string name = k_top;
    avatar->setPartModelOnOwnerThread(name);
    // Changed while the call is still queued. If the queue held a reference to the string, the
    // drain would look for this path instead of the top.
    name = "database/avatar/none.mdl";
    avatar->setPositionOnOwnerThread(1, 0, 2);
    avatar->moveOnOwnerThread({1, 0, 0});
    avatar->playAnimationOnOwnerThread(animation(k_idle));
    avatar->blendToAnimationOnOwnerThread(animation(k_wave), 250.0f);
    EXPECT_TRUE(scene.m_avatars.empty());
    EXPECT_EQ(avatar->m_parts[10], nullptr);
    m_queue.drain();
    EXPECT_EQ(scene.m_avatars.size(), 1u);
    ASSERT_NE(avatar->m_parts[10], nullptr);
    EXPECT_EQ(avatar->m_parts[10]->m_fileName, "chm_top_polo0002_mat0001.mdl");
    // Position 1, then a move by 1. The result 2 shows that the calls ran in the order they were
    // queued, since the other way round would give 1.
    EXPECT_EQ(avatar->m_world.m[3][0], 2.0f);
    // The idle animation was queued first, so the blend had something to fade from. No frame has
    // run since, so the fade is still open.
    EXPECT_NE(avatar->pending(), nullptr);

    avatar->cancelBlendOnOwnerThread();
    avatar->hidePart11OnOwnerThread();
    avatar->showPart10OnOwnerThread();
    {
        FThreadCallQueue::OwnerScope drawing(m_queue);
        // Runs ahead of the three calls queued just above, which still wait for the next drain.
        avatar->hideOnOwnerThread();
        EXPECT_FALSE(avatar->isVisible()) << "at once on the drawing thread";
    }
    m_queue.drain();
    EXPECT_EQ(avatar->pending(), nullptr);
    EXPECT_TRUE(avatar->m_parts[10]->isVisible()) << "the queued show of part 10 ran after the hide";

    // Thousands of queued changes fill more than one record area; none is lost.
    for (int i = 0; i < 20000; ++i) avatar->moveOnOwnerThread({0, 0.001f, 0});
    m_queue.drain();
    // 20000 x 0.001 = 20, counted from the height 0 set above. The tolerance leaves room for
    // rounding in so many small float additions.
    EXPECT_NEAR(avatar->m_world.m[3][1], 20.0f, 0.05f);

    // The deletion is queued as well, so the avatar is still in its scene on the next line. After
    // the drain the pointer must not be used.
    deleteObjectOnOwnerThread(avatar);
    EXPECT_EQ(scene.m_avatars.size(), 1u);
    m_queue.drain();
    EXPECT_TRUE(scene.m_avatars.empty());
    EXPECT_TRUE(scene.m_models.empty());
}

}  // namespace
