/*
 * Tests a 2D scene object alone and inside a screen: geometry, pointer events, dragging, focus,
 * cursors and calls queued for another thread. Test objects append their events and hooks to the
 * fixture's shared log, and comparing a whole log checks order and rules out extra calls. Set-up
 * writes to that log too, so a test that compares it clears it first. Drag tests send pointer
 * events to the screen, which passes them to the child under the pointer; other tests call the
 * object's handlers directly. Once an object is attached, its queued setters take effect only when
 * the fixture drains the queue.
 */
#include "Library/Graph/SceneObjectTesting.h"
#include "Support/Engine/CursorService.h"

#include "Modules/Input/FCursor.h"
#include "Modules/Input/FInputModule.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace scenetest;

namespace {

class SceneObject2D : public SceneFixture {};

TEST_F(SceneObject2D, HitTestIsHalfOpenAndAnInputTransparentObjectMissesEverywhere) {
    TestObject object(m_log, "o");
    // Left and top belong to the rectangle, right and bottom do not: (29,39) is the last pixel
    // inside, while x = 30 or y = 40 already misses.
    object.setRect({10, 20, 30, 40});
    const struct {
        FPoint point;
        bool hit;
    } cases[] = {{{10, 20}, true},  {{29, 39}, true}, {{30, 25}, false},
                 {{15, 40}, false}, {{9, 25}, false}, {{15, 19}, false}};
    for (const auto& c : cases) EXPECT_EQ(object.hitTest(c.point), c.hit) << text(c.point);

    // The same points are used again, so the two that hit before must now miss as well.
    object.setIgnoreInput(1);
    for (const auto& c : cases) EXPECT_FALSE(object.containsPoint(c.point)) << text(c.point);
}

// Unlike the hit test, overlap counts the right and bottom edges: with a ending at x = 10, a
// neighbour starting at 10 overlaps and one starting at 11 does not. Touching at a single corner,
// as {-5,-5,0,0} does, is enough.
TEST_F(SceneObject2D, RectanglesThatShareAnEdgeOverlapAndOnesAPixelApartDoNot) {
    TestObject a(m_log, "a");
    TestObject b(m_log, "b");
    a.setRect({0, 0, 10, 10});
    const struct {
        FRect other;
        bool overlaps;
    } cases[] = {{{10, 0, 20, 10}, true},  {{11, 0, 20, 10}, false}, {{0, 10, 10, 20}, true},
                 {{0, 11, 10, 20}, false}, {{-5, -5, 0, 0}, true},   {{2, 2, 4, 4}, true}};
    for (const auto& c : cases) {
        b.setRect(c.other);
        EXPECT_EQ(a.overlaps(b), c.overlaps) << c.other.left << "," << c.other.top;
        // Asked the other way round, the answer must be the same.
        EXPECT_EQ(b.overlaps(a), c.overlaps);
    }
}

TEST_F(SceneObject2D, RectangleSettersChangeWhatTheyPromiseAndCallTheirHooks) {
    // The size hook comes before the geometry hook, and a change that keeps width and height calls
    // only the latter.
    const Log both{"o size", "o geometry"};
    const Log geometry{"o geometry"};
    const struct {
        const char* name;
        std::function<void(FSceneObject2D&)> change;
        FRect expected;
        Log hooks;
    } cases[] = {
        {"same rect",
         [](FSceneObject2D& o) {
             // Setting the rectangle it already has must call no hook at all.
             o.setRect({10, 20, 30, 60});
         },
         {10, 20, 30, 60},
         {}},
        {"new rect",
         [](FSceneObject2D& o) {
             o.setRect({0, 0, 5, 5});
         },
         {0, 0, 5, 5},
         both},
        {"position",
         [](FSceneObject2D& o) {
             o.setPosition({1, 2});
         },
         {1, 2, 21, 42},
         geometry},
        {"move",
         [](FSceneObject2D& o) {
             o.moveBy({5, -5});
         },
         {15, 15, 35, 55},
         geometry},
        {"left", [](FSceneObject2D& o) { o.setLeft(0); }, {0, 20, 20, 60}, geometry},
        {"top-left",
         [](FSceneObject2D& o) {
             // Moves only the corner while right and bottom stay, so the size grows from 20 x 40
             // to 30 x 60 and both hooks run. The left setter above instead shifts the whole
             // object and keeps its width.
             o.setTopLeft({0, 0});
         },
         {0, 0, 30, 60},
         both},
        {"size",
         [](FSceneObject2D& o) {
             o.setSize({4, 6});
         },
         {10, 20, 14, 26},
         both},
        {"width", [](FSceneObject2D& o) { o.setWidth(5); }, {10, 20, 15, 60}, both},
        {"height", [](FSceneObject2D& o) { o.setHeight(7); }, {10, 20, 30, 27}, both},
        {"centre",
         [](FSceneObject2D& o) {
             // Half of 20 x 40 on each side of the origin gives {-10,-20,10,20}.
             o.setCenter({0, 0});
         },
         {-10, -20, 10, 20},
         geometry},
    };
    for (const auto& c : cases) {
        TestObject object(m_log, "o");
        object.setRect({10, 20, 30, 60});
        // Drops what the starting rectangle logged, leaving only the hooks of the change under
        // test.
        m_log.clear();
        c.change(object);
        EXPECT_EQ(object.getRect(), c.expected) << c.name;
        EXPECT_EQ(m_log, c.hooks) << c.name;
    }
}

TEST_F(SceneObject2D, ARectangleReadFromAnotherThreadIsNeverHalfWritten) {
    PlainObject object;
    const FRect a{0, 0, 10, 10};
    // Differs from a in all four fields, so any mix of the two, such as left -500 with right 10,
    // equals neither and counts as torn.
    const FRect b{-500, 700, 9000, 12345};
    object.setRect(a);
    std::atomic<bool> done{false};
    std::atomic<bool> reading{false};
    std::thread writer([&] {
        while (!reading) std::this_thread::yield();  // the writes start once the reader runs
        for (int i = 0; i < 1000000; ++i) object.setRect(i % 2 ? a : b);
        done = true;
    });
    int torn = 0;
    while (!done) {
        const FRect r = object.getRect();
        if (!(r == a) && !(r == b)) ++torn;
        // Releases the writer after the first read. Without it the writer would yield forever,
        // done would stay false and this loop would not end.
        reading = true;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(SceneObject2D, PointerListenersReceiveTheObjectFirst) {
    TestObject object(m_log, "o");
    Log heard;
    // Serves both press and release, as the next one serves enter and move; the differing
    // positions tell the calls apart in the log.
    auto down = listener(
        &heard, +[](Log* log, FSceneObject2D*, std::int32_t device, std::int32_t code, const FPoint& p) {
            log->push_back("down " + std::to_string(device) + " " + std::to_string(code) + " " + text(p));
        });
    auto enter = listener(
        &heard, +[](Log* log, FSceneObject2D*, std::int32_t device, const FPoint& p) {
            log->push_back("enter/move " + std::to_string(device) + " " + text(p));
        });
    auto leave = listener(
        &heard, +[](Log* log, FSceneObject2D* o, std::int32_t device) {
            // Logging the width, 33 here, shows that the object passed in is really the one that
            // was left.
            log->push_back("leave " + std::to_string(device) + " " + std::to_string(o->getWidth()));
        });
    object.setRect({0, 0, 33, 1});
    object.setPressHandler(down.get());
    object.setPointerUpListener(down.get());
    object.setPointerEnterListener(enter.get());
    object.setPointerMoveListener(enter.get());
    object.setPointerLeaveListener(leave.get());

    object.onPointerEnter(2, {1, 1});
    object.onPointerMove(2, {2, 1});
    object.onPointerDown(2, 9, {3, 1});
    object.onPointerUp(2, 9, {4, 1});
    object.onPointerLeave(2);
    EXPECT_EQ(heard,
              (Log{"enter/move 2 (1,1)", "enter/move 2 (2,1)", "down 2 9 (3,1)", "down 2 9 (4,1)", "leave 2 33"}));
}

TEST_F(SceneObject2D, SelectCodesStartADragThatCapturesTheDevice) {
    for (const std::int32_t code : {6, 8, 13, 19, 9, 10}) {
        // A new screen for each code keeps a capture from carrying over to the next.
        TestScreen screen(m_log, "screen");
        screen.setRect({0, 0, 800, 600});
        auto* object = addTo<TestObject>(screen, m_log, "o");
        object->setRect({100, 100, 150, 150});
        object->setDraggable(true);
        screen.onPointerDown(1, code, {110, 120});
        const bool selects = code != 9 && code != 10;
        EXPECT_EQ(object->isDragging(), selects) << code;
        EXPECT_EQ(screen.captured(1), selects ? object : nullptr) << code;
    }
}

TEST_F(SceneObject2D, ADropCallsTheOverlappedTargetsAndSnapsBackOnlyWithSnapBackOne) {
    for (const std::int32_t snapBack : {1, 0, 2}) {
        TestScreen screen(m_log, "screen");
        screen.setRect({0, 0, 800, 600});
        auto* target = addTo<TestObject>(screen, m_log, "target");
        auto* far = addTo<TestObject>(screen, m_log, "far");
        auto* object = addTo<TestObject>(screen, m_log, "o");
        target->setRect({300, 300, 350, 350});
        far->setRect({600, 0, 650, 50});
        object->setRect({100, 100, 150, 150});
        object->setDraggable(true);
        object->setSnapBack(snapBack);
        object->addDropTarget(target);
        object->addDropTarget(far);
        Log drops;
        auto onDrop = listener(
            &drops, +[](Log* log, FSceneObject2D*, FSceneObject2D* t, std::int32_t device) {
                log->push_back(std::to_string(t->getLeft()) + " " + std::to_string(device));
            });
        auto onEnd = listener(
            &drops, +[](Log* log, FSceneObject2D*, std::int32_t) { log->push_back("end"); });
        object->setOverTargetListener(onDrop.get());
        object->setDroppedListener(onDrop.get());
        object->setDragEndListener(onEnd.get());

        screen.onPointerDown(0, 8, {110, 110});
        // The press was 10 pixels right of and below the object's corner, and the drag keeps that
        // offset: 305 - 10 = 295. The object now spans 295 to 345, overlapping the target at 300
        // but not the far one.
        screen.onPointerMove(0, {305, 305});
        EXPECT_EQ(object->getPosition(), (FPoint{295, 295}));
        screen.onPointerUp(0, 8, {305, 305});

        EXPECT_EQ(drops, (Log{"300 0", "300 0", "end"})) << snapBack;
        EXPECT_EQ(screen.captured(0), nullptr);
        EXPECT_FALSE(object->isDragging());
        // Only the value 1 returns the object to its start; 2 acts like 0 and leaves it where it
        // was dropped.
        EXPECT_EQ(object->getPosition(), (snapBack == 1 ? FPoint{100, 100} : FPoint{295, 295})) << snapBack;
    }
}

TEST_F(SceneObject2D, FocusLightsTheObjectAsAPointerOverItsCentreWould) {
    TestObject object(m_log, "o");
    object.setRect({7, 7, 108, 58});
    m_log.clear();
    object.onFocus(true);
    object.onFocus(false);
    // The position is relative to the object: its size is 101 x 51, halved in whole numbers to
    // (50,25), without the offset of 7.
    EXPECT_EQ(m_log, (Log{"o focus", "o move 0 (50,25)", "o blur", "o leave 0"}));
}

TEST_F(SceneObject2D, EnteringWithTheMouseShowsTheObjectsCursor) {
    CursorService input;
    TestObject object(m_log, "o");
    const FSharedPtr<FCursor> cursor = FSharedPtr<FCursor>::wrap(new FCursor(nullptr, true));
    object.setCursorImage(1, cursor);
    // Devices 1 and 7 get a cursor but device 0 does not, so entering with device 0 has nothing to
    // show yet.
    object.setCursorImage(7, cursor);
    object.onPointerEnter(0, {0, 0});
    EXPECT_TRUE(input.shown.isNull());
    object.onPointerEnter(1, {0, 0});  // only the mouse's cursor is shown
    EXPECT_TRUE(input.shown.isNull());

    object.setCursorImage(0, cursor);
    object.onPointerEnter(0, {0, 0});
    EXPECT_TRUE(input.shown == cursor);
    object.clearStateImage(1);
    EXPECT_TRUE(object.cursorImage(1).isNull());
}

TEST_F(SceneObject2D, TwinsOfALiveObjectWaitForTheDrainAndVisibilityAsksForAFlush) {
    TestObject object(m_log, "o");
    object.setRectOnOwnerThread({1, 2, 3, 4});
    EXPECT_EQ(object.getRect(), (FRect{1, 2, 3, 4}));  // not live yet: at once

    object.attach();
    object.setRectOnOwnerThread({5, 6, 7, 8});
    object.setVisibleOnOwnerThread(false);
    object.setIgnoreInputOnOwnerThread(true);
    object.setAlphaOnOwnerThread(9);
    EXPECT_EQ(object.getRect(), (FRect{1, 2, 3, 4}));
    EXPECT_TRUE(object.isVisible());
    // Of the four queued calls, just one asks for a flush.
    EXPECT_EQ(m_service.m_flushRequests, 1);

    drain();
    EXPECT_EQ(object.getRect(), (FRect{5, 6, 7, 8}));
    EXPECT_FALSE(object.isVisible());
    EXPECT_TRUE(object.ignoresInput());
    EXPECT_EQ(object.getAlpha(), 9);
    object.detach();
}

TEST_F(SceneObject2D, TheColourIsOpaqueBlackFromTheStartAndReadsTheSameFromAnyThread) {
    TestObject object(m_log, "o");
    EXPECT_EQ(object.getColor(), (FColorRGBA{0, 0, 0, 255}));
    object.attach();
    // Starts with a different colour, so the comparison passes only if the other thread really
    // stored what it read.
    FColorRGBA seen{1, 2, 3, 4};
    std::thread([&] { seen = object.getColor(); }).join();
    EXPECT_EQ(seen, (FColorRGBA{0, 0, 0, 255}));
    object.detach();
}

TEST_F(SceneObject2D, DescribeGivesPositionSizeAndVisibility) {
    TestObject object(m_log, "o");
    object.setRect({5, 6, 25, 46});
    FString text;
    object.describe(text);
    object.setVisible(0);
    // Appends to the same text, so the result holds both descriptions in order.
    object.describe(text);
    EXPECT_EQ(text.toUtf8(), ": 5, 6 | 20 x 40 | visible | : 5, 6 | 20 x 40 | invisible | ");
}

}  // namespace
