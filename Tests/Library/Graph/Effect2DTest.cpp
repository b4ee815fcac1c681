#include "Library/Graph/SceneObjectTesting.h"

#include "Graph/FEasing.h"
#include "Graph/FEffect2DGroup.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"

#include <vector>

using namespace scenetest;

namespace {

class Effect2D : public SceneFixture {
protected:
    // An end listener that counts its calls.
    FEffect2D::Listener counter(int& count) {
        auto counting = listener(
            &count, +[](int* n) { ++*n; });
        return makeSharedDelegate(counting.get());
    }

    PlainObject object;
};

// Shows frames by remembering them.
class FrameProxy final : public FFrameSequenceTarget {
public:
    std::int32_t frameCount() override { return 12; }
    void playFromOnOwnerThread(std::int32_t frame) override { shown.push_back(frame); }
    std::vector<std::int32_t> shown;
};

TEST_F(Effect2D, AMoveStepsLinearlyAndReachesItsEndOnlyWhenItFinishes) {
    FMoveEffect2D move;
    int ends = 0;
    move.addEndListener(counter(ends));
    move.setLinkedObject(&object);
    object.setRect({0, 0, 10, 5});
    move.start({100, 0}, 100, true, k_easeLinear);

    std::vector<std::int32_t> xs;
    for (int i = 0; i < 7; ++i) {
        move.update(0, 17);
        xs.push_back(object.getLeft());
    }
    EXPECT_EQ(xs, (std::vector<std::int32_t>{17, 34, 51, 68, 85, 100, 100}));
    EXPECT_EQ(object.getRect(), (FRect{100, 0, 110, 5}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(move.isRunning());
}

TEST_F(Effect2D, SpeedScalesEveryStepAndTheStepIsTruncated) {
    FMoveEffect2D move;
    move.setLinkedObject(&object);
    move.setSpeed(0.5f);
    move.start({100, 0}, 100, true, k_easeLinear);
    move.update(0, 17);
    EXPECT_EQ(object.getLeft(), 8);
    move.update(0, 17);
    EXPECT_EQ(object.getLeft(), 16);
    move.update(0, 0);  // no time, no step
    EXPECT_EQ(object.getLeft(), 16);
}

TEST_F(Effect2D, EasedMovesStartAtTheirStartAndNeverPassTheirEnd) {
    for (const std::int32_t curve : {k_easeOut, k_easeIn}) {
        FMoveEffect2D move;
        move.setLinkedObject(&object);
        object.setPosition({0, 0});
        move.start({1000, 0}, 1000, true, curve);
        move.update(0, 1);
        EXPECT_EQ(object.getLeft(), 0) << curve;
        std::int32_t last = 0;
        while (move.isRunning()) {
            move.update(0, 33);
            EXPECT_GE(object.getLeft(), last) << curve;
            EXPECT_LE(object.getLeft(), 1000) << curve;
            last = object.getLeft();
        }
        EXPECT_EQ(object.getLeft(), 1000);
    }
    // Other curve numbers move to (0, 0).
    FMoveEffect2D move;
    move.setLinkedObject(&object);
    object.setPosition({10, 10});
    move.start({20, 20}, 100, true, 7);
    move.update(0, 10);
    EXPECT_EQ(object.getPosition(), (FPoint{0, 0}));
}

TEST_F(Effect2D, ScrollAndRectangleTweensEaseTheirValuesAndFinishExactly) {
    TestGroup group(m_log, "g");
    FScrollEffect2D scroll;
    scroll.setLinkedObject(&group);
    scroll.start({0, -200}, 100, true, k_easeLinear);
    scroll.update(0, 50);
    EXPECT_EQ(group.getOffset(), (FPoint{0, -100}));
    scroll.update(0, 50);
    EXPECT_EQ(group.getOffset(), (FPoint{0, -200}));

    FRectTweenEffect2D tween;
    tween.setLinkedObject(&object);
    object.setRect({0, 0, 100, 100});
    tween.start({100, 100, 300, 300}, 100, true, k_easeLinear);
    tween.update(0, 50);  // centre (125, 125), size 150
    EXPECT_EQ(object.getRect(), (FRect{50, 50, 200, 200}));
    tween.update(0, 60);
    EXPECT_EQ(object.getRect(), (FRect{100, 100, 300, 300}));

    // A looping tween starts over; with no duration it ends instead of looping.
    object.setRect({0, 0, 100, 100});
    tween.setLoop(true);
    tween.start({100, 100, 300, 300}, 100, true, k_easeLinear);
    tween.update(0, 150);
    EXPECT_EQ(object.getRect(), (FRect{50, 50, 200, 200}));
    tween.start({1, 1, 2, 2}, 0, true, k_easeLinear);
    tween.update(0, 17);
    EXPECT_EQ(object.getRect(), (FRect{1, 1, 2, 2}));
    EXPECT_FALSE(tween.isRunning());
}

TEST_F(Effect2D, AScaleResizesAnObjectAboutItsCentreOrScalesAGroup) {
    object.setRect({0, 0, 100, 50});
    FScaleEffect2D scale;
    scale.setTarget(&object);
    scale.configure(2.0f, 100, true, k_easeLinear, -1.0f);
    scale.update(0, 50);  // 1.5: 150 x 75 about (50, 25)
    EXPECT_EQ(object.getRect(), (FRect{-25, -12, 125, 63}));
    scale.update(0, 50);
    EXPECT_EQ(object.getRect(), (FRect{-50, -25, 150, 75}));

    TestGroup group(m_log, "g");
    int ends = 0;
    scale.addEndListener(counter(ends));
    scale.setGroupTarget(&group);
    scale.configure(0.5f, 100, true, k_easeLinear, -1.0f);  // from the previous goal, 2
    scale.update(0, 50);
    EXPECT_EQ(group.getScale(), (FPointF{1.25f, 1.25f}));
    scale.configure(3.0f, 0, true, k_easeLinear, 1.0f);  // no duration: at once
    EXPECT_EQ(group.getScale(), (FPointF{3.0f, 3.0f}));
    EXPECT_EQ(ends, 1);
}

TEST_F(Effect2D, AFadeWithExtraTargetsNeverChangesTheMainTarget) {
    FFadeEffect2D fade;
    fade.setLinkedObject(&object);
    fade.fadeTo(0, 100, true, k_easeLinear);
    fade.update(0, 50);
    EXPECT_EQ(object.getAlpha(), 128);

    PlainObject a;
    PlainObject b;
    object.setAlpha(200);
    FFadeEffect2D extras;
    extras.setLinkedObject(&object);
    extras.addExtraTarget(&a);
    extras.addExtraTarget(&b);
    extras.setStartDelay(30);
    extras.fadeTo(100, 100, true, k_easeOut);
    extras.update(0, 17);
    extras.update(0, 17);
    EXPECT_EQ(a.getAlpha(), 255);  // still waiting for the start
    extras.update(0, 50);
    EXPECT_EQ(a.getAlpha(), 150);  // linear for the extra targets
    EXPECT_EQ(b.getAlpha(), 150);
    extras.update(0, 50);
    EXPECT_EQ(a.getAlpha(), 100);
    EXPECT_EQ(object.getAlpha(), 200);
    EXPECT_FALSE(extras.isRunning());
}

TEST_F(Effect2D, ARotationTurnsAGroupOrWritesItsValue) {
    TestGroup group(m_log, "g");
    FRotationEffect2D rotation;
    rotation.restartOnOwnerThread(&group);
    rotation.start(90.0f, 100, true);
    rotation.update(0, 50);
    EXPECT_FLOAT_EQ(group.getRotation(), 45.0f);
    rotation.update(0, 50);
    EXPECT_FLOAT_EQ(group.getRotation(), 90.0f);

    float value = 10.0f;
    rotation.setValueTarget(&value);
    rotation.start(-10.0f, 100, true);
    rotation.update(0, 25);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_FLOAT_EQ(group.getRotation(), 90.0f);
}

TEST_F(Effect2D, ABlinkFollowsItsCosineAndEndsOpaque) {
    FBlinkEffect2D blink;
    blink.setLinkedObject(&object);
    blink.start(0, 0, 0, 1000, true);
    EXPECT_EQ(blink.alphaAt(0), 255);
    EXPECT_EQ(blink.alphaAt(500), 0);  // 128 * cos(3.1415925) + 127 lies just above -1
    EXPECT_EQ(blink.alphaAt(250), 127);

    object.setVisible(0);
    blink.start(0, 483, 0, 1000, true);
    blink.update(0, 17);
    EXPECT_EQ(object.getAlpha(), 0);
    EXPECT_TRUE(object.isVisible());

    int ends = 0;
    blink.addEndListener(counter(ends));
    blink.start(100, 0, 100, 1000, true);
    blink.update(0, 120);
    EXPECT_EQ(object.getAlpha(), 255);
    EXPECT_EQ(ends, 1);
}

TEST_F(Effect2D, ADelayOfZeroFinishesAtTheFirstStepWithTime) {
    FDelayEffect2D delay;
    int ends = 0;
    delay.addEndListener(counter(ends));
    delay.setDelayOnOwnerThread(0, true);
    delay.update(0, 0);
    EXPECT_EQ(ends, 0);
    delay.update(0, 1);
    EXPECT_EQ(ends, 1);

    delay.start(50, true);
    for (int i = 0; i < 5; ++i) delay.update(0, 17);
    EXPECT_EQ(ends, 2);
}

// A repeating delay ends once for every delay that passes, the time a step goes past an end
// counting toward the next: its ends keep the delay's rhythm whatever the steps' lengths, until it
// is paused or started anew. A delay of 0 ends once a step.
TEST_F(Effect2D, ARepeatingDelayKeepsItsRhythmAcrossSteps) {
    FDelayEffect2D delay;
    int ends = 0;
    delay.addEndListener(counter(ends));
    delay.startRepeating(40);
    for (int step = 1; step <= 30; ++step) {
        delay.update(0, 17);
        ASSERT_EQ(ends, step * 17 / 40) << "after " << step * 17 << " ms";
    }
    EXPECT_TRUE(delay.isRunning());
    delay.update(0, 130);  // 640 ms: three more ends in one step
    EXPECT_EQ(ends, 16);
    delay.pause();
    delay.update(0, 100);
    EXPECT_EQ(ends, 16);

    delay.start(50, true);  // a plain delay again: one end, then it stops
    delay.update(0, 120);
    EXPECT_EQ(ends, 17);
    EXPECT_FALSE(delay.isRunning());

    delay.startRepeating(0);
    for (int step = 0; step < 3; ++step) delay.update(0, 17);
    EXPECT_EQ(ends, 20);
}

TEST_F(Effect2D, AFrameSequenceStepsFrameByFrameCallingTheFramesListeners) {
    FrameProxy proxy;
    FFrameSequenceEffect2D sequence;
    sequence.setProxy(&proxy);
    sequence.start(0, 9, 1000, false);
    std::vector<int> heard(10, 0);
    for (int frame : {1, 2, 3}) sequence.addFrameListener(frame, counter(heard[frame]));
    sequence.resume();

    sequence.update(0, 250);
    EXPECT_EQ(sequence.currentFrame(), 2);
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(proxy.shown, (std::vector<std::int32_t>{0, 2}));

    sequence.update(0, 800);  // past the end: the rest is shown without listeners
    EXPECT_EQ(proxy.shown, (std::vector<std::int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(heard[3], 0);
    EXPECT_FALSE(sequence.isRunning());

    // Last -1 is the animation's last frame; a loop starts over at the first.
    proxy.shown.clear();
    sequence.start(4, -1, 800, true);
    sequence.resume();
    sequence.update(0, 900);  // 100 ms into the second round: (11 - 4 + 1) * 100 / 800 = 1
    EXPECT_EQ(sequence.currentFrame(), 5);
    EXPECT_EQ(proxy.shown, (std::vector<std::int32_t>{4, 4, 5}));
}

TEST_F(Effect2D, AnEffectGroupFinishesInTheFirstStepWithoutARunningChild) {
    FDelayEffect2D shortDelay;
    FDelayEffect2D longDelay;
    shortDelay.start(17, false);
    longDelay.start(34, false);
    FEffectGroup2D group;
    group.add(&shortDelay);
    group.appendOnOwnerThread(&longDelay);
    int ends = 0;
    group.addEndListener(counter(ends));
    group.resume();
    EXPECT_TRUE(shortDelay.isRunning());

    group.update(0, 17);
    EXPECT_FALSE(shortDelay.isRunning());
    group.update(0, 17);
    EXPECT_FALSE(longDelay.isRunning());
    EXPECT_EQ(ends, 0);
    group.update(0, 17);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(group.isRunning());
}

TEST_F(Effect2D, APulseRisesToItsHighThenFallsToItsLowAndFinishes) {
    TestGroup group(m_log, "g");
    group.setVisible(0);
    FPulseEffect2D pulse;
    pulse.setTarget(&group);
    pulse.setRangeOnOwnerThread(0.5f, 2.0f);
    int ends = 0;
    pulse.addEndListener(counter(ends));
    pulse.resume();
    EXPECT_TRUE(group.isVisible());

    pulse.update(0, 1);
    EXPECT_GE(group.getScale().x, 1.0f);
    EXPECT_LT(group.getScale().x, 1.01f);
    pulse.update(0, 149);  // 5 x 30 ms up
    EXPECT_EQ(group.getScale(), (FPointF{2.0f, 2.0f}));
    EXPECT_EQ(pulse.phase(), 2);
    pulse.update(0, 75);
    EXPECT_GT(group.getScale().x, 0.5f);
    EXPECT_LT(group.getScale().x, 2.0f);
    pulse.update(0, 75);
    EXPECT_EQ(group.getScale(), (FPointF{0.5f, 0.5f}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(pulse.isRunning());
}

TEST_F(Effect2D, AnEffectStartedFromTheApplicationThreadChangesTheSceneOnlyAtTheNextDrain) {
    SceneTestLoop mainThread(m_queue);
    TestCallQueueService service(m_queue, &mainThread);
    TestGroup group(m_log, "g");
    auto* target = addTo<TestObject>(group, m_log, "target");
    const FSharedPtr<FMoveEffect2D> move = FSharedPtr<FMoveEffect2D>::wrap(new FMoveEffect2D);
    move->setLinkedObject(target);
    group.addChildOnOwnerThread(move);
    mainThread.runAndWait([&] { group.attach(); });
    ASSERT_TRUE(move->isMarshalled());
    auto frame = [&] { mainThread.frame([&] { group.update(0, 17); }); };

    move->startOnOwnerThread({100, 0}, 100, true, k_easeLinear);
    frame();
    EXPECT_EQ(target->getLeft(), 0);
    EXPECT_FALSE(move->isRunning());
    service.flushCalls();
    EXPECT_TRUE(move->isRunning());
    frame();
    EXPECT_EQ(target->getLeft(), 17);
    mainThread.runAndWait([&] { group.detach(); });
}

}  // namespace
