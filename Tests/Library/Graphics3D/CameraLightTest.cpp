/*
 * Checks scene cameras and lights by comparing their results with hand-worked numbers. The camera
 * cases cover the view and projection maths, tracks read from a file and advanced by update, and
 * following a named bone of a node. The light cases write a record to disk, load it straight from
 * a file or as a block of a package, and read back the Direct3D light it became. Shared resources
 * go through the resource manager, so they are released there and not deleted.
 */
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"

#include "Graphics3DTestSupport.h"
#include "Support/DeviceFixture.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <cmath>

namespace {

using g3dtest::Graphics3DTest;

TEST(SceneCamera, LookAtPutsTheTargetOnThePositiveViewAxis) {
    const AGMatrix v = SceneCamera::lookAt({3, 0, 0}, {3, 0, 8});
    const AGVector3 t = transformPoint({3, 0, 8}, v);
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    EXPECT_NEAR(t.z, 8.0f, 1e-5f);
    const AGVector3 side = transformPoint({4, 0, 0}, v);
    EXPECT_NEAR(side.x, 1.0f, 1e-5f);  // left-handed: +x stays to the right
}

TEST(SceneCamera, AVerticalFieldOfViewDerivesTheHorizontalOneFromTheViewport) {
    SceneCamera c;
    c.m_viewportWidth = 800;
    c.m_viewportHeight = 600;
    c.m_nearPlane = 1;
    c.m_farPlane = 101;
    // A zero angle asks for that one to be derived. With 45 vertical and an 800 by 600 viewport
    // the horizontal angle is 2 * atan(tan(22.5) * 800 / 600), about 57.82 degrees, so the
    // viewport must be set before this call.
    c.setFov(0, 45);
    EXPECT_NEAR(c.m_fovX, 57.82f, 0.05f);
    EXPECT_EQ(c.m_fovMode, SceneCamera::k_verticalGiven);
    EXPECT_NEAR(c.m_projection.m[1][1], 1.0f / std::tan(22.5f * 3.14159265f / 180.0f), 1e-5f);
    // These terms map depth to 0..1: at the near plane (1 * 1.01 - 1.01) / 1 = 0, at the far plane
    // (101 * 1.01 - 1.01) / 101 = 1. The 1 in [2][3] copies view z into w for that division.
    EXPECT_FLOAT_EQ(c.m_projection.m[2][2], 101.0f / 100.0f);
    EXPECT_FLOAT_EQ(c.m_projection.m[3][2], -101.0f / 100.0f);
    EXPECT_EQ(c.m_projection.m[2][3], 1.0f);
    c.setFov(60, 0);
    EXPECT_EQ(c.m_fovMode, SceneCamera::k_horizontalGiven);
    c.setFov(60, 40);
    EXPECT_EQ(c.m_fovMode, SceneCamera::k_bothGiven);
}

class CameraFileTest : public Graphics3DTest {};

TEST_F(CameraFileTest, AFileAnimatesTheEyeOncePlaysToItsEndAndAppliesToTheDevice) {
    const std::string path =
        file("shot.cam",
             writeCameraFile(10, writeTrack({0, 9}, vectorValues({{0, 0, -5}, {9, 0, -5}})),
                             writeTrack({0}, vectorValues({{0, 0, 0}})), writeTrack({0, 9}, floatValues({40, 40}))));
    SceneCamera c;
    c.loadFromFile(path, false);
    EXPECT_EQ(c.m_controller.m_mode, ValueController::k_playOnce);
    EXPECT_EQ(c.m_controller.m_lastFrame, 9.0f);
    EXPECT_FLOAT_EQ(c.m_eye.z, -5.0f);
    EXPECT_FLOAT_EQ(c.m_fovY, 40.0f);
    // The eye's x runs from 0 to 9 over frames 0 to 9, so x reads directly as the frame number.
    c.update(150);  // frame 4
    EXPECT_FLOAT_EQ(c.m_eye.x, 4.0f);
    c.update(1000);
    EXPECT_FLOAT_EQ(c.m_eye.x, 9.0f);
    EXPECT_EQ(c.m_controller.m_state, ValueController::k_finished);
    c.m_paused = 1;
    c.update(1000);
    EXPECT_FLOAT_EQ(c.m_eye.x, 9.0f);

    SceneCamera untouched;
    untouched.loadFromFile(path + ".missing", false);  // nothing to open: nothing changes
    EXPECT_FALSE(untouched.m_hasTracks);
    g3dtest::expectFormatError(
        [&] {
            SceneCamera cut;
            // The file ends after the eye track, so the reader runs out of data; the error has to
            // name the file.
            cut.loadFromFile(file("cut.cam", writeCameraFile(10, writeTrack({0}, vectorValues({{0, 0, 0}})), "", "")),
                             false);
        },
        "cut.cam");
}

TEST_F(CameraFileTest, FollowingABoneCreepsTowardsItWithAFactorOfOne) {
    file("rig.skl", writeSkeleton({{"root"}, {"head", 0}}));
    manager().m_basePath = m_dir.path().string() + "/";
    auto* node = static_cast<SceneNode*>(manager().adopt(new SceneNode, "actor", true));
    node->m_skeleton = static_cast<Skeleton*>(manager().createUnique(k_kindSkeleton, "rig.skl"));
    // Bone 1 is "head", a child of the root at index 0, so with the root unmoved its translation
    // is also its place.
    node->m_skeleton->m_bones[1].m_translation = {0, 10, 0};
    SceneCamera c;
    EXPECT_FALSE(c.follow(std::uint64_t{HashResourceName("actor")} << 32, "tail", 1.0f));
    ASSERT_TRUE(c.follow(std::uint64_t{HashResourceName("actor")} << 32, "head", 1.0f));
    // The factor acts as the weight of the old target, so exactly 1 would never move. At 0.9999
    // the next update gives about 10 * 0.9999 + 20 * 0.0001 = 10.001, inside the bounds below.
    EXPECT_FLOAT_EQ(c.m_followFactor, 0.9999f);
    c.update(0);
    EXPECT_FLOAT_EQ(c.m_target.y, 10.0f);  // the first frame takes the bone's place
    node->m_skeleton->m_bones[1].m_translation = {0, 20, 0};
    c.update(0);
    EXPECT_GT(c.m_target.y, 10.0f);  // then creeps
    EXPECT_LT(c.m_target.y, 10.01f);
    // The skeleton goes first and its pointer is cleared, so the node never points at a released
    // resource.
    manager().release(node->m_skeleton);
    node->m_skeleton = nullptr;
    manager().release(node);  // the camera is told and lets go
    EXPECT_EQ(c.m_followNode, nullptr);
}

class LightTest : public d3d9test::DeviceTest {};

TEST_F(LightTest, ADirectionalRecordPointsAlongItsMatrixThirdRowAndCopiesItsColoursOnce) {
    LightRecord r;
    // Elements 8 to 10 are the third row, (0.6, -0.8, 0), already of unit length.
    r.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0.6f, -0.8f, 0, 0, 0, 0, 0, 1};
    r.diffuse = {0.5f, 0.25f, 1};
    r.lightMulti = 2;
    r.rimPower = 7;
    r.rimGloss = 0.5f;
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "sun.lit").string();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load.
    std::ofstream(path, std::ios::binary) << writeLightRecord(r);
    SceneLight light;
    light.loadFromFile(path, false);
    EXPECT_EQ(light.m_light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.m_light.Direction.x, 0.6f);
    EXPECT_FLOAT_EQ(light.m_light.Direction.y, -0.8f);
    EXPECT_FLOAT_EQ(light.m_light.Diffuse.g, 0.25f);
    EXPECT_EQ(light.m_light.Diffuse.a, 1.0f);
    EXPECT_EQ(light.m_rimPower, 7.0f);

    FEffectPool3DDX9 pool;
    pool.attach(m_device);
    RenderSettings settings;
    pool.m_renderSettings = &settings;
    FrameRenderer3D frame(pool);
    // One call writes to two places: light 0 of the device and the settings object the pool points
    // at.
    light.applyToFrame(frame);
    D3DLIGHT9 set{};
    m_device->GetLight(0, &set);
    EXPECT_EQ(set.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(settings.m_lightMulti, 2.0f);
    EXPECT_EQ(settings.m_diffuseColor[0], 0.5f);
    settings.m_lightMulti = 3;
    light.applyToFrame(frame);
    EXPECT_EQ(settings.m_lightMulti, 3.0f);  // the first time only
}

TEST_F(LightTest, ThePackageFormSetsItsOwnRimValuesAndASpotTakesItsFixedTerms) {
    LightRecord r;
    r.type = 1;
    r.range = 50;
    r.spotPosition = {1, 2, 3};
    r.rimPower = 9;
    std::vector<PackageBlock> layout;
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "lights.pkg").string();
    std::ofstream(path, std::ios::binary) << writePackage({{5, writeLightRecord(r)}, {6, "short"}}, layout);
    ResourcePackage package;
    ASSERT_TRUE(package.load(path));
    // The writer reports where each block landed in layout, and the test registers those entries
    // itself so that a light can be looked up by block id.
    for (const auto& b : layout) package.addBlock(b.id, b.offset, b.size);
    SceneLight light;
    light.loadFromPackage(5, package);
    // The record says 9, but loading from a package replaces the rim values with constants.
    EXPECT_EQ(light.m_rimPower, 3.5f);
    EXPECT_EQ(light.m_rimGloss, 0.001f);
    EXPECT_EQ(light.m_light.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(light.m_light.Position.z, 3.0f);
    EXPECT_EQ(light.m_light.Range, 50.0f);
    // The record sets neither attenuation nor cone angles, so these come from the loader.
    EXPECT_FLOAT_EQ(light.m_light.Attenuation0, 0.98f);
    EXPECT_FLOAT_EQ(light.m_light.Phi, 0.2f);
    SceneLight cut;
    g3dtest::expectFormatError([&] { cut.loadFromPackage(6, package); }, "lights.pkg");
}

}  // namespace
