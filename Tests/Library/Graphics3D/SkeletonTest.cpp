/*
 * Checks how a skeleton turns bone rotations and translations into world and skin matrices, and
 * how a vertex store applies those to its vertices. Bones are loaded from a written record, then
 * posed directly through their fields, and updateHierarchy carries the pose into the matrices.
 * Matrices here multiply row vectors, so translation sits in row 3 and the transform applied first
 * stands on the left. The remaining cases feed in records that are malformed, cut short or absent.
 */
#include "Graphics3D/Skeleton.h"

#include "Graphics3DTestSupport.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"

#include <cmath>
#include <memory>

namespace {

using g3dtest::Graphics3DTest;

class SkeletonTest : public Graphics3DTest {
protected:
    // A second call replaces the skeleton, so a reference returned earlier is then dangling.
    Skeleton& load(const std::vector<SkeletonBoneRecord>& bones) {
        m_skeleton = std::make_unique<Skeleton>();
        m_skeleton->loadFromFile(file("s.skl", writeSkeleton(bones)), false);
        return *m_skeleton;
    }
    std::unique_ptr<Skeleton> m_skeleton;
};

void expectNear(const AGMatrix& a, const AGMatrix& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << "," << j;
}

AGMatrix translation(float x, float y, float z) { return matrixFromRotation({}, {x, y, z}); }

TEST_F(SkeletonTest, OneBoneSkinIsInverseBindTimesWorld) {
    SkeletonBoneRecord root{"root"};
    root.inverseBind[12] = -1;  // translation row (-1, 0, 0)
    Skeleton& s = load({root});
    ASSERT_EQ(s.m_bones.size(), 1u);
    EXPECT_EQ(s.m_bones[0].m_id, HashResourceName("root"));
    const float h = std::sqrt(0.5f);
    // The quaternion is ordered x, y, z, w, and h is both the sine and the cosine of 45 degrees,
    // half the turn.
    s.m_bones[0].m_rotation = {0, 0, h, h};  // 90 degrees about z
    s.m_bones[0].m_translation = {0, 2, 0};
    s.updateHierarchy();
    const AGMatrix world = matrixFromRotation({0, 0, h, h}, {0, 2, 0});
    expectNear(s.m_bones[0].m_world, world);
    // The inverse bind goes first: a vertex at (1, 0, 0) moves to the origin and from there to the
    // bone's place at (0, 2, 0).
    expectNear(s.m_bones[0].m_skin, multiplyAffine(translation(-1, 0, 0), world));
    // The normal matrix is the inverse of the skin matrix, so their product is the identity.
    expectNear(multiply(s.m_bones[0].m_skin, s.m_bones[0].m_normal), AGMatrix{});
}

TEST_F(SkeletonTest, ParentsChainInArrayOrder) {
    // Bone 1's parent is bone 2, listed after it: it takes bone 2's world of the last update.
    // Bone 2 names 255 and bone 0 names a parent it ignores as the first bone.
    Skeleton& s = load({{"a", 2}, {"b", 2}, {"c", 255}});
    for (auto& bone : s.m_bones) bone.m_translation = {1, 0, 0};
    s.updateHierarchy();
    EXPECT_FLOAT_EQ(s.m_bones[0].m_world.m[3][0], 1);
    EXPECT_FLOAT_EQ(s.m_bones[1].m_world.m[3][0], 1);  // bone 2 was still identity
    EXPECT_FLOAT_EQ(s.m_bones[2].m_world.m[3][0], 1);
    s.updateHierarchy();
    // Bone 2's world from the first update is now there to build on: 1 + 1 = 2.
    EXPECT_FLOAT_EQ(s.m_bones[1].m_world.m[3][0], 2);

    EXPECT_EQ(s.findBone(HashResourceName("b")), &s.m_bones[1]);
    EXPECT_EQ(s.findBone(12345), nullptr);
    s.m_bones[0].m_translation = {5, 0, 0};
    // No updateHierarchy call follows the change above, so the lookup has to work from the bone's
    // current translation.
    EXPECT_FLOAT_EQ(s.boneWorldMatrix(HashResourceName("a")).m[3][0], 5);
    EXPECT_FLOAT_EQ(s.boneWorldMatrix(12345).m[3][0], 5);  // no such bone: the first bone's
    EXPECT_FLOAT_EQ(s.skinMatrixOf(12345).m[3][0], 5);
}

TEST_F(SkeletonTest, SkinsVerticesWithOneTwoAndThreeBones) {
    Skeleton& s = load({{"a"}, {"b", 0}, {"c", 0}});
    s.m_bones[0].m_translation = {1, 0, 0};
    s.m_bones[1].m_translation = {0, 0, 0};  // world = bone 0's
    s.m_bones[2].m_translation = {0, 3, 0};
    s.updateHierarchy();
    SkinnedVertexStore store;
    store.m_positions = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {9, 9, 9}};
    store.m_normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    // The vertices are grouped by bone count: one one-bone vertex, then one two-bone and one
    // three-bone vertex. The bone indices split as 0 | 0, 1 | 0, 1, 2 and the weights as none |
    // 0.5, 0.5 | 0.25, 0.25, 0.5.
    store.m_skinnedIndices = {0, 1, 2};
    store.m_oneBoneCount = store.m_twoBoneCount = store.m_threeBoneCount = 1;
    store.m_boneIndices = {0, 0, 1, 0, 1, 2};
    store.m_weights = {0.5f, 0.5f, 0.25f, 0.25f, 0.5f};
    // The cursor has no data and serves to give the format error a file name.
    ResourceCursor names(nullptr, 0, "s.skl");
    store.checkIndices(names, 3);
    store.applySkin(s);
    EXPECT_EQ(store.m_skinnedPositions[0], (AGVector3{1, 0, 0}));
    // Two bones with equal skin matrices and weights 0.5 land where one bone would.
    EXPECT_EQ(store.m_skinnedPositions[1], (AGVector3{2, 1, 1}));
    EXPECT_EQ(store.m_skinnedNormals[1], (AGVector3{0, 1, 0}));
    EXPECT_EQ(store.m_skinnedPositions[2], (AGVector3{3, 1.5f, 0}));  // 0.25 + 0.25 at x+1, 0.5 at (x+1, y+3)
    EXPECT_EQ(store.m_skinnedPositions[3], (AGVector3{}));  // not skinned

    // With three bones the valid indices are 0 to 2, so 3 is the first one out of range.
    store.m_boneIndices[0] = 3;
    g3dtest::expectFormatError([&] { store.checkIndices(names, 3); }, "s.skl");
    store.applySkin(s);  // an unchecked bad index is skipped, never read
}

TEST_F(SkeletonTest, PackageFormAndMalformedRecords) {
    const std::vector<SkeletonBoneRecord> bones{{"a"}, {"b", 0}};
    const std::string packageForm = writeSkeleton(bones, true);
    // The package form is the file form behind 12 extra leading bytes.
    EXPECT_EQ(packageForm.substr(12), writeSkeleton(bones));

    // The records fail in three ways: a parent index of 7 among two bones, a count of 5 with one
    // bone present, and data that ends after 40 bytes. A failed load must leave no bones behind.
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"parent.skl", writeSkeleton({{"a"}, {"b", 7}})},
                                                          {"count.skl", writeSkeleton({{"a"}}).replace(0, 1, "\x05")},
                                                          {"short.skl", writeSkeleton({{"a"}}).substr(0, 40)}}) {
        Skeleton s;
        const std::string full = file(name, bytes);
        g3dtest::expectFormatError([&] { s.loadFromFile(full, false); }, name);
        EXPECT_TRUE(s.m_bones.empty());
    }
    Skeleton missing;
    // An absent file is not a format error: the load returns normally and the skeleton stays
    // empty.
    missing.loadFromFile(path("nothing.skl"), false);
    EXPECT_TRUE(missing.m_bones.empty());
}

}  // namespace
