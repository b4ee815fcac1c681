#include "Library/Graph/SceneObjectTesting.h"

#include "Graph/FEasing.h"
#include "Graph/FEffect2DGroup.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"

#include <functional>
#include <memory>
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

// The speed scales every step; the effect's clock counts whole milliseconds, and the fraction a
// step leaves over counts toward the next one.
TEST_F(Effect2D, SpeedScalesEveryStepKeepingTheFractions) {
    FMoveEffect2D move;
    move.setLinkedObject(&object);
    move.setSpeed(0.5f);
    move.start({100, 0}, 100, true, k_easeLinear);
    move.update(0, 17);
    EXPECT_EQ(object.getLeft(), 8);
    move.update(0, 17);
    EXPECT_EQ(object.getLeft(), 17);
    move.update(0, 0);  // no time, no step
    EXPECT_EQ(object.getLeft(), 17);
    for (int i = 0; i < 64; ++i) move.update(0, 1);  // steps shorter than the clock's millisecond
    EXPECT_EQ(object.getLeft(), 49);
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
    EXPECT_EQ(a.getAlpha(), 255);  // still waiting for the start
    extras.update(0, 17);
    EXPECT_EQ(a.getAlpha(), 196);  // the 4 ms past the delay are the fade's, linear for the extra targets
    EXPECT_EQ(b.getAlpha(), 196);
    extras.update(0, 46);
    EXPECT_EQ(a.getAlpha(), 150);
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

    group.update(17, 17);
    EXPECT_FALSE(shortDelay.isRunning());
    group.update(34, 17);
    EXPECT_FALSE(longDelay.isRunning());
    EXPECT_EQ(ends, 0);
    group.update(51, 17);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(group.isRunning());
    EXPECT_EQ(group.endedAt(), 34);  // its time ran out with its last child's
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

// Every timed effect ends in the step in which its time has passed, whatever the lengths of the
// steps: no step's time is lost, neither where an effect hands over inside itself (a fade's start
// delay, a pulse's rise) nor in a speed's fractions. A group ends in the step after its last child.
TEST_F(Effect2D, EachEffectEndsInTheStepInWhichItsTimePassesWhateverTheSteps) {
    TestGroup group(m_log, "g");
    FrameProxy proxy;
    struct Case {
        const char* what;
        std::int32_t total;  // ms of steps until the end
        std::function<std::unique_ptr<FEffect2D>()> make;
        int stepsLater = 0;
    };
    const auto made = [](auto* effect) { return std::unique_ptr<FEffect2D>(effect); };
    std::vector<std::unique_ptr<FDelayEffect2D>> children;
    const Case cases[] = {
        {"move", 500,
         [&] {
             auto* e = new FMoveEffect2D;
             e->setLinkedObject(&object);
             e->start({100, 0}, 500, true, k_easeLinear);
             return made(e);
         }},
        {"eased move at half speed", 1000,
         [&] {
             auto* e = new FMoveEffect2D;
             e->setLinkedObject(&object);
             e->setSpeed(0.5f);
             e->start({100, 0}, 500, true, k_easeOut);
             return made(e);
         }},
        {"scroll", 400,
         [&] {
             auto* e = new FScrollEffect2D;
             e->setLinkedObject(&group);
             e->start({0, 50}, 400, true, k_easeIn);
             return made(e);
         }},
        {"rectangle", 300,
         [&] {
             auto* e = new FRectTweenEffect2D;
             e->setLinkedObject(&object);
             e->start({0, 0, 40, 40}, 300, true, k_easeOut);
             return made(e);
         }},
        {"scale", 350,
         [&] {
             auto* e = new FScaleEffect2D;
             e->setTarget(&object);
             e->configure(2.0f, 350, true, k_easeLinear, -1.0f);
             return made(e);
         }},
        {"fade", 450,
         [&] {
             auto* e = new FFadeEffect2D;
             e->setLinkedObject(&object);
             e->fadeTo(0, 450, true, k_easeOut);
             return made(e);
         }},
        {"fade after a start delay", 330,
         [&] {
             auto* e = new FFadeEffect2D;
             e->setLinkedObject(&object);
             e->setStartDelay(130);
             e->fadeTo(0, 200, true, k_easeLinear);
             return made(e);
         }},
        {"rotation", 260,
         [&] {
             auto* e = new FRotationEffect2D;
             e->restart(&group);
             e->start(90.0f, 260, true);
             return made(e);
         }},
        {"blink", 380,
         [&] {
             auto* e = new FBlinkEffect2D;
             e->setLinkedObject(&object);
             e->start(0, 0, 380, 100, true);
             return made(e);
         }},
        {"delay at three quarters speed", 400,
         [&] {
             auto* e = new FDelayEffect2D;
             e->setSpeed(0.75f);
             e->start(300, true);
             return made(e);
         }},
        {"frame sequence", 520,
         [&] {
             auto* e = new FFrameSequenceEffect2D;
             e->setProxy(&proxy);
             e->start(0, 9, 520, false);
             e->resume();
             return made(e);
         }},
        {"pulse", 120 + 210,
         [&] {
             auto* e = new FPulseEffect2D;
             e->setTarget(&group);
             e->setRange(0.5f, 2.0f);
             e->setTimes(4.0f, 7.0f);  // units of 30 ms
             e->resume();
             return made(e);
         }},
        {"group", 290,
         [&] {
             auto* e = new FEffectGroup2D;
             for (const std::int32_t ms : {170, 290}) {
                 children.push_back(std::make_unique<FDelayEffect2D>());
                 children.back()->start(ms, false);
                 e->add(children.back().get());
             }
             e->resume();
             return made(e);
         },
         1},
    };
    const std::vector<std::int32_t> patterns[] = {{1, 33, 7, 50, 3, 120, 16, 2, 61, 9}, {17}, {250, 1, 1, 40}, {90}};
    for (const Case& c : cases) {
        for (const std::vector<std::int32_t>& steps : patterns) {
            SCOPED_TRACE(testing::Message() << c.what << ", steps from " << steps.front() << " ms");
            object.setRect({0, 0, 20, 20});
            const std::unique_ptr<FEffect2D> effect = c.make();
            int ends = 0;
            effect->addEndListener(counter(ends));
            std::int32_t time = 0;
            int due = -1;  // the step in which the effect's time has passed
            int step = 0;
            for (; ends == 0 && step < 1000; ++step) {
                time += steps[static_cast<std::size_t>(step) % steps.size()];
                if (due < 0 && time >= c.total) due = step;
                effect->update(0, steps[static_cast<std::size_t>(step) % steps.size()]);
            }
            EXPECT_EQ(ends, 1);
            EXPECT_EQ(step - 1, due + c.stepsLater) << "ended after " << time << " ms";
            EXPECT_FALSE(effect->isRunning());
        }
    }
}

// Two delays of 100 and 200 ms, the second started by the first one's end.
struct Chain {
    FDelayEffect2D* first;
    FDelayEffect2D* second;
    int startIn;  // frames from the first one's end until the second starts; 0: at once
};

void startSecond(Chain* chain) {
    chain->second->start(200, true);
    chain->second->countFrom(chain->first->endedAt());
}

// An effect started by another's end, counting from when that one's time ran out, ends in the
// frame in which both times have passed: whether it is stepped in the frame of the first one's
// end (after it in the update set: with no time left of that frame when the first one ended just
// at its end) or from the next, or started frames later (a posted step).
TEST_F(Effect2D, AnEffectCountingFromAnothersEndKeepsTheChainsTime) {
    const std::vector<std::int32_t> patterns[] = {{7, 33, 50, 3, 120, 16}, {50}};
    for (const bool secondFirst : {false, true}) {
        for (const int late : {0, 2}) {
            for (const std::vector<std::int32_t>& frames : patterns) {
                SCOPED_TRACE(testing::Message() << (secondFirst ? "second" : "first") << " in the set first, started "
                                                << late << " frames late, frames from " << frames.front() << " ms");
                TestGroup group(m_log, "g");
                const auto first = makeSharedPtr<FDelayEffect2D>();
                const auto second = makeSharedPtr<FDelayEffect2D>();
                group.addChildOnOwnerThread(secondFirst ? second : first);
                group.addChildOnOwnerThread(secondFirst ? first : second);
                Chain chain{first.get(), second.get(), late};
                auto onFirstEnd = listener(
                    &chain, +[](Chain* c) {
                        if (c->startIn == 0) startSecond(c);
                    });
                first->addEndListener(makeSharedDelegate(onFirstEnd.get()));
                int ends = 0;
                second->addEndListener(counter(ends));
                first->start(100, true);

                std::int32_t now = 1000;
                std::int32_t dt = 0;
                bool firstEnded = false;
                for (int frame = 0; ends == 0 && frame < 100; ++frame) {
                    dt = frames[static_cast<std::size_t>(frame) % frames.size()];
                    now += dt;
                    group.update(now, dt);
                    if (!firstEnded && !first->isRunning()) {
                        firstEnded = true;
                        EXPECT_EQ(first->endedAt(), 1100);
                    } else if (firstEnded && chain.startIn > 0 && --chain.startIn == 0) {
                        startSecond(&chain);
                    }
                }
                EXPECT_EQ(ends, 1);
                EXPECT_GE(now, 1300);  // in the frame in which 100 + 200 ms have passed
                EXPECT_LT(now - dt, 1300);
            }
        }
    }
}

// The main thread's drain and frame as the application thread meets them between any two records
// it writes: once armed, the queue's waker (which runs on the writing thread after every record)
// drains and updates one frame of 17 ms with the writing thread as the draining thread.
struct DrainAfterEveryRecord {
    FThreadCallQueue* queue = nullptr;
    FSceneGroup2D* group = nullptr;
    std::int32_t now = 1000;
    bool armed = false;

    void frame() {
        FThreadCallQueue::OwnerScope owner(*queue);
        queue->drain();
        now += 17;
        group->update(now, 17);
    }
};

// A chain's link started from the application thread counts from the end of the link before
// whatever the drains: its start and its mark are one record, so that no drain and frame come
// between them (the link once ran that frame before its mark too, and ended a frame early). For
// each set-up a chain's link starts with: a link of 200 ms after one of 100 ms ends 300 ms after
// the chain began.
TEST_F(Effect2D, AChainsLinkStartedFromTheApplicationThreadCountsFromTheEndBeforeWhateverTheDrains) {
    DrainAfterEveryRecord drains;
    auto waker = listener(
        &drains, +[](DrainAfterEveryRecord* d) {
            if (d->armed) d->frame();
        });
    FThreadCallQueue queue(waker.get());
    TestCallQueueService service(queue);
    FrameProxy proxy;
    FDelayEffect2D children[2];
    struct Link {
        const char* what;
        FSceneObjectRef keep;
        FEffect2D* effect;
        std::function<void(std::int32_t from)> start;
    };
    const auto delay = makeSharedPtr<FDelayEffect2D>();
    const auto fade = makeSharedPtr<FFadeEffect2D>();
    fade->setLinkedObject(&object);
    const auto move = makeSharedPtr<FMoveEffect2D>();
    move->setLinkedObject(&object);
    const auto tween = makeSharedPtr<FRectTweenEffect2D>();
    tween->setLinkedObject(&object);
    const auto frames = makeSharedPtr<FFrameSequenceEffect2D>();
    frames->setProxy(&proxy);
    const auto group = makeSharedPtr<FEffectGroup2D>();
    for (FDelayEffect2D& child : children) group->add(&child);
    const Link links[] = {
        {"delay", delay, delay.get(),
         [&](std::int32_t from) { delay->startFromOnOwnerThread(from, &FDelayEffect2D::start, 200, true); }},
        {"fade", fade, fade.get(),
         [&](std::int32_t from) {
             fade->startFromOnOwnerThread(from, &FFadeEffect2D::fadeTo, 0, 200, true, k_easeLinear);
         }},
        {"move", move, move.get(),
         [&](std::int32_t from) {
             move->startFromOnOwnerThread(from, &FMoveEffect2D::start, FPoint{100, 0}, 200, true, k_easeLinear);
         }},
        {"rectangle tween", tween, tween.get(),
         [&](std::int32_t from) {
             tween->startFromOnOwnerThread(from, &FRectTweenEffect2D::start, FRect{0, 0, 40, 40}, 200, true, k_easeOut);
         }},
        {"frame sequence", frames, frames.get(),
         [&](std::int32_t from) {
             frames->startFromOnOwnerThread(from, &FFrameSequenceEffect2D::play, 0, 9, 200, false);
         }},
        {"group", group, group.get(),
         [&](std::int32_t from) {
             children[0].start(120, false);
             children[1].start(200, false);
             group->startFromOnOwnerThread(from, &FEffect2D::resume);
         }},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.what);
        TestGroup scene(m_log, "scene");
        const auto first = makeSharedPtr<FDelayEffect2D>();
        scene.addChildOnOwnerThread(first);
        scene.addChildOnOwnerThread(link.keep);
        drains = {&queue, &scene};
        {
            FThreadCallQueue::OwnerScope owner(queue);
            scene.attach();
            first->start(100, true);
        }
        ASSERT_TRUE(link.effect->isMarshalled());
        object.setRect({0, 0, 20, 20});
        int ends = 0;
        link.effect->addEndListener(counter(ends));

        for (int frame = 0; first->isRunning() && frame < 100; ++frame) drains.frame();
        ASSERT_EQ(first->endedAt(), 1100);
        drains.armed = true;
        link.start(first->endedAt());
        drains.armed = false;
        for (int frame = 0; ends == 0 && frame < 100; ++frame) drains.frame();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(link.effect->endedAt(), 1300);
        FThreadCallQueue::OwnerScope owner(queue);
        scene.detach();
    }
}

// A run's end listeners are called once: a finish that comes after the effect's time ran out (a
// player's act in that very frame, say) neither calls them again nor puts the end value back on
// a target changed since. A new start begins a new run, which a finish may end early, once.
TEST_F(Effect2D, AFinishAfterTheRunsEndDoesNothing) {
    TestGroup group(m_log, "g");
    FrameProxy proxy;
    FDelayEffect2D children[2];
    struct Case {
        const char* what;
        std::unique_ptr<FEffect2D> effect;
        std::function<void()> start;
    };
    std::vector<Case> cases;
    auto* move = new FMoveEffect2D;
    move->setLinkedObject(&object);
    cases.push_back({"move", std::unique_ptr<FEffect2D>(move), [=] {
                         move->start({100, 0}, 100, true, k_easeLinear);
                     }});
    auto* fade = new FFadeEffect2D;
    fade->setLinkedObject(&object);
    cases.push_back({"fade", std::unique_ptr<FEffect2D>(fade), [=] { fade->fadeTo(0, 100, true, k_easeLinear); }});
    auto* delay = new FDelayEffect2D;
    cases.push_back({"delay", std::unique_ptr<FEffect2D>(delay), [=] { delay->start(100, true); }});
    auto* blink = new FBlinkEffect2D;
    blink->setLinkedObject(&object);
    cases.push_back({"blink", std::unique_ptr<FEffect2D>(blink), [=] { blink->start(0, 0, 100, 60, true); }});
    auto* frames = new FFrameSequenceEffect2D;
    frames->setProxy(&proxy);
    cases.push_back({"frame sequence", std::unique_ptr<FEffect2D>(frames), [=] {
                         frames->start(0, 9, 100, false);
                         frames->resume();
                     }});
    auto* pulse = new FPulseEffect2D;
    pulse->setTarget(&group);
    cases.push_back({"pulse", std::unique_ptr<FEffect2D>(pulse), [=] { pulse->resume(); }});
    auto* both = new FEffectGroup2D;
    for (FDelayEffect2D& child : children) both->add(&child);
    cases.push_back({"group", std::unique_ptr<FEffect2D>(both), [&children, both] {
                         children[0].start(60, false);
                         children[1].start(100, false);
                         both->resume();
                     }});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ends = 0;
        c.effect->addEndListener(counter(ends));
        object.setRect({0, 0, 20, 20});
        object.setAlpha(255);
        c.start();
        for (int step = 0; c.effect->isRunning() && step < 100; ++step) c.effect->update(0, 40);
        ASSERT_EQ(ends, 1);
        // Changed since the end: a late finish leaves it so.
        object.setRect({5, 5, 25, 25});
        object.setAlpha(77);
        group.setScale(3.0f, 3.0f);
        const std::size_t shown = proxy.shown.size();
        c.effect->finishOnOwnerThread();
        c.effect->finish();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(object.getRect(), (FRect{5, 5, 25, 25}));
        EXPECT_EQ(object.getAlpha(), 77);
        EXPECT_EQ(proxy.shown.size(), shown);
        EXPECT_FLOAT_EQ(group.getScale().x, 3.0f);
        EXPECT_FALSE(c.effect->isRunning());

        // Started again and finished before its time: its listeners once more, and only once.
        c.start();
        c.effect->update(0, 10);
        c.effect->finish();
        c.effect->finishOnOwnerThread();
        EXPECT_EQ(ends, 2);
        EXPECT_FALSE(c.effect->isRunning());
    }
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
