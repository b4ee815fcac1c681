/*
 * Sends keys and pointer events to a screen and compares the exact order of the callbacks that its
 * test objects write into a shared log. The screen first settles who gets an event: the focus for
 * keys, the capturing object or the one under the pointer for presses and moves. For pointer
 * events it logs its own callback before the receiver's. Adding objects and setting the focus can
 * write to the log too, so tests clear it between set-up and the step they check. The last test
 * sends its input through the application module's listeners and runs the pending jobs before it
 * reads the log.
 */
#include "Library/Graph/SceneObjectTesting.h"
#include "Support/Engine/FApplicationModuleTesting.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/ScreenFileWriter.h"

using namespace scenetest;

namespace {

class Screen : public SceneFixture {
protected:
    Screen() {
        screen.setRect({0, 0, 800, 600});
        m_log.clear();
    }

    // A 10 x 10 object at (x, y) on the screen, or in `group`.
    TestObject* object(const std::string& name, std::int32_t x, std::int32_t y, FSceneGroup2D* group = nullptr) {
        // The parent's handle is what keeps the object alive. The returned plain pointer is for
        // use in the test and dangles once the object is removed from its parent.
        auto* made = addTo<TestObject>(group ? *group : screen, m_log, name);
        made->setRect({x, y, x + 10, y + 10});
        return made;
    }

    TestScreen screen{m_log, "screen"};
};

TEST_F(Screen, AKeyTheFocusBindsMovesTheFocusInsteadOfBeingDelivered) {
    TestObject* a = object("a", 0, 0);
    TestObject* b = object("b", 20, 0);
    a->setNavigation(0xE004, b);
    b->setNavigation(0xE004, a);
    screen.setFocus(a);
    m_log.clear();

    // The focus a binds this key, so a gets no key event and b becomes the focus. The move that b
    // then receives carries half of b's size, (5,5), and not its centre in the parent, which would
    // be (25,5).
    screen.onKey(0xE004);
    screen.onKey('x');
    // Bindings act on the first press alone: the repeat and the release of the same key, 0xE004 or
    // 57348, are delivered to b although b binds it.
    screen.onKeyRepeated(0xE004);
    screen.onKeyReleased(0xE004);
    // A hidden focus neither follows its binding nor gets the key, which falls to the screen. The
    // focus itself stays on b.
    b->setVisible(0);
    screen.onKey(0xE004);
    EXPECT_EQ(m_log, (Log{"a blur", "a leave 0", "b focus", "b move 0 (5,5)", "screen focus changed to b", "b key 120",
                          "b repeat 57348", "b release 57348", "screen key 57348"}));
    EXPECT_EQ(screen.focus(), b);
}

TEST_F(Screen, FocusGivenToNullGoesToTheScreenItself) {
    TestObject* a = object("a", 0, 0);
    screen.setFocus(a);
    m_log.clear();
    screen.setFocus(nullptr);
    EXPECT_EQ(screen.focus(), &screen);
    EXPECT_EQ(m_log, (Log{"a blur", "a leave 0", "screen focus", "screen move 0 (400,300)", "screen enter 0 (400,300)",
                          "screen focus changed to screen"}));
    m_log.clear();
    // Giving the focus to its present holder is a no-op and logs no blur, focus or change.
    screen.setFocus(&screen);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(Screen, DestroyingTheFocusLeavesItNullAndKeysGoToTheScreen) {
    TestObject* a = object("a", 0, 0);
    screen.setFocus(a);
    screen.removeChild(screen.findChild(a));  // the last handle: a is destroyed
    // Destroying the focus leaves null, unlike setFocus(nullptr), which makes the screen the
    // focus. Keys reach the screen in both states.
    EXPECT_EQ(screen.focus(), nullptr);
    m_log.clear();
    screen.onKey('k');
    EXPECT_EQ(m_log, (Log{"screen key 107"}));

    // The same for a focus and a capture inside a group that is destroyed.
    auto* group = addTo<TestGroup>(screen, m_log, "g");
    TestObject* inner = object("inner", 0, 0, group);
    screen.setFocus(inner);
    screen.setCaptured(3, inner);
    // Removing the group destroys inner along with it, two levels below the screen. The screen
    // holds plain pointers to inner as focus and as the capture of device 3, and both must be
    // cleared or they would dangle.
    screen.removeChild(screen.findChild(group));
    EXPECT_EQ(screen.focus(), nullptr);
    EXPECT_EQ(screen.captured(3), nullptr);
}

TEST_F(Screen, APressOutsideTheScreenIsDroppedUnlessTheDeviceIsCaptured) {
    auto* group = addTo<TestGroup>(screen, m_log, "g");
    group->setRect({100, 100, 400, 400});
    TestObject* a = object("a", 0, 0, group);
    m_log.clear();
    screen.onPointerDown(0, 8, {800, 10});
    screen.onPointerUp(0, 8, {-1, 10});
    EXPECT_EQ(m_log, (Log{"screen down 0 8 (800,10)", "screen up 0 8 (-1,10)"}));

    screen.setCaptured(0, a);
    m_log.clear();
    // The point lies outside the 800 wide screen, yet the capture brings it to a. Less the group's
    // corner (100,100), (900,150) becomes (800,50).
    screen.onPointerDown(0, 8, {900, 150});
    screen.onPointerMove(0, {901, 150});
    screen.onPointerUp(0, 8, {902, 150});
    // Positions come converted into the captured object's parent.
    EXPECT_EQ(m_log, (Log{"screen down 0 8 (900,150)", "a down 0 8 (800,50)", "screen move 0 (901,150)",
                          "a move 0 (801,50)", "screen up 0 8 (902,150)", "a up 0 8 (802,50)"}));
}

TEST_F(Screen, ADraggedObjectKeepsTheDeviceOutsideTheScreenUntilItIsReleased) {
    TestObject* a = object("a", 50, 50);
    a->setDraggable(true);
    screen.onPointerMove(1, {55, 55});
    screen.onPointerDown(1, 8, {55, 55});
    EXPECT_EQ(screen.captured(1), a);

    // The drag keeps the grip: the press at (55,55) was 5 in and 5 down from a's corner, so the
    // pointer at (1005,55) puts the corner at (1000,50).
    screen.onPointerMove(1, {1005, 55});
    EXPECT_EQ(a->getPosition(), (FPoint{1000, 50}));
    EXPECT_TRUE(screen.isPointerInside(1));  // a captured move is not a leave
    screen.onPointerUp(1, 8, {1005, 55});
    EXPECT_EQ(screen.captured(1), nullptr);
    EXPECT_FALSE(a->isDragging());

    m_log.clear();
    // Ending the capture outside the screen logs no leave by itself. The next move finds the
    // device outside and uncaptured, and then both the screen and a, which was under the pointer
    // before, are left.
    screen.onPointerMove(1, {1006, 55});
    EXPECT_EQ(m_log, (Log{"screen move 1 (1006,55)", "screen leave 1", "a leave 1"}));
}

TEST_F(Screen, ADeviceLeavesOnceAndEntersAgainBeforeItsMove) {
    screen.onPointerMove(2, {10, 10});
    screen.onPointerMove(2, {900, 10});
    screen.onPointerMove(2, {901, 10});
    screen.onPointerMove(2, {10, 10});
    // onInput6 takes the device off the screen as a move outside does. The first call logs the
    // leave, and the second finds the device already gone and logs nothing.
    screen.onInput6(2);
    screen.onInput6(2);
    EXPECT_EQ(m_log,
              (Log{"screen move 2 (10,10)", "screen enter 2 (10,10)", "screen move 2 (900,10)", "screen leave 2",
                   "screen move 2 (901,10)", "screen move 2 (10,10)", "screen enter 2 (10,10)", "screen leave 2"}));
    EXPECT_FALSE(screen.isPointerInside(2));
}

TEST_F(Screen, PadButtonsActOnAWidgetFocusLikeKeys) {
    TestObject* a = object("a", 0, 0);
    TestObject* b = object("b", 100, 0);
    m_log.clear();
    // With the screen as focus, code 0 is an ordinary press.
    screen.onPointerDown(0, 0, {5, 5});
    EXPECT_EQ(m_log, (Log{"screen down 0 0 (5,5)", "a down 0 0 (5,5)"}));

    // Press code 0 follows the focus's binding for key 0xE003. It does so once a widget has the
    // focus; before that, the same press went to a by hit testing.
    b->setNavigation(0xE003, a);
    screen.setFocus(b);
    m_log.clear();
    screen.onPointerDown(0, 1, {5, 5});  // unbound: the focus gets the press where the pointer is
    screen.onPointerDown(0, 8, {5, 5});  // a mouse button: hit testing
    screen.onPointerDown(0, 0, {5, 5});  // bound: the focus moves
    EXPECT_EQ(m_log, (Log{"screen down 0 1 (5,5)", "b down 0 1 (5,5)", "screen down 0 8 (5,5)", "a down 0 8 (5,5)",
                          "screen down 0 0 (5,5)", "b blur", "b leave 0", "a focus", "a move 0 (5,5)",
                          "screen focus changed to a"}));
}

// A screen that owns several folders reads the cameras of each: every file's first camera
// becomes current; a file without cameras leaves the current one.
TEST_F(Screen, EachScreenFilesFirstCameraBecomesCurrent) {
    // Writes a count and then three integers a camera, and reads them back through the screen. x
    // is taken as it stands while y and z are in thousandths: 1, 2000, 3500 gives 1.0, 2.0, 3.5.
    // The expected fractions are exact in binary, so plain equality holds.
    const auto read = [this](const std::vector<screenfile::Camera>& cameras) {
        screenfile::ByteWriter out;
        out.s16(static_cast<std::int32_t>(cameras.size()));
        for (const screenfile::Camera& c : cameras) out.s32(c.x).s32(c.y).s32(c.z);
        FMemoryStreambuf in(out.data().data(), out.data().size());
        screen.loadCameras(in);
        const FScreen::Camera camera = screen.camera();
        return std::vector<double>{camera.x, camera.y, camera.z};
    };
    EXPECT_EQ(read({{1, 2000, 3500}, {4, 5000, 6000}}), (std::vector<double>{1.0, 2.0, 3.5}));
    EXPECT_EQ(read({{7, 1500, -250}}), (std::vector<double>{7.0, 1.5, -0.25}));
    EXPECT_EQ(read({}), (std::vector<double>{7.0, 1.5, -0.25}));
}

using ScreenInApplication = apptest::ApplicationTest;

TEST_F(ScreenInApplication, TheModuleSwitchesInTheWholeTreeAndItsInputGoesThroughTheFocus) {
    Log log;
    auto* screen = new TestScreen(log, "screen");
    FSharedPtr<FScreenBase> handle = FSharedPtr<FScreenBase>::wrap(screen);
    screen->setRect({0, 0, 800, 600});
    auto* a = addTo<TestObject>(*screen, log, "a");
    auto* b = addTo<TestObject>(*screen, log, "b");
    a->setRect({0, 0, 10, 10});
    b->setRect({20, 0, 30, 10});
    a->setNavigation(u'\t', b);
    screen->setFocus(a);
    // The link must exist before the screen is activated, because the switch is what announces the
    // tree. "null" in the first message is the missing parent of the screen.
    WidgetLink link;
    link.names = {{screen, "screen"}, {a, "a"}, {b, "b"}};
    m_module.activateScreen(handle, 9);
    turn();  // switched in and shown
    turn();  // two turns to settle
    turn();
    EXPECT_TRUE(screen->isMarshalled());
    EXPECT_TRUE(b->isMarshalled());
    EXPECT_TRUE(b->wasInserted());
    // The switch announced the whole tree to the debug link.
    EXPECT_EQ(link.messages, (Log{"add null screen", "add screen a", "add screen b"}));

    log.clear();
    // Tab is bound on a, so it moves the focus to b. The press at (25,5) then finds b by its
    // rectangle, 20 to 30 across, and not through the focus.
    getService<FKeyListener>(FEngine::k_slotKeyListener)->keyDown(u'\t');
    getService<FInputListener>(FEngine::k_slotInputListener)->pointerDown(0, 8, {25, 5});
    runJobs();
    EXPECT_EQ(log, (Log{"a blur", "a leave 0", "b focus", "b move 0 (5,5)", "screen focus changed to b",
                        "screen down 0 8 (25,5)", "b down 0 8 (25,5)"}));

    // A setter from the application thread shows after the turn's flush.
    b->setRectOnOwnerThread({40, 0, 50, 10});
    EXPECT_EQ(b->getLeft(), 20);
    turn();
    EXPECT_EQ(b->getLeft(), 40);

    // Activating an empty handle switches the old screen out. The local handle still owns the
    // tree, so b can be asked afterwards.
    m_module.activateScreen(FSharedPtr<FScreenBase>(), -1);
    turn();
    EXPECT_FALSE(b->isMarshalled());
}

}  // namespace
