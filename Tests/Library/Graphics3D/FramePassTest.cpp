// One whole frame pass of the 3D back end on the software device: a generated node tree (a
// skinned body bent by its skeletal animation, an arm riding on it through its parent key), a
// camera, a directional light and a particle emitter, drawn through the render list.
#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/ParticleEmitter.h"
#include "Graphics3D/RenderList.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"

#include "Graphics3DTestSupport.h"
#include "Support/DeviceFixture.h"
#include "Support/GoldenImage.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <fstream>

namespace {

// A flat box face of four vertices facing the camera, in two halves of two vertices each: the
// lower pair bound to the root bone, the upper pair to the second bone.
NodeRecord quad(float x0, float y0, float x1, float y1, float z, bool skinned) {
    NodeRecord r;
    r.positions = {{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}};
    r.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    r.meshes = {MeshRecord{0, 0, true, {0, 1, 2, 3}, {0, 1, 2, 3}, {}, {}}};
    if (skinned) {
        r.oneBone = 4;
        r.skinnedIndices = {0, 1, 2, 3};
        r.boneIndices = {0, 0, 1, 1};
    }
    return r;
}

class FramePassTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        createDevice(64, 48);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    }
    void TearDown() override {
        m_list.clear();
        m_folder.close();
        DeviceTest::TearDown();
    }
    static GraphicsResourceManager& manager() { return GraphicsResourceManager::instance(); }
    void write(const std::string& name, const std::string& bytes) { m_folder.write(name, bytes); }

    g3dtest::ManagerFolder m_folder;
    ParticleRegistry m_registry;  // outlives the emitters
    RenderListUpdater m_list;
};

TEST_F(FramePassTest, TheNodeTreeLightAndParticlesDrawInDepthOrder) {
    m_folder.writeRedAndGreenMaterials();
    write("rig.skl", writeSkeleton({{"root"}, {"top", 0}}));
    // Bone 1 slides right by one unit over ten frames: the body's upper edge leans.
    write("lean.anm", writeSkeletalAnimation({{1, writeTrack({0, 9}, vectorValues({{0, 0, 0}, {1, 0, 0}})),
                                               writeTrack({0}, quaternionValues({{0, 0, 0, 1}}))}}));
    NodeRecord body = quad(-1.5f, -1.5f, 0.5f, 1.0f, 0.5f, true);
    body.materials = {"red.mat"};
    write("body", writeNodeRecord(body));
    NodeRecord arm = quad(0.2f, -0.5f, 1.6f, 0.0f, 0.0f, false);
    arm.parentName = "body";
    arm.materials = {"green.mat"};
    write("arm", writeNodeRecord(arm));
    LightRecord sun;
    sun.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0.3f, -0.3f, 0.9f, 0, 0, 0, 0, 1};
    sun.diffuse = {1, 1, 1};
    sun.ambient = {0.2f, 0.2f, 0.2f};
    write("sun.lit", writeLightRecord(sun));
    EmitterRecord sparks;
    sparks.position = {-0.8f, 1.3f, -0.5f};
    sparks.core.spawnAmount = 2;
    sparks.core.spawnEnd = 1000;
    sparks.core.lifeBase = 6;
    sparks.core.size = 0.25f;
    sparks.core.speed = 0.15f;
    sparks.core.offASpread = 0.6f;
    write("sparks.emt", writeEmitterRecord(sparks));

    auto* bodyNode = static_cast<SceneNode*>(manager().getOrCreateShared(k_kindSceneNode, "body"));
    auto* armNode = static_cast<SceneNode*>(manager().getOrCreateShared(k_kindSceneNode, "arm"));
    auto* emitter = static_cast<FEmitterDX9*>(manager().getOrCreateShared(k_kindEmitter, "sparks.emt"));
    auto* light = static_cast<SceneLight*>(manager().getOrCreateShared(k_kindSceneLight, "sun.lit"));
    ASSERT_TRUE(bodyNode && armNode && emitter && light);
    bodyNode->m_renderKind = armNode->m_renderKind = 0;
    bodyNode->m_skeleton = static_cast<Skeleton*>(manager().createUnique(k_kindSkeleton, "rig.skl"));
    bodyNode->m_skeletalAnimation =
        static_cast<SkeletalAnimation*>(manager().createUnique(k_kindSkeletalAnimation, "lean.anm"));
    bodyNode->m_skinController.m_mode = ValueController::k_playOnce;
    bodyNode->m_skinController.setFrameCount(10);
    ParticleSystem& p = *emitter->m_particleSystem;
    for (auto& point : p.m_colourCurve) point.value = {1.0f, 0.9f, 0.2f, 1.0f};
    p.computeSlopes();

    auto* camera = static_cast<SceneCamera*>(manager().adopt(new SceneCamera, "eye", false));
    camera->m_eye = {0, 0.3f, -6};
    camera->m_target = {0, 0, 0};
    camera->m_viewportWidth = 64;
    camera->m_viewportHeight = 48;
    camera->m_active = 1;
    m_list.addCamera(camera);
    m_list.setMainResource(light);
    m_list.addNode(bodyNode);
    m_list.addNode(armNode);
    m_list.addNode(emitter);
    ParticleRegistry& registry = m_registry;
    m_list.m_particleRegistry = &registry;

    FEffectPool3DDX9 pool;
    pool.attach(m_device);
    pool.m_particleRegistry = &registry;
    FrameRenderer3D frame(pool);
    std::uint32_t now = 1000;
    m_list.m_clock = [&now] { return now; };
    const D3DVIEWPORT9 viewport{0, 0, 64, 48, 0.0f, 1.0f};
    for (int step = 0; step < 5; ++step) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101820u, 1.0f, 0);
        m_device->BeginScene();
        light->applyToFrame(frame);
        m_list.update(frame, viewport);
        m_device->EndScene();
        now += 100;  // three frames of the animation a step
    }
    EXPECT_EQ(m_list.nodeCount(), 3u);
    EXPECT_EQ(armNode->m_parent, bodyNode);
    EXPECT_FALSE(registry.group(emitter->m_registryIndex)->particles.empty());
    EXPECT_GT(bodyNode->m_store.m_skinnedPositions[2].x, -1.5f);  // the upper edge leaned right
    const d3d9testing::Picture shot = picture();
    int yellow = 0;
    for (std::uint32_t px : shot.pixels) yellow += (px & 0xFFFFFFu) == 0xFFE533u ? 1 : 0;
    EXPECT_NE(registry.groupVertexBuffer(emitter->m_registryIndex), nullptr);
    EXPECT_GT(yellow, 0);
    EXPECT_TRUE(d3d9test::matchesGolden(shot, "Graphics3D/frame_pass.png"));
}

}  // namespace
