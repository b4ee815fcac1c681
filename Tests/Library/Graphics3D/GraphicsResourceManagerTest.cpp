/*
 * Checks how the resource manager names, counts, replaces and releases resources, with small
 * skeleton files as the sample kind. A shared resource has low word 0 and the CRC of its name as
 * high word, so a second request for the name finds the first object and adds a use. A unique one
 * gets its low word from a counter, and a packaged one has its block id as high word. The base
 * fixture empties the manager's single instance around each test and puts the counter back to 0,
 * so exact key numbers can be expected.
 */
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/Skeleton.h"

#include "Graphics3DTestSupport.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"

namespace {

using g3dtest::Graphics3DTest;

// Puts a two-bone skeleton on disk for each test; the arm gives bone 0, the root, as its parent.
class ResourceManagerTest : public Graphics3DTest {
protected:
    void SetUp() override {
        Graphics3DTest::SetUp();
        // Names are given to the manager in full: its base path is empty.
        file("bones.skl", writeSkeleton({{"root"}, {"arm", 0}}));
    }
};

// The register starts at 0, so a name without characters leaves it at 0, and a null pointer counts
// as such a name. The usual CRC-32, with both inversions, would give 0x352441C2 for "abc".
TEST(HashResourceName, IsCrc32WithoutInitialOrFinalInversion) {
    EXPECT_EQ(HashResourceName("abc"), 0xCA6598D0u);
    EXPECT_EQ(HashResourceName(""), 0u);
    EXPECT_EQ(HashResourceName(nullptr), 0u);
}

// The braces give the low word first: {5, 1} has high word 1 and sorts before {0, 2} although its
// low word is larger.
TEST(ResourceKey, OrdersByHighWordThenLowWord) {
    EXPECT_LT((ResourceKey{5, 1}), (ResourceKey{0, 2}));
    EXPECT_LT((ResourceKey{1, 2}), (ResourceKey{2, 2}));
}

TEST_F(ResourceManagerTest, SharedNamesAreCountedAndUniqueOnesNumbered) {
    const std::string name = path("bones.skl");
    GraphicsResource* a = manager().getOrCreateShared(k_kindSkeleton, name);
    GraphicsResource* b = manager().getOrCreateShared(k_kindSkeleton, name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_useCount, 2);
    EXPECT_EQ(a->m_key, (ResourceKey{0, HashResourceName(name)}));
    EXPECT_EQ(static_cast<Skeleton*>(a)->m_bones.size(), 2u);

    // Unique instances keep the name's hash as high word and differ in the low word, so they never
    // meet the shared one, whose low word is 0.
    GraphicsResource* u1 = manager().createUnique(k_kindSkeleton, name);
    GraphicsResource* u2 = manager().createUnique(k_kindSkeleton, name);
    EXPECT_NE(u1, u2);
    EXPECT_EQ(u1->m_key.low, 1u);
    EXPECT_EQ(u2->m_key.low, 2u);
    EXPECT_EQ(manager().size(), 3u);

    // A release that leaves one use keeps the resource; the last one deletes it.
    manager().release(a->m_key);
    EXPECT_EQ(manager().find(a->m_key), a);
    EXPECT_EQ(a->m_useCount, 1);
    manager().release(a->m_key);
    // The key is built from the name again because `a` was deleted by the release above and must
    // not be read.
    EXPECT_EQ(manager().find({0, HashResourceName(name)}), nullptr);
    EXPECT_EQ(manager().size(), 2u);
}

TEST_F(ResourceManagerTest, KindsOutsideTheTableCreateNothing) {
    EXPECT_EQ(manager().create(0), nullptr);
    EXPECT_EQ(manager().create(13), nullptr);
    EXPECT_EQ(manager().getOrCreateShared(k_kindParticleSystem, "x"), nullptr);
    EXPECT_EQ(manager().createUnique(k_kindParticleSystem, "x"), nullptr);
    EXPECT_EQ(manager().size(), 0u);
}

TEST_F(ResourceManagerTest, EmptyNamedSharedResourceHasKeyZero) {
    GraphicsResource* r = manager().getOrCreateShared(k_kindSkeleton, "");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_key, (ResourceKey{0, 0}));
    EXPECT_TRUE(static_cast<Skeleton*>(r)->m_bones.empty());  // no such file: empty
}

TEST_F(ResourceManagerTest, ReplacementsSettleAndDeleteTheUnusedOld) {
    const std::string other = file("other.skl", writeSkeleton({{"solo"}}));
    GraphicsResource* old = manager().getOrCreateShared(k_kindSkeleton, path("bones.skl"));
    GraphicsResource* replacement = manager().replace(old->m_key, true, k_kindSkeleton, other);
    EXPECT_EQ(replacement->m_previous, old);
    EXPECT_EQ(manager().m_replacements.size(), 1u);

    // The list goes in holding a stale entry; a size of 1 afterwards shows that settling clears it
    // before it adds what it deleted.
    std::vector<GraphicsResource*> removed{replacement};  // emptied first
    manager().settleReplacements(&removed);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], old);
    EXPECT_EQ(replacement->m_previous, nullptr);
    EXPECT_EQ(manager().find({0, HashResourceName(path("bones.skl"))}), nullptr);
    EXPECT_TRUE(manager().m_replacements.empty());

    // An old resource still used by someone else survives the settling.
    GraphicsResource* kept = manager().getOrCreateShared(k_kindSkeleton, path("bones.skl"));
    // This second request takes the use count to 2, so one use is left after the replacement has
    // settled.
    manager().getOrCreateShared(k_kindSkeleton, path("bones.skl"));
    manager().replace(kept->m_key, false, k_kindSkeleton, other);
    manager().settleReplacements(&removed);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(kept->m_useCount, 1);
    EXPECT_EQ(manager().find(kept->m_key), kept);
}

TEST_F(ResourceManagerTest, PackageBlocksLoadByIdAndAbsentIdsLeaveTheStream) {
    std::vector<PackageBlock> layout;
    const std::string bytes = writePackage({{7, writeSkeleton({{"a"}, {"b", 0}, {"c", 1}}, true)}, {9, "xyz"}}, layout);
    ResourcePackage package;
    ASSERT_TRUE(package.load(file("pack.bin", bytes)));
    // Blocks can be looked up once their id, offset and size are entered here from the layout that
    // the writer filled in.
    for (const PackageBlock& b : layout) package.addBlock(b.id, b.offset, b.size);

    package.m_stream.seek(2);
    EXPECT_EQ(package.findBlock(8), nullptr);
    EXPECT_EQ(package.m_stream.cursor(), package.m_stream.buffer() + 2);

    auto* skeleton = static_cast<Skeleton*>(manager().createFromPackage(k_kindSkeleton, 7, package));
    ASSERT_NE(skeleton, nullptr);
    // The first number of the unique counter and the block id 7 form the key; no name is involved.
    EXPECT_EQ(skeleton->m_key, (ResourceKey{1, 7}));
    ASSERT_EQ(skeleton->m_bones.size(), 3u);
    EXPECT_EQ(skeleton->m_bones[2].m_parent, 1u);
    EXPECT_TRUE(skeleton->m_name.empty());

    // A block that runs past the package's data is refused, naming the package.
    package.addBlock(10, layout[1].offset, 100);
    g3dtest::expectFormatError([&] { package.findBlock(10); }, "pack.bin");
}

TEST_F(ResourceManagerTest, MalformedFileEntersNothing) {
    std::string bytes = writeSkeleton({{"a"}, {"b"}});
    const std::string name = file("cut.skl", bytes.substr(0, bytes.size() - 3));
    g3dtest::expectFormatError([&] { manager().getOrCreateShared(k_kindSkeleton, name); }, "cut.skl");
    EXPECT_EQ(manager().size(), 0u);
}

}  // namespace
