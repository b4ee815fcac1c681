/*
 * Tests the render list's frame pass and the sorter for float keys. Given an active camera and a
 * main resource, a pass moves ready nodes from the pending queue to the list, prepares them, and
 * hands them to the frame in order of depth along the view axis. The tests replace the nodes and
 * the frame with recording ones, so the order of calls can be compared as lists of strings without
 * a device. The remaining tests cover nodes that wait or leave, controllers and owned objects that
 * advance with the elapsed time, and the updater that measures it.
 */
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/ParticleSystem.h"
#include "Graphics3D/RadixSortFloatKeys.h"
#include "Graphics3D/RenderList.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"

#include "Graphics3DTestSupport.h"

#include <string>
#include <vector>

namespace {

using g3dtest::Graphics3DTest;

// `bias` is the absolute value of the smallest key.
struct SortCase {
    std::vector<float> keys;
    std::vector<std::uint32_t> order;  // appended positions in sorted order
    float bias;
};

class RadixSortTest : public ::testing::TestWithParam<SortCase> {};

// The sorter is a single shared instance, so resize() starts each case afresh and sets the room
// for its keys. The items are compared by address, which holds because `items` does not change its
// size after the appends.
TEST_P(RadixSortTest, OrdersByKeyAndKeepsEqualKeysInAppendOrder) {
    const SortCase& c = GetParam();
    RadixSortFloatKeys& sorter = RadixSortFloatKeys::instance();
    sorter.resize(static_cast<std::uint32_t>(c.keys.size()));
    std::vector<int> items(c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) ASSERT_TRUE(sorter.append(c.keys[i], &items[i]));
    sorter.sort();
    EXPECT_FLOAT_EQ(sorter.bias(), c.bias);
    ASSERT_EQ(sorter.count(), c.order.size());
    for (std::uint32_t i = 0; i < sorter.count(); ++i) {
        EXPECT_EQ(sorter.sortedIndex(i), c.order[i]) << i;
        EXPECT_EQ(sorter.sortedItem(i), &items[c.order[i]]) << i;
    }
}

// In the first case the bias of 5 shifts -5, 3 and -1 to 0, 8 and 4. This matters to a radix sort
// because the bit patterns of floats sort like unsigned integers as long as no key is negative. In
// the third case the two keys of 0.25, appended at 1 and 3, come out first and in that order.
INSTANTIATE_TEST_SUITE_P(Keys, RadixSortTest,
                         ::testing::Values(SortCase{{-5, 3, -1}, {0, 2, 1}, 5},  // negative keys: bias 5
                                           SortCase{{2, 1, 2, 1, 2}, {1, 3, 0, 2, 4}, 1},  // equal keys stay in order
                                           SortCase{{1000.5f, 0.25f, 70000, 0.25f, 3}, {1, 3, 4, 0, 2}, 0.25f},
                                           SortCase{{-0.5f, -300, -300, 12}, {1, 2, 0, 3}, 300},
                                           SortCase{{7}, {0}, 7}));

// Without keys no minimum is found, and the bias shows the large value that the search starts
// from.
TEST(RadixSort, AnEmptySetSortsToNothing) {
    RadixSortFloatKeys& sorter = RadixSortFloatKeys::instance();
    sorter.resize(0);
    sorter.sort();
    EXPECT_EQ(sorter.count(), 0u);
    EXPECT_FLOAT_EQ(sorter.bias(), 1e18f);
}

// A node that records what the frame asks of it.
class RecordedNode : public SceneNode {
public:
    // The centre lies at the origin, so the node's depth comes from its world matrix alone. The
    // log is held by reference and has to outlive the node.
    RecordedNode(std::string name, std::vector<std::string>& log) : m_label(std::move(name)), m_log(log) {
        m_renderKind = 0;
        m_loadState = k_loadReady;
        m_centre = {0, 0, 0};
    }
    // Sets the prepared flag and takes the node out of the queue, in place of real preparation.
    void prepare(FrameRenderer3D&) override {
        m_log.push_back("prepare " + m_label);
        setFlag(k_nodePrepared);
        clearFlag(k_nodeQueued);
    }
    void draw(FrameRenderer3D&) override {
        m_log.push_back("draw " + m_label);
        clearFlag(k_nodeQueued);
    }
    // Lets a test hold a node back, while the base class's own conditions still apply.
    bool isReady() override { return m_ready && SceneNodeBase::isReady(); }

    std::string m_label;
    std::vector<std::string>& m_log;
    bool m_ready = true;
};

// The frame's draw interface without a device: records the hand-overs.
class RecordingFrame : public FrameRenderer3D {
public:
    using FrameRenderer3D::FrameRenderer3D;
    void drawNode(NodeDrawInterface& node) override {
        // The cast relies on the tests putting nothing but RecordedNode objects into lists drawn
        // by this frame.
        m_drawn.push_back(static_cast<RecordedNode&>(node).m_label);
        // The base class goes on to call the node's draw(), which makes the "draw" entries of the
        // log.
        FrameRenderer3D::drawNode(node);
    }
    std::vector<std::string> m_drawn;
};

class RenderListTest : public Graphics3DTest {
protected:
    // The list lets go of its nodes and cameras while the manager still has them; the base class
    // then empties the manager.
    void TearDown() override {
        m_list.clear();
        Graphics3DTest::TearDown();
    }
    // The depth goes into the translation row of the world matrix. The manager owns the node under
    // the hash of its name, and the node's one use belongs to the list.
    RecordedNode* node(const std::string& name, float z, bool recordFlag = false) {
        auto* n = new RecordedNode(name, m_log);
        n->m_world.m[3][2] = z;
        if (recordFlag) n->setFlag(k_nodeRecordFlag);
        manager().adopt(n, name, true);
        m_list.addNode(n);
        return n;
    }
    // The camera stands at z = -10 and looks towards +z, so a node at z has depth z + 10.
    SceneCamera* camera(bool active) {
        auto* c = static_cast<SceneCamera*>(manager().adopt(new SceneCamera, "camera", false));
        c->m_eye = {0, 0, -10};
        c->m_target = {0, 0, 0};
        c->m_active = active ? 1 : 0;
        m_list.addCamera(c);
        return c;
    }
    // A frame pass does nothing with the nodes until a main resource is set; a light serves as one
    // here.
    void withMainResource() { m_list.setMainResource(manager().adopt(new SceneLight, "light", true)); }

    std::vector<std::string> m_log;
    FEffectPool3DDX9 m_pool;
    RecordingFrame m_frame{m_pool};
    RenderList m_list;
};

// The depths are 15, 5 and 10, so the drawing order is near, middle, far. All nodes are prepared
// before the first one is drawn.
TEST_F(RenderListTest, DrawsVisibleNodesFarthestLastAlongTheViewAxis) {
    withMainResource();
    camera(true);
    node("far", 5);
    node("near", -5);
    node("middle", 0);
    m_list.framePass(m_frame);
    // Every node moved to the list and was prepared in the order added.
    EXPECT_EQ(m_list.nodeCount(), 3u);
    EXPECT_EQ(m_list.pendingCount(), 0u);
    EXPECT_EQ(m_log, (std::vector<std::string>{"prepare far", "prepare near", "prepare middle", "draw near",
                                               "draw middle", "draw far"}));
    EXPECT_EQ(m_frame.m_drawn, (std::vector<std::string>{"near", "middle", "far"}));
    EXPECT_NE(m_pool.m_currentCamera, nullptr);
    EXPECT_EQ(m_pool.m_renderSettings, m_list.m_parameters.get());
}

// "a" and "b" both have depth 11 and "c" has 30, while the flagged node's key is 149989, so it is
// drawn last although it is as near as "a".
TEST_F(RenderListTest, ARecordFlagSortsBy150000MinusTheDepthAndEqualDepthsKeepTheirOrder) {
    withMainResource();
    camera(true);
    node("a", 1);
    node("flagged", 1, true);  // key 150000 - 11: after everything below it
    node("b", 1);
    node("c", 20);
    m_list.framePass(m_frame);
    EXPECT_EQ(m_frame.m_drawn, (std::vector<std::string>{"a", "b", "c", "flagged"}));
}

TEST_F(RenderListTest, ANewListHoldsAnEmptyDescriptorSetAndDefaultSettingsUntilCleared) {
    RenderList list;
    ASSERT_NE(list.m_particleDescriptors, nullptr);
    EXPECT_TRUE(list.m_particleDescriptors->m_descriptors.empty());
    ASSERT_NE(list.m_parameters, nullptr);
    EXPECT_FLOAT_EQ(list.m_parameters->m_specPower, 80.21f);
    list.clear();
    EXPECT_EQ(list.m_particleDescriptors, nullptr);
    EXPECT_EQ(list.m_parameters, nullptr);
}

// Both ways of skipping a pass still clear the queued bit, so a node is not left marked as queued.
// The node itself stays pending for a later pass.
TEST_F(RenderListTest, WithoutAnActiveCameraOrMainResourceNothingIsPreparedAndQueuedBitsClear) {
    withMainResource();
    camera(false);
    RecordedNode* n = node("n", 0);
    n->setFlag(k_nodeQueued);
    m_list.framePass(m_frame);
    EXPECT_TRUE(m_log.empty());
    EXPECT_FALSE(n->hasFlag(k_nodeQueued));
    EXPECT_EQ(m_list.pendingCount(), 1u);

    RenderList bare;
    auto* c = static_cast<SceneCamera*>(manager().adopt(new SceneCamera, "c2", false));
    c->m_active = 1;
    bare.addCamera(c);
    auto* m = new RecordedNode("m", m_log);
    manager().adopt(m, "m", true);
    bare.addNode(m);
    m->setFlag(k_nodeQueued);
    bare.framePass(m_frame);  // no main resource
    EXPECT_TRUE(m_log.empty());
    EXPECT_FALSE(m->hasFlag(k_nodeQueued));
}

TEST_F(RenderListTest, PendingNodesWaitUntilReadyAndRemovedOnesLeave) {
    withMainResource();
    camera(true);
    RecordedNode* waiting = node("waiting", 0);
    waiting->m_ready = false;
    RecordedNode* removed = node("removed", 0);
    // This one is ready, but the mark takes it out of the pending queue before it can join the
    // list.
    removed->m_removed = true;
    m_list.framePass(m_frame);
    EXPECT_EQ(m_list.pendingCount(), 1u);
    EXPECT_EQ(m_list.nodeCount(), 0u);
    EXPECT_EQ(manager().find({0, HashResourceName("removed")}), nullptr);  // its use was let go
    waiting->m_ready = true;
    m_list.framePass(m_frame);
    EXPECT_EQ(m_list.nodeCount(), 1u);
    EXPECT_EQ(m_frame.m_drawn, (std::vector<std::string>{"waiting"}));
}

TEST_F(RenderListTest, ANodeNoLongerUsedLeavesTheListAndIsDestroyed) {
    withMainResource();
    camera(true);
    RecordedNode* n = node("gone", 0);
    node("kept", 0);
    m_list.framePass(m_frame);
    ASSERT_EQ(m_list.nodeCount(), 2u);
    // From here on `n` must not be used after the next pass, which destroys it; the check below
    // looks it up by name instead.
    --n->m_useCount;  // the owner's use was the list's: nothing holds it now
    m_frame.m_drawn.clear();
    m_list.framePass(m_frame);
    EXPECT_EQ(m_list.nodeCount(), 1u);
    EXPECT_EQ(manager().find({0, HashResourceName("gone")}), nullptr);
    EXPECT_EQ(m_frame.m_drawn, (std::vector<std::string>{"kept"}));
}

TEST_F(RenderListTest, ControllersAndOwnedObjectsAdvanceByTheElapsedTime) {
    withMainResource();
    camera(true);
    struct Ticker : FrameUpdated {
        explicit Ticker(std::uint32_t& total) : m_total(total) {}
        void update(std::uint32_t ms) override { m_total += ms; }
        std::uint32_t& m_total;
    };
    std::uint32_t total = 0;
    m_list.addOwned(new Ticker(total));
    for (int i = 0; i < 6; ++i) m_list.addController().setFrameCount(100);  // past the first five slots
    // Taken after the other six were added, so no later addition can disturb this reference.
    ValueController& last = m_list.addController();
    last.setFrameCount(100);
    m_pool.m_elapsed = 100;
    m_list.framePass(m_frame);
    EXPECT_EQ(total, 100u);
    // 100 ms at 30 frames a second make 3 frames, well within the frame count of 100.
    EXPECT_EQ(last.m_frame, 3.0f);
}

TEST_F(RenderListTest, TheUpdaterTakesElapsedTimeFromItsClockAndBracketsThePass) {
    withMainResource();
    camera(true);
    std::uint32_t now = 5000;
    RenderListUpdater updater;
    // The clock is replaced by a variable that the test moves on itself, so no real time enters
    // the result.
    updater.m_clock = [&now] { return now; };
    const D3DVIEWPORT9 viewport{0, 0, 64, 48, 0.0f, 1.0f};
    updater.update(m_frame, viewport);
    // Without an earlier reading to compare with, the clock's 5000 does not count as elapsed time;
    // the second call gives 5040 - 5000 = 40.
    EXPECT_EQ(m_pool.m_elapsed, 0u);  // the first call starts the clock
    now += 40;
    updater.update(m_frame, viewport);
    EXPECT_EQ(m_pool.m_elapsed, 40u);
}

}  // namespace
