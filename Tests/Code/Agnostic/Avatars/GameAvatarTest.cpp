/*
 * Plays animation kits on a dressed GameAvatar and checks which slot, animation and pose it shows
 * as simulated time passes. Requests such as playAnimation() and loadAnimationKit() go into the
 * fixture's queue and take effect when it is drained, which frame() does before it updates the
 * avatar. While a blend runs, currentSlot() already names the new slot, pending() holds the
 * animation fading in and playing() the one faded from. The tests of idle breaks and ends advance
 * the clock by fixed steps, and those of loading ask the resource manager whether an animation is
 * still held.
 */
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "AvatarTesting.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGSkin.h"
#include "Support/Engine/ModuleTesting.h"
#include "Support/EngineError.h"

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace {

// Adds to the avatar fixture the helpers that make a playing figure, run it for a time and measure
// how far its bones moved.
class GameAvatarTest : public avatartest::AvatarTest {
protected:
    // A dressed figure playing its kit (Menu_Loop), shown.
    std::unique_ptr<GameAvatar> figure(const AvatarVisualRecord& description = AvatarPreset::Guy1) {
        // The one drain at the end applies what rebuild() and showOnOwnerThread() queued, so the
        // caller gets a figure whose Menu_Loop already plays.
        auto avatar = std::make_unique<GameAvatar>(&m_engine, description);
        avatar->rebuild();
        avatar->showOnOwnerThread();
        m_queue.drain();
        return avatar;
    }
    // Frames of `step` ms until `done` or `limitMs`; the time it took.
    std::uint32_t runUntil(GameAvatar& avatar, const std::function<bool()>& done, std::uint32_t limitMs,
                           std::uint32_t step = 100) {
        // The condition is tested before each frame, so one that already holds gives 0 and runs
        // nothing. A condition that stays false runs the whole limit, which is how the tests
        // simply let time pass. The result is a multiple of the step, so it can be up to one step
        // later than the event itself.
        std::uint32_t spent = 0;
        while (!done() && spent < limitMs) {
            frame(avatar, step);
            spent += step;
        }
        return spent;
    }
    static void count(int* calls) { ++*calls; }

    // The bones' rotations and positions: the pose the figure shows.
    static std::vector<float> pose(const GameAvatar& avatar) {
        // Seven floats per bone, in bone order, so two poses of one figure can be compared index
        // by index.
        std::vector<float> values;
        for (const AGBone& bone : avatar.m_skin->m_bones)
            values.insert(values.end(), {bone.m_rotation.x, bone.m_rotation.y, bone.m_rotation.z, bone.m_rotation.w,
                                         bone.m_position.x, bone.m_position.y, bone.m_position.z});
        return values;
    }
    // The largest change of a single component, rotation or position alike. A rotation whose four
    // components all flip sign counts as a big change, although it turns the bone the same way,
    // and two empty poses give 0.
    static float poseChange(const std::vector<float>& a, const std::vector<float>& b) {
        float largest = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    }
};

TEST_F(GameAvatarTest, ARebuildDressesTheFigureAndStartsMenuLoop) {
    auto avatar = figure();
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_menuLoop);
    EXPECT_EQ(avatar->slotAnimations(GameAvatar::k_menuLoop).size(), 2u);
    // A slot's first play takes the last of its animations, here the second of two.
    EXPECT_EQ(avatar->playing(), avatar->slotAnimations(GameAvatar::k_menuLoop).back());
    EXPECT_EQ(avatar->m_controllers[AGAvatar::k_playSlot].m_mode, AGController::k_loop);
    EXPECT_NE(avatar->m_skin, nullptr);
    EXPECT_NE(avatar->m_parts[2], nullptr);
    for (const int slot : {GameAvatar::k_menuLoop, GameAvatar::k_idleLoop, GameAvatar::k_winBig, GameAvatar::k_pass,
                           GameAvatar::k_idlePressTalking})
        EXPECT_FALSE(avatar->slotAnimations(slot).empty()) << GameAvatar::slotNames()[slot];
    EXPECT_TRUE(avatar->slotAnimations(GameAvatar::k_qdHitButtonLeft).empty());
}

// The calls of the application thread take effect at the next drain, in order.
TEST_F(GameAvatarTest, PlayRequestsQueueAndApplyAtTheNextDrain) {
    auto avatar = figure();
    avatar->playAnimation(GameAvatar::k_winBig, AGController::k_playOnce, false);
    // The request is only queued so far, so the old slot is still current.
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_menuLoop);
    m_queue.drain();
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_winBig);
    EXPECT_EQ(avatar->playing(), avatar->slotAnimations(GameAvatar::k_winBig).front());

    // The slot that plays already, and an empty slot, change nothing.
    const float time = 123.0f;
    // A marker time: restarting the animation would overwrite it. The queue is drained without a
    // frame, so nothing advances the time either and the exact comparison of floats holds.
    avatar->m_controllers[AGAvatar::k_playSlot].m_time = time;
    avatar->playAnimation(GameAvatar::k_winBig, AGController::k_playOnce, false);
    avatar->playAnimation(GameAvatar::k_qdWalkStopLeft, AGController::k_playOnce, false);
    m_queue.drain();
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_winBig);
    EXPECT_EQ(avatar->m_controllers[AGAvatar::k_playSlot].m_time, time);

    avatar->playAnimation(GameAvatar::k_idleLoop, AGController::k_loop, true);
    m_queue.drain();
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_idleLoop);
    EXPECT_NE(avatar->pending(), nullptr) << "blending in";
}

// Pass is played between the idle loops because a request for the slot that already plays is
// ignored. Rounds 0 and 2 record two different Idle_Loop animations, and the third idle request,
// after the loop, must bring back the first.
TEST_F(GameAvatarTest, ASlotPlaysItsAnimationsAsARoundRobin) {
    auto avatar = figure();
    std::vector<const AGSkinAnimation*> played;
    for (int i = 0; i < 4; ++i) {
        avatar->playAnimation(i % 2 ? GameAvatar::k_pass : GameAvatar::k_idleLoop, AGController::k_loop, false);
        m_queue.drain();
        if (i % 2 == 0) played.push_back(avatar->playing());
        else EXPECT_EQ(avatar->playing(), avatar->slotAnimations(GameAvatar::k_pass).front()) << "one: every time";
    }
    EXPECT_NE(played[0], played[1]);
    avatar->playAnimation(GameAvatar::k_pass, AGController::k_loop, false);
    m_queue.drain();
    avatar->playAnimation(GameAvatar::k_idleLoop, AGController::k_loop, false);
    m_queue.drain();
    EXPECT_EQ(avatar->playing(), played[0]) << "the order repeats";
}

// An idle loop is interrupted by its break after a random delay; the break returns to the same
// loop variant, blending (Idle_Loop) or not (Menu_Loop).
TEST_F(GameAvatarTest, IdleBreaksReturnToTheSameVariant) {
    // One idle loop, the break that interrupts it, the range its random delay is drawn from, and
    // whether the return from the break blends.
    struct Case {
        int loop, pause;
        std::uint32_t lowMs, highMs;
        bool blends;
    };
    for (const Case& c : {Case{GameAvatar::k_idleLoop, GameAvatar::k_idleLoopBreak, 10000, 30000, true},
                          Case{GameAvatar::k_idlePressMuteLoop, GameAvatar::k_idlePressLoopBreak, 2500, 7500, true},
                          Case{GameAvatar::k_menuLoop, GameAvatar::k_menuLoopBreak, 10000, 30000, false}}) {
        auto avatar = figure();
        // A new figure plays Menu_Loop already, so only the other loops need a request.
        if (c.loop != GameAvatar::k_menuLoop) {
            avatar->playAnimation(c.loop, AGController::k_loop, false);
            m_queue.drain();
        }
        const AGSkinAnimation* variant = avatar->playing();
        // Read before the figure idles, since a break draws the next delay and the value would no
        // longer be the one waited for.
        const std::int32_t breakAt = avatar->breakAt(c.loop);
        EXPECT_GE(breakAt, static_cast<std::int32_t>(c.lowMs));
        EXPECT_LE(breakAt, static_cast<std::int32_t>(c.highMs));
        // The limit of 40000 ms lies above the longest delay of 30000, so a break that is missing
        // ends the wait and fails the next check. The tolerance of 100 ms below is the length of
        // one frame.
        const std::uint32_t waited = runUntil(
            *avatar, [&] { return avatar->currentSlot() == c.pause; }, 40000);
        EXPECT_EQ(avatar->currentSlot(), c.pause);
        EXPECT_NEAR(static_cast<double>(waited), breakAt, 100.0);
        runUntil(
            *avatar, [&] { return avatar->currentSlot() == c.loop; }, 5000, 50);
        ASSERT_EQ(avatar->currentSlot(), c.loop) << GameAvatar::slotNames()[c.loop];
        // After a blended return the loop is still fading in and sits in pending(); without a
        // blend it is in playing() at once.
        const AGSkinAnimation* back = avatar->pending() ? avatar->pending() : avatar->playing();
        EXPECT_EQ(back, variant) << GameAvatar::slotNames()[c.loop];
        EXPECT_EQ(avatar->pending() != nullptr, c.blends) << GameAvatar::slotNames()[c.loop];
    }
}

// An idle loop's break comes in the frame its delay runs out, whatever the frames' lengths.
TEST_F(GameAvatarTest, AnIdleBreakComesWithinAFrameOfItsDelayWhateverTheFrames) {
    // Uneven frames, 1007 ms for the ten together, so that the delay rarely ends exactly on a
    // frame's edge.
    const std::uint32_t frames[] = {7, 250, 33, 120, 16, 190, 61, 99, 1, 230};
    for (const auto& [loop, pause] : {std::pair{GameAvatar::k_idleLoop, GameAvatar::k_idleLoopBreak},
                                      std::pair{GameAvatar::k_idlePressMuteLoop, GameAvatar::k_idlePressLoopBreak},
                                      std::pair{GameAvatar::k_menuLoop, GameAvatar::k_menuLoopBreak}}) {
        SCOPED_TRACE(GameAvatar::slotNames()[loop]);
        auto avatar = figure();
        if (loop != GameAvatar::k_menuLoop) {
            avatar->playAnimation(loop, AGController::k_loop, false);
            m_queue.drain();
        }
        // Taken before the first frame, for the same reason as in the test above.
        const auto breakAt = static_cast<std::uint32_t>(avatar->breakAt(loop));
        std::uint32_t idled = 0, last = 0;
        for (std::size_t i = 0; avatar->currentSlot() != pause && idled < 40000; ++i) {
            last = frames[i % std::size(frames)];
            frame(*avatar, last);
            idled += last;
        }
        ASSERT_EQ(avatar->currentSlot(), pause);
        // Together the two checks allow just one frame. With a delay of 12000, eleven rounds and
        // nine more frames make 11854 ms, still too early; the next frame of 230 gives 12084,
        // which reaches the delay, and 12084 - 230 lies below it.
        EXPECT_GE(idled, breakAt);
        EXPECT_LT(idled - last, breakAt) << "the break came a frame late";
    }
}

TEST_F(GameAvatarTest, AHeldControllerGathersNoIdleTime) {
    auto avatar = figure();
    // With the controller on hold, 40 s pass in steps of a second, longer than the longest
    // Menu_Loop delay, so a figure that still counted idle time would have taken its break.
    avatar->m_controllers[AGAvatar::k_playSlot].setModeOnOwnerThread(AGController::k_hold);
    runUntil(
        *avatar, [] { return false; }, 40000, 1000);
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_menuLoop);
    EXPECT_EQ(avatar->idleTime(), 0);
}

TEST_F(GameAvatarTest, TheEndOfAOneShotReachesTheEndDelegateOnce) {
    auto avatar = figure();
    int ends = 0;
    // The test owns the delegate and hands the avatar a plain pointer. It was made by
    // makeFunctionDelegate, so it is freed by freeDelegate and not by delete.
    std::unique_ptr<GameAvatar::EndDelegate, void (*)(const GameAvatar::EndDelegate*)> delegate(
        makeFunctionDelegate(&ends, &GameAvatarTest::count), &freeDelegate<void()>);
    avatar->setEndDelegate(delegate.get());
    avatar->playNamedAnimation("Database/animation/male/ChM_Win_Small.ska", false);
    m_queue.drain();
    // An animation played by name belongs to no slot of the kit.
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_noSlot);
    // The run continues well past the animation's end, so a second report for the same play would
    // show in the count.
    runUntil(
        *avatar, [] { return false; }, 3000);
    EXPECT_EQ(ends, 1);
    // After a named animation any slot plays, even the one that played before.
    avatar->playAnimation(GameAvatar::k_loseSmall, AGController::k_playOnce, false);
    runUntil(
        *avatar, [] { return false; }, 3000);
    EXPECT_EQ(ends, 2);
}

// A blend fades from the pose the figure holds: a contestant who lost, head down, does not snap
// back to the first frame of Lose_Small as it blends back to Idle_Loop, whether the loss has
// ended or is still playing.
TEST_F(GameAvatarTest, ABlendStartsFromThePoseTheFigureHolds) {
    // At 4000 ms the loss has ended and holds its last pose; at 1200 ms it is still playing. Both
    // must fade from what the figure shows at that moment.
    for (const std::uint32_t lostFor : {4000u, 1200u}) {
        auto avatar = figure();
        avatar->playAnimation(GameAvatar::k_loseSmall, AGController::k_playOnce, true);
        runUntil(
            *avatar, [] { return false; }, 1200);
        const std::vector<float> down = pose(*avatar);  // from its frame 20 to its end
        // For the shorter case this is 0 ms, so no frame runs and the held pose is the one just
        // taken.
        runUntil(
            *avatar, [] { return false; }, lostFor - 1200);
        const std::vector<float> held = pose(*avatar);
        if (lostFor == 4000u) {
            ASSERT_EQ(avatar->m_controllers[AGAvatar::k_playSlot].m_state, AGController::k_ended);
            EXPECT_LT(poseChange(down, held), 1e-4f) << "an ended one-shot holds its last pose";
        }
        avatar->playAnimation(GameAvatar::k_idleLoop, AGController::k_loop, true);
        // One short frame applies the request and moves the fade only a little, so the pose may
        // differ from the held one by a small amount but not by a jump.
        frame(*avatar, 16);
        ASSERT_NE(avatar->pending(), nullptr);
        EXPECT_LT(poseChange(held, pose(*avatar)), 0.02f) << "the fade starts from the held pose, after " << lostFor;
        // The fade moves on smoothly, frame by frame, into the idle loop.
        std::vector<float> last = pose(*avatar);
        // With the frame above this makes 71 frames of 16 ms, 1136 ms in all, by which time the
        // fade must be over. Each frame is compared with the one before it, because a snap in the
        // middle would not show in a comparison of start and end.
        for (int i = 0; i < 70; ++i) {
            frame(*avatar, 16);
            const std::vector<float> now = pose(*avatar);
            EXPECT_LT(poseChange(last, now), 0.03f) << (i + 2) * 16 << " ms into the fade, after " << lostFor;
            last = now;
        }
        EXPECT_EQ(avatar->pending(), nullptr);
        EXPECT_EQ(avatar->playing(), avatar->slotAnimations(GameAvatar::k_idleLoop).back());
        EXPECT_EQ(avatar->m_controllers[AGAvatar::k_playSlot].m_mode, AGController::k_loop);
    }
}

// A one-shot blended in ends when its own animation does, once, whatever the length of the
// animation it fades from.
TEST_F(GameAvatarTest, ABlendedOneShotEndsAtItsOwnEnd) {
    struct Case {
        int from, to;
        std::uint32_t endMs;  // the length of the one-shot
    };
    // With frames of 20 ms, the end of the 667 ms animation is first seen at about 680, inside the
    // tolerance of 40.
    for (const Case& c : {Case{GameAvatar::k_clapHappyLoop, GameAvatar::k_winBig, 2000},
                          Case{GameAvatar::k_idleLoop, GameAvatar::k_hitButtonMute, 667}}) {
        auto avatar = figure();
        int ends = 0;
        std::unique_ptr<GameAvatar::EndDelegate, void (*)(const GameAvatar::EndDelegate*)> delegate(
            makeFunctionDelegate(&ends, &GameAvatarTest::count), &freeDelegate<void()>);
        avatar->setEndDelegate(delegate.get());
        avatar->playAnimation(c.from, AGController::k_loop, false);
        // Lets the first loop run for a while, so the fade starts from a point inside it and not
        // from its first frame.
        frame(*avatar, 250);
        avatar->playAnimation(c.to, AGController::k_playOnce, true);
        // The request is applied by the drain in the first of these frames, so the time counted
        // starts with the one-shot itself.
        const std::uint32_t took = runUntil(
            *avatar, [&] { return ends > 0; }, 4000, 20);
        EXPECT_NEAR(static_cast<double>(took), c.endMs, 40.0) << GameAvatar::slotNames()[c.to];
        // Three more seconds would bring out a second report, for instance one at the end of the
        // animation faded from.
        runUntil(
            *avatar, [] { return false; }, 3000, 20);
        EXPECT_EQ(ends, 1) << GameAvatar::slotNames()[c.to];
    }
}

// A kit without a loop's break animation: the loop plays on, the break is tried once and the
// missing animation is noted once, however long the figure idles.
TEST_F(GameAvatarTest, AKitWithoutABreakNotesItOnceAndIdlesOn) {
    const std::string path = "Database/animation/Kit/male/Kit_NoBreak.xml";
    std::vector<placeholderavatars::XmlArray> slots = placeholderavatars::kitSlots().front().second;
    // Only the break's animations are taken out. The full list of slot names still goes to
    // writeKit, because a section that is gone from a kit file raises an error, as
    // ABadKitFileRaisesAClearError shows, and this test wants an empty slot in a kit that loads.
    std::erase_if(slots, [](const placeholderavatars::XmlArray& slot) { return slot.first == "Idle_Loop_Break"; });
    m_memory.files[path] = placeholderavatars::writeKit(slots, avatartest::slotNames());
    AvatarVisualRecord description = AvatarPreset::Guy1;
    description.m_animationKit = FString::fromUtf8(path);
    auto avatar = figure(description);
    avatar->playAnimation(GameAvatar::k_idleLoop, AGController::k_loop, false);
    m_queue.drain();
    const AGSkinAnimation* idle = avatar->playing();

    // The log is captured from here on, after the kit has loaded, so only lines from the idling
    // count.
    LogLines log;
    // A set keeps each distinct delay once, so its size tells how many values were drawn, as long
    // as no two are equal.
    std::set<std::int32_t> delays{avatar->breakAt(GameAvatar::k_idleLoop)};
    // 1200 frames of 100 ms are two minutes, four times the longest delay. A figure that tried the
    // break again whenever a delay ran out would have drawn and noted several more.
    for (int i = 0; i < 1200; ++i) {
        frame(*avatar, 100);
        delays.insert(avatar->breakAt(GameAvatar::k_idleLoop));
    }
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_idleLoop);
    EXPECT_EQ(avatar->playing(), idle);
    EXPECT_EQ(delays.size(), 2u) << "one try, which draws the next delay once";
    const std::vector<std::string> lines = log.lines();
    // The note is found by its slot number as plain text, so a line about a slot 50 would match as
    // well.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("slot 5") != std::string::npos; }),
              1)
        << (lines.empty() ? std::string() : lines.front());
}

// An animation let go of is not given back while the figure still shows it: the one played by
// name before the next is faded from, and a kit without a Menu_Loop leaves the figure on what it
// showed. Each goes back once nothing shows it.
TEST_F(GameAvatarTest, AnAnimationLetGoOfStaysWhileTheFigureShowsIt) {
    // Looks the animation up by its path key and gives null once the manager no longer holds it.
    auto loaded = [](std::uint32_t key) { return AGResourceManager::instance()->findByPath(key); };
    auto avatar = figure();
    avatar->playNamedAnimation("database/animation/gameshows/poses/male/relaxed/chm_atr_loopbreakext_0001.anm", false);
    m_queue.drain();
    const AGSkinAnimation* first = avatar->playing();
    // The key is copied while the animation is alive; once the fade is over the object may be
    // gone, and reading m_pathKey through the old pointer would be invalid.
    const std::uint32_t firstKey = first->m_pathKey;
    avatar->playNamedAnimation("database/animation/gameshows/poses/male/nervous/chm_atn_loopbreakext_0002.anm", true);
    m_queue.drain();
    ASSERT_NE(avatar->pending(), nullptr);
    EXPECT_EQ(loaded(firstKey), first) << "faded from";
    runUntil(
        *avatar, [&] { return avatar->pending() == nullptr; }, 2000, 50);
    EXPECT_EQ(loaded(firstKey), nullptr) << "given back once the fade is over";

    avatar->playAnimation(GameAvatar::k_idleLoop, AGController::k_loop, false);
    m_queue.drain();
    const AGSkinAnimation* idle = avatar->playing();
    const std::uint32_t idleKey = idle->m_pathKey;
    // The new kit is empty, so there is no Menu_Loop to switch to and the idle animation keeps
    // playing although its kit was replaced.
    avatar->loadAnimationKit(u"NULL");
    m_queue.drain();
    EXPECT_EQ(avatar->playing(), idle);
    EXPECT_EQ(loaded(idleKey), idle) << "still shown";
    frame(*avatar, 100);
    // Without a blend the new animation takes the idle one's place at once, and the frame that
    // follows lets the unused one go back.
    avatar->playNamedAnimation("Database/animation/male/ChM_Win_Small.ska", false);
    m_queue.drain();
    frame(*avatar, 100);
    EXPECT_EQ(loaded(idleKey), nullptr);
}

TEST_F(GameAvatarTest, AKitLoadStartsMenuLoopAgainAndGivesTheOldAnimationsBack) {
    auto avatar = figure();
    avatar->playAnimation(GameAvatar::k_menuLoopBreak, AGController::k_playOnce, false);
    m_queue.drain();
    const FString kit = u"Database/animation/Kit/male/Kit_GMR_ChM_AtN0000.xml";
    avatar->loadAnimationKit(kit);
    EXPECT_TRUE(avatar->isLoading());
    // While the kit loads the figure takes no idle break.
    for (int i = 0; i < 5; ++i) {
        // frame() is not used here, since it drains the queue and would finish the load. The scope
        // makes this thread the queue's owner for the update, as frame() does, and the five rounds
        // pass 100 s, far beyond any idle delay.
        FThreadCallQueue::OwnerScope drawing(m_queue);
        m_now += 20000;
        PCTimerManager::instance()->tickAt(m_now);
        avatar->update();
    }
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_menuLoopBreak);
    m_queue.drain();
    EXPECT_FALSE(avatar->isLoading());
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_menuLoop);
    EXPECT_EQ(avatar->getVisual().m_animationKit, kit);
    // The new kit has one Menu_Loop animation where the first had two, so the count shows that the
    // slots were replaced.
    ASSERT_EQ(avatar->slotAnimations(GameAvatar::k_menuLoop).size(), 1u);
    EXPECT_EQ(avatar->playing(), avatar->slotAnimations(GameAvatar::k_menuLoop).back());
    EXPECT_EQ(avatar->m_controllers[AGAvatar::k_playSlot].m_mode, AGController::k_loop);
    // The first kit's own menu loop went back to the manager with its last use.
    const std::string first = "Database/animation/male/ChM_Menu_Loop_01.ska";
    EXPECT_EQ(AGResourceManager::instance()->findByPath(hashAGName(first)), nullptr);
}

// A fresh profile's figure names no kit: an empty kit that plays nothing.
TEST_F(GameAvatarTest, ANullKitIsAnEmptyKit) {
    AvatarVisualRecord fresh = AvatarPreset::Girl1;
    fresh.m_animationKit = u"NULL";
    auto avatar = figure(fresh);
    EXPECT_EQ(avatar->playing(), nullptr);
    // The slot is empty, so the request changes nothing, and 40 s of frames bring no break either.
    avatar->playAnimation(GameAvatar::k_idleLoop, AGController::k_loop, true);
    runUntil(
        *avatar, [] { return false; }, 40000, 1000);
    EXPECT_EQ(avatar->playing(), nullptr);
    // A default description has no base avatar as well, so the figure has no skin, yet it goes
    // through the same build and show steps.
    auto bare = figure(AvatarVisualRecord());
    EXPECT_EQ(bare->playing(), nullptr);
    EXPECT_EQ(bare->m_skin, nullptr);
}

TEST_F(GameAvatarTest, ABadKitFileRaisesAClearError) {
    const std::string path = "Database/animation/Kit/male/Kit_GMR_ChM_AtP0000.xml";
    std::string noPass = m_memory.files[path];
    // The cut runs from the opening tag through the closing one, whose length is 7. The copy is
    // taken first because a later case overwrites the stored file.
    noPass.erase(noPass.find("<Pass"), noPass.find("</Pass>") + 7 - noPass.find("<Pass"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "System error, File 'Database/animation/Kit/male/Kit_Missing.xml' could not be loaded."},
        {"<root>", "System error, File '" + path + "' is not a valid XML file."},
        {noPass, "Could not go in section Pass"},
    };
    // One figure serves all three cases: a failed load must leave isLoading() false, or the figure
    // would stay in the loading state in which it takes no idle breaks.
    auto avatar = figure();
    for (const auto& [file, message] : cases) {
        FString kit = FString::fromUtf8(path);
        if (file.empty()) kit = u"Database/animation/Kit/male/Kit_Missing.xml";
        else m_memory.files[path] = file;
        // The error comes out of loadAnimationKit() itself, on the calling thread, before anything
        // is drained.
        EXPECT_EQ(testsupport::engineError([&] { avatar->loadAnimationKit(kit); }), message);
        EXPECT_FALSE(avatar->isLoading());
    }
}

// The application thread changes a shown figure's kit and builds other figures through the
// resource manager while the drawing thread's frames give back the animations of the kits
// replaced and of the figures deleted: every use is counted once, and all goes back in the end.
TEST_F(GameAvatarTest, KitsAndFiguresLoadWhileFramesGiveAnimationsBack) {
    const FString kits[2] = {u"Database/animation/Kit/male/Kit_GMR_ChM_AtN0000.xml",
                             u"Database/animation/Kit/male/Kit_GMR_ChM_AtP0000.xml"};
    auto shown = figure();
    std::atomic<bool> running{true};
    // Stands in for the drawing thread: it drains first and then updates inside an owner scope,
    // the order that frame() uses.
    std::thread drawing([&] {
        while (running.load()) {
            m_queue.drain();
            FThreadCallQueue::OwnerScope owner(m_queue);
            shown->update();
        }
    });
    for (int round = 0; round < 60; ++round) {
        // The kits alternate, so each load replaces the other one's animations while the second
        // thread may be in the middle of a frame. Round 59 is the last and odd, which leaves
        // kits[1] on the figure.
        shown->loadAnimationKit(kits[round % 2]);
        auto other = std::make_unique<GameAvatar>(&m_engine, AvatarPreset::Guy1);
        other->rebuild();
        // Ownership passes to the queue's owner thread, which deletes the figure; release() keeps
        // the unique_ptr from deleting it here as well.
        deleteObjectOnOwnerThread(other.release());
    }
    running = false;
    // The join must come before the next frame, or two threads would update the same figure.
    drawing.join();
    // The drawing thread may have stopped before the last requests were drained, so one frame
    // without any time applies what is left.
    frame(*shown, 0);
    EXPECT_EQ(shown->getVisual().m_animationKit, kits[1]);
    EXPECT_EQ(shown->slotAnimations(GameAvatar::k_menuLoop).size(), 2u);
    // The last figure must go first, since it still uses the animations of kits[1]. After that, a
    // file of either kit that the manager still finds means a use was counted too often or not
    // given back.
    shown.reset();
    for (const FString& kit : kits)
        for (const std::vector<std::string>& slot : GameAvatar::readKit(kit))
            for (const std::string& file : slot)
                EXPECT_EQ(AGResourceManager::instance()->findByPath(hashAGName(file)), nullptr) << file;
}

}  // namespace
