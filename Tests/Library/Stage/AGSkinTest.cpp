/*
 * Checks bone matrices, vertex skinning and animation blending against positions worked out by
 * hand, and checks that malformed input raises a format error. Each test writes its input as bytes
 * and loads it, then poses the bones directly or through an animation. For skinning, buildBones
 * has to come between the posing and the vertex buffer's skin call, because it turns positions and
 * rotations into the matrices that move the vertices. The fixtures keep a PCEngine initialised for
 * the whole life of each test.
 */
#include "Stage/AGSkin.h"
#include "Stage/AGVertexBuffer.h"
#include "Stage/PCEngine.h"
#include "StageModelTesting.h"
#include "StageTesting.h"
#include "Utilities/FDebug.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sine and cosine of 45 degrees. As the z and w of a quaternion they give a turn of 90 degrees
// about z, which takes (1, 0, 0) to (0, 1, 0).
constexpr float k_halfRoot = 0.70710678f;

// The tolerance is absolute and applies to each component, which leaves room for the rounding of
// k_halfRoot and of chained matrix products.
void expectNear(const AGVector3& got, const AGVector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

using stagetest::errorOf;
using stagetest::loadFrom;

// A bone given by name alone gets no parent: the skinning test expects such bones to move
// independently, with t8 at 8 rather than at 4 + 8.
std::unique_ptr<AGSkin> skinOf(const std::vector<StageBone>& bones) {
    auto skin = std::make_unique<AGSkin>();
    loadFrom(*skin, writeSkin(bones));
    return skin;
}

// init runs in the constructor body, before a derived fixture builds its own members, and shutdown
// runs after those members are destroyed. Skins and animations held by AGSkinAnimations therefore
// live entirely within the engine's lifetime.
class AGSkins : public testing::Test {
protected:
    AGSkins() { m_engine.init(); }
    ~AGSkins() override { m_engine.shutdown(); }

    PCEngine m_engine;
    stagetest::MemoryFiles m_memory;
};

TEST_F(AGSkins, BonesChainParentsAndInvert) {
    // Parent 255 marks a root, and b names bone 0 as its parent. Only b has a bind matrix that
    // isn't the identity.
    const auto skinOwned = skinOf({{"a", stageIdentity(), 255}, {"b", stageTranslation(0, 0, 5), 0}});
    AGSkin& skin = *skinOwned;
    skin.m_bones[0].m_position = {1, 2, 3};
    skin.m_bones[1].m_position = {0, 1, 0};
    skin.m_bones[1].m_rotation = {0, 0, k_halfRoot, k_halfRoot};  // 90 degrees about z
    skin.buildBones();

    const AGBone& root = skin.m_bones[0];
    // Matrices multiply row vectors, so the translation sits in row 3. With an identity bind and
    // no rotation, the root's skinning matrix is just its position and the inverse is the negated
    // position.
    expectNear({root.m_skinning.m[3][0], root.m_skinning.m[3][1], root.m_skinning.m[3][2]}, {1, 2, 3});
    expectNear({root.m_inverse.m[3][0], root.m_inverse.m[3][1], root.m_inverse.m[3][2]}, {-1, -2, -3});
    // The child: bind (translate z 5), then its own rotation and (0, 1, 0), then the parent's move.
    const AGBone& child = skin.m_bones[1];
    // Step by step: (1, 0, 0) becomes (1, 0, 5) by the bind, (0, 1, 5) by the rotation, (0, 2, 5)
    // by the child's position and (1, 4, 8) by the parent. Another order of the steps would give
    // another point.
    expectNear(transformPoint({1, 0, 0}, child.m_skinning), {1, 4, 8});
    // The inverse undoes the whole chain, bind and parent included, not only the child's own pose.
    expectNear(transformPoint(transformPoint({3, -2, 7}, child.m_skinning), child.m_inverse), {3, -2, 7});
}

TEST_F(AGSkins, SkinnedVerticesMatchHandComputedPositions) {
    const auto skinOwned = skinOf({{"t4"}, {"t8"}, {"spin"}, {"t10"}});
    AGSkin& skin = *skinOwned;
    skin.m_bones[0].m_position = {4, 0, 0};
    skin.m_bones[1].m_position = {8, 0, 0};
    skin.m_bones[2].m_rotation = {0, 0, k_halfRoot, k_halfRoot};
    skin.m_bones[3].m_position = {10, 0, 0};
    skin.buildBones();

    StageGeometry g;
    g.positions = {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {5, 5, 5}};
    g.normals = {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    // Each influence names its vertex first, then its bones and their weights. They are listed
    // from three bones down to one and in reverse vertex order, so the result can't depend on the
    // vertices being in sequence.
    g.influences = {{2, {3, 1, 2}, {0.2f, 0.3f, 0.5f}}, {1, {0, 1}, {0.25f, 0.75f}}, {0, {2}, {1}}};
    AGVertexBuffer geometry;
    loadFrom(geometry, writeGeometry(g));
    EXPECT_EQ(geometry.m_oneBone, 1u);
    EXPECT_EQ(geometry.m_twoBone, 1u);
    EXPECT_EQ(geometry.m_threeBone, 1u);
    // The skinned arrays are filled from the matrices that buildBones has just made; the name is
    // passed along for this geometry.
    geometry.skin(skin, "test.file");

    expectNear(geometry.m_skinnedPositions[0], {0, 1, 0});  // one bone: the rotation
    expectNear(geometry.m_skinnedNormals[0], {0, 1, 0});
    expectNear(geometry.m_skinnedPositions[1], {7, 0, 0});  // 0.25 x 4 + 0.75 x 8
    expectNear(geometry.m_skinnedNormals[1], {0, 0, 1});  // translations leave normals
    expectNear(geometry.m_skinnedPositions[2], {4.9f, 0.5f, 0});  // 0.2 (11, 0, 0) + 0.3 (9, 0, 0) + 0.5 (0, 1, 0)
    // The weighted normal isn't brought back to unit length: 0.2 and 0.3 along x plus 0.5 along y
    // give (0.5, 0.5, 0), whose length is about 0.71.
    expectNear(geometry.m_skinnedNormals[2], {0.5f, 0.5f, 0});
    expectNear(geometry.m_skinnedPositions[3], {5, 5, 5});  // no influence: as read
}

TEST_F(AGSkins, GeometryWithoutInfluencesHasNoSkinnedArrays) {
    StageGeometry g;
    g.positions = {{1, 2, 3}};
    AGVertexBuffer geometry;
    loadFrom(geometry, writeGeometry(g));
    // Without influences the skinned arrays stay empty even though a position was read, so code
    // that indexes them must ask hasInfluences first.
    EXPECT_FALSE(geometry.hasInfluences());
    EXPECT_TRUE(geometry.m_skinnedPositions.empty());
    EXPECT_TRUE(geometry.m_skinnedNormals.empty());
}

TEST_F(AGSkins, FindBoneMatrixFallsBackToTheFirstBone) {
    const auto skinOwned = skinOf({{"Bone_COM"}, {"Bone_Head"}});
    AGSkin& skin = *skinOwned;
    // The addresses are compared, not the contents: the result points into the skin's own bone and
    // is valid only as long as that bone is.
    EXPECT_EQ(findBoneMatrix(hashAGName("Bone_Head"), skin), &skin.m_bones[1].m_skinning);
    // An unknown name gives the first bone's matrix and not null, so a caller can't tell a missing
    // bone from a match on bone 0.
    EXPECT_EQ(findBoneMatrix(hashAGName("Bone_Tail"), skin), &skin.m_bones[0].m_skinning);
}

class AGSkinAnimations : public AGSkins {
protected:
    // Both bones carry the same motion, so a function that skips or singles out the root shows it
    // in bone 0. Frame 5 lies halfway between the keys at 0 and 10, which gives (5, 10, 15); the
    // single rotation key holds at every frame.
    AGSkinAnimations() {
        const std::vector<StageAnimatedBone> bones = {
            {0, writeTrack({0, 10}, vectorValues({{0, 0, 0}, {10, 20, 30}})),
             writeTrack({0}, quaternionValues({{0, 0, k_halfRoot, k_halfRoot}}))},
            {1, writeTrack({0, 10}, vectorValues({{0, 0, 0}, {10, 20, 30}})),
             writeTrack({0}, quaternionValues({{0, 0, k_halfRoot, k_halfRoot}}))},
        };
        loadFrom(m_animation, writeSkinAnimation(20, 10, bones, writeEventTrack({4}, {3})), "walk.ska");
        m_controller.m_currentFrame = 5;
    }

    // The order of these members matters: m_skin refers to the object that m_skinOwned has to have
    // created already.
    std::unique_ptr<AGSkin> m_skinOwned = skinOf({{"Bone_COM"}, {"Bone_Arm", stageIdentity(), 0}});
    AGSkin& m_skin = *m_skinOwned;
    AGSkinAnimation m_animation;
    AGController m_controller;
};

TEST_F(AGSkinAnimations, ApplyAndBlendVariants) {
    applySkinAnimation(m_controller, m_animation, m_skin);
    expectNear(m_skin.m_bones[1].m_position, {5, 10, 15});
    EXPECT_NEAR(m_skin.m_bones[1].m_rotation.z, k_halfRoot, 1e-6f);
    // A copy of the fully applied pose, against which the blend of weight 1 is compared below.
    const AGBone applied = m_skin.m_bones[1];

    const auto blendedOwned = skinOf({{"Bone_COM"}, {"Bone_Arm", stageIdentity(), 0}});
    AGSkin& blended = *blendedOwned;
    // Weight 0 must leave the existing pose exactly as it was, and weight 1 must replace it with
    // the animation's pose.
    blendSkinAnimation(m_controller, m_animation, blended, 0.0f);
    expectNear(blended.m_bones[1].m_position, {0, 0, 0});
    EXPECT_EQ(blended.m_bones[1].m_rotation, AGQuaternion{});
    blendSkinAnimation(m_controller, m_animation, blended, 1.0f);
    expectNear(blended.m_bones[1].m_position, applied.m_position);
    EXPECT_NEAR(blended.m_bones[1].m_rotation.z, applied.m_rotation.z, 1e-6f);
    EXPECT_NEAR(blended.m_bones[1].m_rotation.w, applied.m_rotation.w, 1e-6f);

    const auto rootedOwned = skinOf({{"Bone_COM"}, {"Bone_Arm", stageIdentity(), 0}});
    AGSkin& rooted = *rootedOwned;
    // The root keeps its position even at full weight, while bone 1 moves as in a plain blend.
    blendSkinAnimationExceptRoot(m_animation, rooted, m_controller, 1.0f);
    expectNear(rooted.m_bones[0].m_position, {0, 0, 0});
    expectNear(rooted.m_bones[1].m_position, {5, 10, 15});

    const auto heightOwned = skinOf({{"Bone_COM"}, {"Bone_Arm", stageIdentity(), 0}});
    AGSkin& height = *heightOwned;
    height.m_bones[0].m_position = {1, 2, 3};
    // The animation's root height at frame 5 is 10, so weight 0.5 gives 2 + (10 - 2) x 0.5 = 6. x,
    // z and bone 1 stay untouched.
    blendRootHeight(m_animation, height, m_controller, 0.5f);
    expectNear(height.m_bones[0].m_position, {1, 6, 3});  // halfway from 2 to 10 in y only
    expectNear(height.m_bones[1].m_position, {0, 0, 0});
}

TEST_F(AGSkinAnimations, SkinUpdatesOncePerTickAndLoopsFromEventFour) {
    setSkinAnimation(m_skin, m_animation);
    ASSERT_NE(m_skin.m_controller, nullptr);
    // The controller here is the one setSkinAnimation gave the skin, not the fixture's
    // m_controller. At 10 frames a second a frame lasts 100 ms, so 20 frames end just short of
    // 2000 ms and the last frame is 19.
    const AGController& c = *m_skin.m_controller;
    EXPECT_EQ(c.m_mode, AGController::k_loop);
    EXPECT_FLOAT_EQ(c.m_msPerFrame, 100.0f);
    EXPECT_FLOAT_EQ(c.m_endTime, 2000.0f - 0.0001f);
    EXPECT_EQ(c.m_lastFrame, 19.0f);
    // The 3 paired with event 4 in the event track becomes the start of the loop.
    EXPECT_EQ(c.m_loopStart, 3.0f);

    PCTimerManager& timer = *PCTimerManager::instance();
    timer.start(1000);
    timer.tickAt(1100);
    m_skin.update();
    const float frame = c.m_currentFrame;
    EXPECT_GT(frame, 0.0f);
    // Updating again within one tick must not advance time twice, so the frame is compared for
    // exact equality.
    m_skin.update();  // same tick: nothing moves
    EXPECT_EQ(c.m_currentFrame, frame);
    timer.tickAt(1200);
    m_skin.update();
    EXPECT_GT(c.m_currentFrame, frame);
}

TEST_F(AGSkinAnimations, BoneIndicesPastTheSkinAreFormatErrors) {
    // The animation drives bones 0 and 1, but this skin has only bone 0. All five entry points
    // must refuse it, even blendRootHeight, which changes nothing but the root. The error names
    // the animation's file.
    const auto smallOwned = skinOf({{"Bone_COM"}});
    AGSkin& small = *smallOwned;
    const std::string errors[] = {
        errorOf([&] { setSkinAnimation(small, m_animation); }),
        errorOf([&] { applySkinAnimation(m_controller, m_animation, small); }),
        errorOf([&] { blendSkinAnimation(m_controller, m_animation, small, 1); }),
        errorOf([&] { blendSkinAnimationExceptRoot(m_animation, small, m_controller, 1); }),
        errorOf([&] { blendRootHeight(m_animation, small, m_controller, 1); }),
    };
    for (const std::string& error : errors)
        EXPECT_NE(error.find("Invalid stage file walk.ska"), std::string::npos) << error;
    // A refused animation isn't left attached to the skin.
    EXPECT_EQ(small.m_animation, nullptr);
}

// A parent must have a lower index than its child, so a bone can't name itself or a later bone;
// 255 is accepted as no parent, but -2 is not. The cut inputs end inside a record, and the count
// of 1000 has no bones behind it.
TEST_F(AGSkins, MalformedSkinsAndAnimationsAreFormatErrors) {
    // Selects which class loads the bytes of a case.
    enum Kind { skin, skinAnimation, modelAnimation };
    const std::string negative =
        writeSkinAnimation(1, 30, {{-3, writeTrack({}, ""), writeTrack({}, "")}}, writeEventTrack({}, {}));
    // A valid animation, so that removing its final byte is the only damage in the case that uses
    // it.
    const std::string spin = writeModelAnimation(10, 30, writeTrack({0}, vectorValues({{1, 2, 3}})),
                                                 writeTrack({0}, quaternionValues({{0, 0, 0, 1}})));
    const struct {
        const char* what;
        std::string bytes;
        Kind kind;
    } cases[] = {
        {"parent after the bone", writeSkin({{"a", stageIdentity(), 1}, {"b", stageIdentity(), 255}}), skin},
        {"parent is the bone", writeSkin({{"a", stageIdentity(), 0}}), skin},
        {"negative parent", writeSkin({{"a", stageIdentity(), -2}}), skin},
        {"bone count past the file", stageU32(1000), skin},
        {"short bone record", writeSkin({{"a"}}).substr(0, 40), skin},
        {"negative animated bone", negative, skinAnimation},
        {"short skin animation", negative.substr(0, 14), skinAnimation},
        {"short model animation", spin.substr(0, spin.size() - 1), modelAnimation},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf([&] {
            if (c.kind == skin) {
                AGSkin s;
                loadFrom(s, c.bytes, "bad.skn");
            } else if (c.kind == skinAnimation) {
                AGSkinAnimation a;
                loadFrom(a, c.bytes, "bad.skn");
            } else {
                AGModelAnimation a;
                loadFrom(a, c.bytes, "bad.skn");
            }
        });
        EXPECT_NE(error.find("Invalid stage file bad.skn"), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
