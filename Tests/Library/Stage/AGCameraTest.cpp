/*
 * Writes camera and light files in memory, loads them back and checks the result, first as plain
 * values and then on a Direct3D 9 device. The camera tests follow a key track through update() to
 * the eye, the field of view and the view and projection matrices. The light tests follow a record
 * into a D3DLIGHT9 and on to light 0 of the device. The last test shows that the resource manager
 * shares lights but makes a new camera for each request.
 */
#include "Support/DeviceFixture.h"
#include "Stage/AGCamera.h"
#include "Stage/AGLight.h"
#include "Stage/PCEngine.h"
#include "StageDeviceTesting.h"
#include "StageTesting.h"
#include "Utilities/FDebug.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The buffer is given a pointer into the string, so callers keep the string in a named local
// beside the buffer and never pass a temporary.
AGMemBuffer view(const std::string& bytes, const char* name) {
    return AGMemBuffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       name);
}

std::unique_ptr<PCCamera> loadCamera(const StageCamera& file) {
    const std::string bytes = writeCamera(file);
    AGMemBuffer buffer = view(bytes, "c.cam");
    auto camera = std::make_unique<PCCamera>();
    camera->Load(buffer);
    return camera;
}

// A dolly from z = -100 to z = -50 over 90 frames (the last key at the end time, past which a
// track would start over), looking at the origin, field of view 60 to 30.
StageCamera dolly() {
    StageCamera c;
    c.frames = 90;
    // Eye keys are frame, x, y, z. The target needs just one key, because a track with a single
    // key holds its value.
    c.eye = {{0, 0, 0, -100}, {90, 0, 0, -50}};
    c.target = {{0, 0, 0, 0}};
    c.fov = {{0, 60}, {90, 30}};
    return c;
}

// The point p seen through the camera: p x view x projection, divided by w.
AGVector3 project(const AGCamera& camera, const AGVector3& p) {
    // Points are row vectors here, so the sums run down the matrix columns and the translation
    // comes from row 3.
    const AGMatrix& v = camera.m_view;
    const float x = p.x * v.m[0][0] + p.y * v.m[1][0] + p.z * v.m[2][0] + v.m[3][0];
    const float y = p.x * v.m[0][1] + p.y * v.m[1][1] + p.z * v.m[2][1] + v.m[3][1];
    const float z = p.x * v.m[0][2] + p.y * v.m[1][2] + p.z * v.m[2][2] + v.m[3][2];
    const AGMatrix& m = camera.m_projection;
    // With m[2][3] = 1, w is the depth in front of the camera. A point level with the eye has w =
    // 0 and must not be passed in.
    const float w = z * m.m[2][3];
    // Only the diagonal scales and the depth terms are used, which suits a projection centred on
    // the view axis.
    return {x * m.m[0][0] / w, y * m.m[1][1] / w, (z * m.m[2][2] + m.m[3][2]) / w};
}

class AGCameraTest : public ::testing::Test {
protected:
    void SetUp() override { m_engine.init(); }
    PCEngine m_engine;
};

TEST_F(AGCameraTest, LoadPlaysOnceOverItsFramesFromTheFirstKey) {
    auto camera = loadCamera(dolly());
    EXPECT_EQ(camera->m_controller.m_mode, AGController::k_playOnce);
    // Frames count from 0, so 90 frames end at 89. The end time still covers all 90: 90 x
    // 33.333332 = 3000 ms, less 0.0001 so that it stays just inside the last frame.
    EXPECT_FLOAT_EQ(camera->m_controller.m_lastFrame, 89.0f);
    EXPECT_FLOAT_EQ(camera->m_controller.m_endTime, 90 * 33.333332f - 0.0001f);
    // Load() already puts the camera at its first key, with its view built, before update() has
    // run.
    EXPECT_EQ(camera->m_eye, (AGVector3{0, 0, -100}));
    EXPECT_FLOAT_EQ(camera->m_fov, 60.0f);
    // Looking down +z from z = -100: the view only moves the origin 100 ahead.
    EXPECT_FLOAT_EQ(camera->m_view.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(camera->m_view.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(camera->m_view.m[3][2], 100.0f);

    // 1500 ms at 33.33 ms a frame is frame 45, half way along the track: z = -100 + 25 = -75 and a
    // field of view of 60 - 15 = 45.
    camera->update(1500);  // frame 45
    EXPECT_EQ(AGCamera::current(), camera.get());
    EXPECT_NEAR(camera->m_eye.z, -100 + 50 * 45 / 90.0f, 1e-3f);
    EXPECT_NEAR(camera->m_fov, 60 - 30 * 45 / 90.0f, 1e-3f);
    // Brings the total to 6500 ms, well past the 3000 ms end. Playing once stops there, so the eye
    // stays at the last key near -50 and does not return to -100.
    camera->update(5000);
    EXPECT_EQ(camera->m_controller.m_state, AGController::k_ended);
    EXPECT_NEAR(camera->m_eye.z, -50.0f, 1e-3f);
}

TEST_F(AGCameraTest, ProjectsLeftHandedWithItsFieldOfViewAndAspect) {
    StageCamera still;
    still.frames = 10;
    still.eye = {{0, 0, 0, -10}};
    still.target = {{0, 0, 0, 0}};
    still.fov = {{0, 90}};
    auto camera = loadCamera(still);
    // A picture of 400 x 200 gives an aspect of 2. It is set before update(), which builds the
    // projection from it.
    camera->m_width = 400;
    camera->m_height = 200;
    camera->update(100);
    // One key each: the pose holds.
    EXPECT_EQ(camera->m_eye, (AGVector3{0, 0, -10}));
    // At 90 degrees the frustum's edge is at 45 degrees; the wider side is squeezed by the aspect.
    const AGVector3 corner = project(*camera, {10, 10, 0});
    // The point is 10 in front of the eye and 10 to the side. The tangent of 45 degrees is 1, so y
    // = 10 / 10 = 1, and x is halved by the aspect to 0.5.
    EXPECT_NEAR(corner.x, 0.5f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // The eye is at z = -10, so this point is 1 away and the next one 5000 away. Those are the
    // near and far distances, which map to depths 0 and 1.
    EXPECT_NEAR(project(*camera, {0, 0, -9}).z, 0.0f, 1e-5f);  // at near
    EXPECT_NEAR(project(*camera, {0, 0, 4990}).z, 1.0f, 1e-5f);  // at far
    // The right of the picture is +x: a left-handed view looking down +z.
    EXPECT_GT(project(*camera, {1, 0, 0}).x, 0.0f);
}

TEST_F(AGCameraTest, ModeZeroHoldsTheCameraButStillMakesItCurrent) {
    auto camera = loadCamera(dolly());
    // Mode 0 stops the controller, so the 1500 ms that would bring the eye to -75 leave it at the
    // first key.
    camera->m_controller.m_mode = 0;
    camera->update(1500);
    EXPECT_EQ(AGCamera::current(), camera.get());
    EXPECT_EQ(camera->m_eye, (AGVector3{0, 0, -100}));
}

TEST_F(AGCameraTest, ShortFilesRaiseTheFormatError) {
    const std::string whole = writeCamera(dolly());
    // The last size lacks a single byte, so even the final value read from the file has to be
    // checked against the end of the buffer.
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
        const std::string cut = whole.substr(0, size);
        AGMemBuffer buffer = view(cut, "cut.cam");
        PCCamera camera;
        EXPECT_THROW(camera.Load(buffer), FDebug::wruntime_error) << size;
    }
}

StageLight spot() {
    StageLight l;
    l.type = 1;
    l.innerAngle = 30;
    l.outerAngle = 60;
    l.rangeBase = 400;
    l.position[1] = 50;
    l.diffuse[0] = 0.5f;
    return l;
}

TEST(AGLightTest, RecordsBecomeDeviceLights) {
    const std::string bytes = writeLight(spot());
    ASSERT_EQ(bytes.size(), AGLight::k_recordSize);
    AGMemBuffer buffer = view(bytes, "l.lit");
    PCLight light;
    light.Load(buffer);
    EXPECT_TRUE(light.m_enabled);
    EXPECT_EQ(light.m_deviceLight.Type, D3DLIGHT_SPOT);
    // The file holds degrees and the device wants radians: 30 degrees are pi / 6 = 0.5235988 and
    // 60 degrees are pi / 3 = 1.0471976.
    EXPECT_FLOAT_EQ(light.m_deviceLight.Theta, 0.5235988f);
    EXPECT_FLOAT_EQ(light.m_deviceLight.Phi, 1.0471976f);
    EXPECT_FLOAT_EQ(light.m_deviceLight.Range, 1000.0f);
    EXPECT_FLOAT_EQ(light.m_deviceLight.Attenuation1, 0.0005f);
    EXPECT_FLOAT_EQ(light.m_deviceLight.Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(light.m_deviceLight.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(light.m_deviceLight.Position.y, 50.0f);
    EXPECT_FLOAT_EQ(light.m_kept4[0], 1.0f);

    struct Case {
        std::uint32_t type;
        D3DLIGHTTYPE device;
        float range;
    };
    // The file's type numbers are not Direct3D's: 0 is a point light, 1 a spot and 2 a directional
    // one. An unknown type such as 7 becomes device type 0.
    for (const Case& c : {Case{0, D3DLIGHT_POINT, 1000.0f}, Case{2, D3DLIGHT_DIRECTIONAL, 0.0f},
                          Case{7, static_cast<D3DLIGHTTYPE>(0), 0.0f}}) {
        StageLight l = spot();
        l.type = c.type;
        const std::string b = writeLight(l);
        AGMemBuffer other = view(b, "l.lit");
        PCLight typed;
        typed.Load(other);
        EXPECT_EQ(typed.m_deviceLight.Type, c.device) << c.type;
        EXPECT_EQ(typed.m_deviceLight.Range, c.range) << c.type;
        // The record still holds the spot's angles of 30 and 60 degrees, but a cone is filled in
        // just for spots.
        EXPECT_EQ(typed.m_deviceLight.Theta, 0.0f) << c.type;
    }

    const std::string shortRecord = bytes.substr(0, 179);
    AGMemBuffer cut = view(shortRecord, "short.lit");
    PCLight broken;
    EXPECT_THROW(broken.Load(cut), FDebug::wruntime_error);
}

using PCCameraDevice = stagetest::StageDeviceTest;

TEST_F(PCCameraDevice, ApplySetsProjectionIdentityViewViewportAndClearsDepth) {
    auto camera = loadCamera(dolly());
    // No update() has run since loading, so the projection is built by hand before apply() passes
    // it to the device.
    camera->buildProjection();
    camera->apply();
    // Never given a viewport: 800 x 600.
    EXPECT_EQ(camera->m_deviceViewport.Width, 800u);
    EXPECT_EQ(camera->m_deviceViewport.Height, 600u);

    camera->setViewport(4.7f, 2.0f, 20.9f, 16.0f, 0.3f, 0.6f);
    camera->apply(1, 2, 3);
    D3DVIEWPORT9 viewport{};
    m_device->GetViewport(&viewport);
    // The device takes whole pixels, and fractions are cut off, not rounded: 4.7 becomes 4 and
    // 20.9 becomes 20.
    EXPECT_EQ(viewport.X, 4u);
    EXPECT_EQ(viewport.Width, 20u);
    // The depth range 0.3 to 0.6 stays in the camera's own viewport, while the device always gets
    // the full range 0 to 1 here.
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    EXPECT_FLOAT_EQ(camera->m_viewport[4], 0.3f);
    D3DMATRIX projection{}, view{};
    m_device->GetTransform(D3DTS_PROJECTION, &projection);
    m_device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(projection._34, 1.0f);
    EXPECT_EQ(projection._11, camera->m_projection.m[0][0]);
    EXPECT_EQ(view._11, 1.0f);
    // The camera stands at z = -100, so its own view would have 100 here. The device gets an
    // identity view instead, because models multiply the camera's view into their world matrix.
    EXPECT_EQ(view._43, 0.0f);
}

TEST_F(PCCameraDevice, LightApplyTurnsOnLightZeroWithGreyAmbient) {
    const std::string bytes = writeLight(spot());
    AGMemBuffer buffer = view(bytes, "l.lit");
    PCLight light;
    light.Load(buffer);
    // Moves the light away from the height of 50 in its record. The device must then receive the
    // new position, which shows that apply() sends the current values.
    light.moveTo({1, 2, 3});
    light.apply();
    D3DLIGHT9 set{};
    ASSERT_EQ(m_device->GetLight(0, &set), D3D_OK);
    EXPECT_EQ(set.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(set.Position.z, 3.0f);
    BOOL enabled = FALSE;
    m_device->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);
    DWORD lighting = 0, ambient = 0;
    m_device->GetRenderState(D3DRS_LIGHTING, &lighting);
    m_device->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
    EXPECT_EQ(ambient, 0x80808080u);
}

TEST_F(PCCameraDevice, ResourceManagerLoadsCamerasFreshAndSharesLights) {
    stagetest::MemoryFiles files;
    files.files["a.cam"] = writeCamera(dolly());
    files.files["a.lit"] = writeLight(spot());
    AGResourceManager& manager = *AGResourceManager::instance();
    AGResource* one = manager.get("a.cam", nullptr, ResourceKind::camera);
    AGResource* two = manager.get("a.cam", nullptr, ResourceKind::camera);
    EXPECT_NE(one, two);
    EXPECT_NE(dynamic_cast<PCCamera*>(one), nullptr);
    AGResource* light = manager.get("a.lit", nullptr, ResourceKind::light);
    EXPECT_EQ(manager.get("a.lit", nullptr, ResourceKind::light), light);
    EXPECT_NE(dynamic_cast<PCLight*>(light), nullptr);
    // The light is listed twice because it was requested twice, and each request counts as a use.
    // Only after the second release does the manager forget its path.
    for (AGResource* r : {one, two, light, light}) manager.release(r);
    EXPECT_EQ(manager.findByPath(hashAGName("a.lit")), nullptr);
}

}  // namespace
