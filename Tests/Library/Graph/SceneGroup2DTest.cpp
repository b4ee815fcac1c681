/*
 * Exercises a scene group as container, input router, coordinate system, painter and update
 * driver. Named test objects write the calls they receive to the fixture's shared log, and the
 * tests compare that log as a whole, so both the calls and their order count. Tickers do the same
 * for updates with a log of numbers. Until a group is attached its children change at once;
 * afterwards changes made outside the draining thread wait for a drain.
 */
#include "Library/Graph/SceneObjectTesting.h"

#include "Support/Engine/NullGraphicsService.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace scenetest;

namespace {

class SceneGroup2D : public SceneFixture {};

// Reports a display size of its own.
class DisplayService final : public NullGraphicsService {
public:
    explicit DisplayService(FPoint size) : m_size(size) {}
    // Returns a reference, so the size has to live in the object and not in a temporary.
    const FPoint& logicalSize() override { return m_size; }

private:
    FPoint m_size;
};

// Logs the elapsed time of every update it gets, or its own tag when it has one.
class Ticker final : public FGraphSceneObjectBase {
public:
    // A negative tag means no tag, so usable tags start at 0. The log is held by reference and
    // must outlive the updates.
    explicit Ticker(std::vector<std::int32_t>& log, std::int32_t tag = -1) : m_log(log), m_tag(tag) {}
    void update(std::int32_t, std::int32_t elapsed) override { m_log.push_back(m_tag < 0 ? elapsed : m_tag); }

private:
    std::vector<std::int32_t>& m_log;
    std::int32_t m_tag;
};

// Lists names from index 0, the back of the group, to the front. It suits only groups whose
// children are all TestObjects, because it takes each name through that type.
std::vector<std::string> childNames(const FSceneGroup2D& group) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; static_cast<std::size_t>(i) < group.childCount(); ++i)
        names.push_back(dynamic_cast<TestObject*>(group.getChildAt(i).get())->name());
    return names;
}

TEST_F(SceneGroup2D, TheLaterOfOverlappingVisibleChildrenTakesThePressInGroupCoordinates) {
    TestGroup group(m_log, "g");
    group.setRect({100, 100, 300, 300});
    auto* a = addTo<TestObject>(group, m_log, "a");
    auto* b = addTo<TestObject>(group, m_log, "b");
    a->setRect({10, 10, 50, 50});
    b->setRect({30, 30, 70, 70});
    Log own;
    // The lambda captures nothing, so the unary plus can turn it into a plain function pointer;
    // the log it writes to comes in as its first argument instead.
    auto onDown = listener(
        &own, +[](Log* log, FSceneObject2D*, std::int32_t, std::int32_t, const FPoint& p) {
            log->push_back("own down " + text(p));
        });
    group.setPressHandler(onDown.get());
    // Adding the children may already have written to the shared log, so it is emptied before the
    // calls under test.
    m_log.clear();

    // 140 - 100 = 40, and (40,40) lies inside both a (10 to 50) and b (30 to 70), so the order of
    // adding decides.
    group.onPointerDown(0, 8, {140, 140});  // b, added later
    b->setAlpha(0);
    group.onPointerDown(0, 8, {140, 140});  // still b: alpha 0 is drawn nowhere but hit
    b->setVisible(0);
    group.onPointerDown(0, 8, {140, 140});  // a: an invisible child is not hit
    group.onPointerDown(0, 8, {250, 250});  // nobody: the group's own handling
    EXPECT_EQ(m_log, (Log{"g down 0 8 (140,140)", "b down 0 8 (40,40)", "g down 0 8 (140,140)", "b down 0 8 (40,40)",
                          "g down 0 8 (140,140)", "a down 0 8 (40,40)", "g down 0 8 (250,250)"}));
    // The group's own handler runs just for the last press, which no child took, and gets group
    // coordinates: 250 - 100 = 150.
    EXPECT_EQ(own, (Log{"own down (150,150)"}));
}

TEST_F(SceneGroup2D, MovingBetweenChildrenLeavesTheFirstThenEntersAndMovesTheSecond) {
    TestGroup group(m_log, "g");
    group.setRect({0, 0, 200, 100});
    auto* a = addTo<TestObject>(group, m_log, "a");
    auto* b = addTo<TestObject>(group, m_log, "b");
    a->setRect({0, 0, 50, 50});
    b->setRect({100, 0, 150, 50});
    Log own;
    auto onMove = listener(
        &own, +[](Log* log, FSceneObject2D*, std::int32_t device, const FPoint& p) {
            log->push_back("own move " + std::to_string(device) + " " + text(p));
        });
    group.setPointerMoveListener(onMove.get());
    m_log.clear();

    // Hover is kept per device. This enters a, the next move leaves a before it enters b, and the
    // one to (75,75) leaves b for empty ground. The fourth has nothing to leave, so it reaches
    // just the group and its listener.
    group.onPointerMove(3, {10, 10});
    group.onPointerMove(3, {110, 10});
    group.onPointerMove(3, {75, 75});
    group.onPointerMove(3, {76, 75});
    group.onPointerMove(7, {10, 10});  // no such device
    // A child is told to enter before its first move. Device 7 gets as far as the group's own log
    // line: although (10,10) is over a, nothing is entered and the listener stays silent.
    EXPECT_EQ(m_log, (Log{"g move 3 (10,10)", "a enter 3 (10,10)", "a move 3 (10,10)", "g move 3 (110,10)", "a leave 3",
                          "b enter 3 (110,10)", "b move 3 (110,10)", "g move 3 (75,75)", "b leave 3",
                          "g move 3 (76,75)", "g move 7 (10,10)"}));
    EXPECT_EQ(own, (Log{"own move 3 (75,75)", "own move 3 (76,75)"}));
    EXPECT_TRUE(group.hovered(3).isNull());
}

TEST_F(SceneGroup2D, ARectOnlyGroupIsHitAnywhereInItsRectangleOthersOnlyOverAChild) {
    TestGroup group(m_log, "g");
    group.setRect({10, 10, 110, 110});
    addTo<TestObject>(group, m_log, "a")->setRect({0, 0, 10, 10});
    // The point is in the parent's coordinates: 10 - 10 = 0 falls on a's top left corner, which
    // counts as inside. (50,50) becomes (40,40), where there is no child.
    EXPECT_TRUE(group.hitTest({10, 10}));
    EXPECT_FALSE(group.hitTest({50, 50}));
    group.setRectOnlyHitOnOwnerThread(true);
    EXPECT_TRUE(group.hitTest({50, 50}));
    // The right edge is outside: the group covers x from 10 up to but not including 110. Ignoring
    // input below overrides even the hit on the bare rectangle.
    EXPECT_FALSE(group.hitTest({110, 50}));
    group.setIgnoreInput(1);
    EXPECT_FALSE(group.hitTest({50, 50}));
}

TEST_F(SceneGroup2D, PointsAreConvertedThroughOffsetScaleRotationAndEnclosingGroups) {
    TestGroup group(m_log, "g");
    group.setRect({100, 100, 200, 200});
    group.setPivot({50, 50});
    group.setRotation(90.0f);
    // 10 to the right of the pivot on the screen is 10 below it inside the group.
    EXPECT_EQ(group.toLocal({160, 150}), (FPoint{50, 60}));
    EXPECT_EQ(group.toLocal({150, 150}), (FPoint{50, 50}));

    group.setRotation(0.0f);
    group.setPivot({0, 0});
    group.setScale(2.0f, 4.0f);
    // Each axis is divided by its own scale after the position is taken off: (120 - 100) / 2 = 10
    // and (140 - 100) / 4 = 10.
    EXPECT_EQ(group.toLocal({120, 140}), (FPoint{10, 10}));
    group.resetScale();
    group.setOffset({5, 7});
    // The offset acts like a scroll position. It is added on the way in, 20 + 5 = 25 and 40 + 7 =
    // 47, and taken off on the way out, so the content's origin lands at 100 - 5 = 95 and 100 - 7
    // = 93.
    EXPECT_EQ(group.toLocal({120, 140}), (FPoint{25, 47}));
    EXPECT_EQ(group.getAbsolutePosition(), (FPoint{95, 93}));

    auto* inner = addTo<TestGroup>(group, m_log, "inner");
    inner->setRect({10, 10, 50, 50});
    auto* leaf = addTo<TestObject>(*inner, m_log, "leaf");
    FPoint p{120, 140};
    // Converts in place through every enclosing group, outermost first: (120,140) becomes (25,47)
    // in the group, then (15,37) after inner's position of 10,10 is taken off.
    leaf->toParentSpace(p);
    EXPECT_EQ(p, (FPoint{15, 37}));
    EXPECT_EQ(inner->convertFrom({20, 20}, &group), (FPoint{10, 10}));
    // Adds inner's 10,10 to the group's scrolled origin of 95,93.
    EXPECT_EQ(leaf->getAbsolutePosition(), (FPoint{105, 103}));
}

TEST_F(SceneGroup2D, ADepthPlacedGroupUses960OnA1280ViewAnd640OnAn854Display) {
    TestScreen screen(m_log, "screen");
    screen.useCamera({0.0, 0.5, 1.0});
    auto* group = addTo<TestGroup>(screen, m_log, "g");
    group->setDepth(2.0f);
    // The view width has to be set before the transform is read, since the result depends on it.
    auto transformWith = [&](std::int32_t viewWidth) {
        screen.setViewWidth(viewWidth);
        return group->transform();
    };

    // A 1280 view must give exactly the transform of a 960 one, while 1000 below gives another
    // scale. So 1280 is a special case and not one step of a general rule.
    const FSceneGroup2D::Transform at1280 = transformWith(1280);
    const FSceneGroup2D::Transform at960 = transformWith(960);
    EXPECT_TRUE(at1280.scaled);
    EXPECT_EQ(at1280.scale, at960.scale);
    EXPECT_EQ(at1280.offset, at960.offset);
    // 800 pixels seen over a 60-degree field one unit in front of the camera.
    EXPECT_NEAR(at960.scale.x, 800.0 / (2.0 * 960.0 * std::tan(M_PI / 6.0)), 1e-4);
    EXPECT_NE(transformWith(1000).scale, at960.scale);

    // Emplacing destroys the first service before it builds the second, so the two displays never
    // exist together. Going from 640 to 854 wide must leave the scale alone and change just the
    // offset.
    std::optional<DisplayService> display{std::in_place, FPoint{640, 480}};
    const FSceneGroup2D::Transform on640 = transformWith(960);
    display.emplace(FPoint{854, 480});
    const FSceneGroup2D::Transform on854 = transformWith(960);
    EXPECT_EQ(on854.scale, on640.scale);
    EXPECT_NE(on854.offset, on640.offset);
}

TEST_F(SceneGroup2D, DrawsVisibleChildrenWithAlphaInOrderInsideItsState) {
    TestGroup group(m_log, "g");
    group.setRect({100, 100, 200, 200});
    group.setOffset({5, 0});
    auto* a = addTo<TestObject>(group, m_log, "a");
    addTo<TestObject>(group, m_log, "hidden")->setVisible(0);
    // Alpha 0 keeps a child from being drawn, unlike a press, which it still receives.
    addTo<TestObject>(group, m_log, "clear")->setAlpha(0);
    auto* b = addTo<TestObject>(group, m_log, "b");
    a->setRect({0, 0, 10, 10});
    b->setRect({0, 0, 20, 20});
    RecordingRenderer renderer;
    m_log.clear();

    group.draw(renderer);
    EXPECT_EQ(m_log, (Log{"g draw", "a draw", "b draw"}));
    // Empty states show that whatever the group pushed for its clip and offset was popped again.
    EXPECT_TRUE(renderer.drawStates().empty());
    ASSERT_EQ(renderer.fills.size(), 2u);
    // Moved left by the offset and clipped to the group's rectangle.
    EXPECT_TRUE(equalPolygons(renderer.fills[0], FConvexPolygon(FRect{100, 100, 105, 110})));
}

TEST_F(SceneGroup2D, AGroupWhollyOutsideItsParentsClipDrawsOnlyItsDecoration) {
    TestGroup outer(m_log, "outer");
    outer.setRect({0, 0, 100, 100});
    auto* inner = addTo<TestGroup>(outer, m_log, "inner");
    inner->setRect({200, 200, 300, 300});
    addTo<TestObject>(*inner, m_log, "child")->setRect({0, 0, 10, 10});
    inner->setDecoration(FSceneObject2DRef::wrap(new TestObject(m_log, "decoration")));
    RecordingRenderer renderer;
    m_log.clear();

    outer.draw(renderer);
    // The inner group's own draw is still called, and its decoration is drawn although the group
    // lies outside the 100 x 100 clip. Only the child is skipped.
    EXPECT_EQ(m_log, (Log{"outer draw", "inner draw", "decoration draw"}));
    EXPECT_TRUE(renderer.drawStates().empty());
}

TEST_F(SceneGroup2D, UpdatesReachTheUpdateSetAndAPausedGroupHoldsItsSubtreeStill) {
    std::vector<std::int32_t> ticks;
    TestGroup group(m_log, "g");
    auto* inner = addTo<TestGroup>(group, m_log, "inner");
    const FSharedPtr<Ticker> outerTicker = FSharedPtr<Ticker>::wrap(new Ticker(ticks));
    group.addChildOnOwnerThread(outerTicker);
    // Added twice on purpose: the update below must log 17 twice, once here and once through
    // inner, and not three times.
    group.addChildOnOwnerThread(outerTicker);
    inner->addChildOnOwnerThread(FSharedPtr<Ticker>::wrap(new Ticker(ticks)));
    EXPECT_TRUE(group.isInUpdateSet(inner));

    group.update(100, 17);
    EXPECT_EQ(ticks, (std::vector<std::int32_t>{17, 17}));
    // A paused group still passes updates on, but with an elapsed time of 0, so its ticker logs 0
    // while the outer one logs 17. Sorting keeps the check free of the order.
    inner->m_pauseCount = 1;
    ticks.clear();
    group.update(117, 17);
    std::sort(ticks.begin(), ticks.end());
    EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 17}));
}

// Effects that end in the same frame hand over in the order they joined the group, on every run:
// the members are made in one order and joined in the reverse, so an order by address shows.
TEST_F(SceneGroup2D, MembersUpdateInTheOrderTheyJoinedTheGroup) {
    std::vector<std::int32_t> ticks;
    std::vector<FSharedPtr<Ticker>> tickers;
    for (std::int32_t i = 0; i < 20; ++i) tickers.push_back(FSharedPtr<Ticker>::wrap(new Ticker(ticks, i)));
    TestGroup group(m_log, "g");
    for (auto it = tickers.rbegin(); it != tickers.rend(); ++it) group.addChildOnOwnerThread(*it);
    // This is tag 19, which joined first. Had it been moved or added again, 19 would show up at
    // the end of the log.
    group.addChildOnOwnerThread(tickers.back());  // already a member: keeps its place
    group.update(100, 1);
    std::vector<std::int32_t> joined;
    for (std::int32_t i = 19; i >= 0; --i) joined.push_back(i);
    EXPECT_EQ(ticks, joined);
}

// A member may update its group again from inside its own update (once here): the inner update
// runs every member, and the outer one then goes on with the members it started with.
TEST_F(SceneGroup2D, AnUpdateReachedAgainFromAMemberRunsEveryMemberOnEachLevel) {
    std::vector<std::int32_t> ticks;
    TestGroup group(m_log, "g");
    class Reentering final : public FGraphSceneObjectBase {
    public:
        Reentering(std::vector<std::int32_t>& log, FSceneGroup2D& group) : m_log(log), m_group(group) {}
        void update(std::int32_t now, std::int32_t elapsed) override {
            m_log.push_back(0);
            // The count drops before the nested call, so that call finds 0 and goes no deeper.
            // Later updates find it negative and do not nest either.
            if (m_again-- > 0) m_group.update(now, elapsed);
        }

    private:
        std::vector<std::int32_t>& m_log;
        FSceneGroup2D& m_group;
        int m_again = 1;
    };
    group.addChildOnOwnerThread(FSharedPtr<Reentering>::wrap(new Reentering(ticks, group)));
    for (std::int32_t i = 1; i <= 3; ++i) group.addChildOnOwnerThread(FSharedPtr<Ticker>::wrap(new Ticker(ticks, i)));

    group.update(100, 1);
    // The first 0 is the outer call, then 0, 1, 2, 3 come from the nested update, and the last 1,
    // 2, 3 are the outer one resuming after the member that nested.
    EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 1, 2, 3}));
    ticks.clear();
    group.update(101, 1);
    EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(SceneGroup2D, ALiveGroupTakesChildrenFromOtherThreadsAtTheNextDrain) {
    TestGroup group(m_log, "g");
    auto* old = addTo<TestObject>(group, m_log, "old");
    group.attach();
    EXPECT_TRUE(old->isMarshalled());

    const FSceneObject2DRef child = FSceneObject2DRef::wrap(new TestObject(m_log, "new"));
    child->setRect({0, 0, 10, 10});
    m_log.clear();
    group.addChild(child);
    // Off the draining thread the parent is set at once, but the child list stays as it was until
    // the drain. One flush is requested for it.
    EXPECT_EQ(group.childCount(), 1u);
    EXPECT_EQ(child->getParent(), &group);
    EXPECT_EQ(m_service.m_flushRequests, 1);
    drain();
    EXPECT_EQ(group.childCount(), 2u);
    EXPECT_TRUE(child->isMarshalled());
    EXPECT_EQ(m_log, (Log{"new first insert"}));

    group.onPointerMove(0, {0, 0});
    EXPECT_TRUE(group.hovered(0) == child);
    group.removeChildOnOwnerThread(child);
    // Removal from a live group waits for the drain as well. When it takes effect it also clears
    // the hover that the move above had set, so no device keeps pointing at a removed child.
    EXPECT_EQ(group.childCount(), 2u);
    drain();
    EXPECT_EQ(group.childCount(), 1u);
    EXPECT_FALSE(child->isMarshalled());
    EXPECT_TRUE(group.hovered(0).isNull());
    EXPECT_FALSE(group.isInUpdateSet(child.get()));

    m_log.clear();
    // On the draining thread the child goes in directly. The first-insert notice belongs to the
    // object and not to each insertion, so it is not sent again.
    asDrainingThread([&] { group.addChild(child); });
    EXPECT_TRUE(m_log.empty());  // inserted once before
    group.detach();
    EXPECT_FALSE(old->isMarshalled());
}

TEST_F(SceneGroup2D, ChildrenAreReorderedAndMovedBetweenGroups) {
    TestGroup group(m_log, "g");
    TestGroup other(m_log, "other");
    auto* a = addTo<TestObject>(group, m_log, "a");
    auto* b = addTo<TestObject>(group, m_log, "b");
    auto* c = addTo<TestObject>(group, m_log, "c");
    using Names = std::vector<std::string>;

    c->sendToBackOnOwnerThread();
    EXPECT_EQ(childNames(group), (Names{"c", "a", "b"}));
    a->bringToFrontOnOwnerThread();
    EXPECT_EQ(childNames(group), (Names{"c", "b", "a"}));
    // Puts a directly before c in the list, which is one step behind it when drawn: c, b, a
    // becomes a, c, b.
    a->reorderOnOwnerThread(c);
    EXPECT_EQ(childNames(group), (Names{"a", "c", "b"}));
    b->placeBefore(c);
    EXPECT_EQ(childNames(group), (Names{"a", "b", "c"}));

    b->moveToParent(&other);
    EXPECT_EQ(childNames(group), (Names{"a", "c"}));
    EXPECT_EQ(childNames(other), (Names{"b"}));
    EXPECT_EQ(b->getParent(), &other);
}

TEST_F(SceneGroup2D, TheTreeIsReportedToTheDebugLinkDepthFirst) {
    WidgetLink link;
    TestGroup group(m_log, "g");
    TestGroup other(m_log, "other");
    auto* a = addTo<TestObject>(group, m_log, "a");
    auto* inner = addTo<TestGroup>(group, m_log, "inner");
    auto* b = addTo<TestObject>(*inner, m_log, "b");
    link.names = {{&group, "g"}, {&other, "other"}, {a, "a"}, {inner, "inner"}, {b, "b"}};

    group.reportToDebugLink();
    b->moveToParent(&other);
    // The adds made while building the tree sent nothing; the report sends each parent before its
    // children, with null as the parent of the root. The later move is reported on its own, even
    // though other was never reported.
    EXPECT_EQ(link.messages, (Log{"add null g", "add g a", "add g inner", "add inner b", "reparent b other"}));
}

TEST_F(SceneGroup2D, DescribeAddsChildrenRotationAndScale) {
    TestGroup group(m_log, "g");
    group.setRect({0, 0, 4, 2});
    addTo<TestObject>(group, m_log, "a");
    group.setScale(2.0f, 0.5f);
    FString text;
    group.describe(text);
    // The leading 1 is the child count. The size is that of the rectangle, 4 x 2, with the scale
    // listed separately and not multiplied in.
    EXPECT_EQ(text.toUtf8(), "1 | isRotated: false | isScaled: true | scale: 2,0.5 | : 0, 0 | 4 x 2 | visible | ");
}

}  // namespace
