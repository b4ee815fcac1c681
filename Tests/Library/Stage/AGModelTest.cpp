/*
 * Loads models from files in memory and checks their geometry, meshes and materials, then the
 * matrices that update() works out. An update takes the local matrix from the model itself, a
 * parent found through its owner or an animation, and combines it with a bone of the skin and the
 * camera's view. Skinned models also get new vertex positions from their bones. The last test
 * damages files one detail at a time and expects an error that names the file.
 */
#include "StageModelTesting.h"
#include "Stage/AGCamera.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGModel.h"
#include "Stage/AGSkin.h"
#include "Stage/PCEngine.h"
#include "StageTesting.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using stagetest::errorOf;

const std::string k_dir = "database/stage/sample/";

// For matrices that come out of multiplications, where rounding rules out an exact comparison.
void expectNear(const AGMatrix& got, const AGMatrix& want) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-5f) << i << "," << j;
}

// A camera that only carries a view.
class Camera : public AGCamera {
public:
    void Load(AGMemBuffer&) override {}
    void apply(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void apply() override {}
};

class Owner : public AGModelOwner {
public:
    AGModel* findModel(std::uint32_t pathKey) override {
        // Counted so that a test can tell a parent looked up once and remembered from one looked
        // up at every update.
        ++searches;
        const auto it = models.find(pathKey);
        return it == models.end() ? nullptr : it->second;
    }
    std::map<std::uint32_t, AGModel*> models;
    int searches = 0;
};

class AGModels : public testing::Test {
protected:
    AGModels() {
        m_engine.init();
        // The model samples are added after the stage samples, so a path found in both would keep
        // the model sample's bytes.
        for (auto& [path, bytes] : stageSampleFiles()) m_files[path] = bytes;
        for (auto& [path, bytes] : modelSampleFiles()) m_files[path] = bytes;
    }
    ~AGModels() override {
        // Goes first because releasing needs the manager, which belongs to the engine that is shut
        // down next.
        for (AGResource* r : m_loaded) manager().release(r);
        m_engine.shutdown();
    }

    static AGResourceManager& manager() { return *AGResourceManager::instance(); }

    template <typename T>
    T* load(const std::string& name, ResourceKind kind) {
        // The cast is not checked, so the kind passed in has to match T.
        auto* resource = static_cast<T*>(manager().load(name, nullptr, kind));
        // Reached only when the load succeeded. A load that throws leaves nothing here for the
        // destructor to release.
        m_loaded.push_back(resource);
        return resource;
    }
    AGModel* model(const std::string& name) { return load<AGModel>(name, ResourceKind::model); }

    PCEngine m_engine;
    stagetest::MemoryFiles m_memory;
    std::map<std::string, std::string>& m_files = m_memory.files;
    std::vector<AGResource*> m_loaded;
};

TEST_F(AGModels, ReadsGeometryMeshesMaterialsAndKeys) {
    StageModel box = boxModel({0, 0, 0}, {2, 2, 2}, 0xFFFF0000u, k_dir + "floor.mat", 2);
    box.local = stageTranslation(1, 2, 3);
    box.boneKey = hashAGName("Bone_Head");
    box.parentKey = hashAGName("other.mdl");
    box.layered = true;
    // The second mesh starts as a copy of the first and differs only in its shading mode, so
    // mixing up the two meshes shows in the checks.
    box.meshes.push_back(box.meshes[0]);
    box.meshes[1].shadingMode = 0;
    box.materials.push_back(k_dir + "sign.mat");
    m_files["box.mdl"] = writeModel(box);

    AGModel* m = model("box.mdl");
    // A box has 6 faces with 4 corners each, 24 positions in all, and two triangles a face make
    // the 12 checked below.
    EXPECT_EQ(m->m_geometry.m_positions.size(), 24u);
    EXPECT_EQ(m->m_geometry.m_colours[5], 0xFFFF0000u);
    EXPECT_FALSE(m->m_geometry.hasInfluences());
    EXPECT_EQ(m->m_local.m[3][2], 3.0f);
    EXPECT_EQ(m->m_meshCount, 2u);
    EXPECT_EQ(m->m_materialCount, 2u);
    EXPECT_EQ(m->m_boneKey, hashAGName("Bone_Head"));
    EXPECT_EQ(m->m_parentKey, hashAGName("other.mdl"));
    EXPECT_TRUE(m->isLayered());
    EXPECT_FALSE(m->isVisible());
    ASSERT_EQ(m->m_meshes.size(), 2u);
    EXPECT_EQ(m->m_meshes[0]->m_shadingMode, 2u);
    EXPECT_EQ(m->m_meshes[0]->m_triangleCount, 12u);
    EXPECT_EQ(m->m_meshes[1]->m_fileFlag, 1u);
    ASSERT_EQ(m->m_materials.size(), 2u);
    // Materials are found by the hash of their full path. A path the model does not use gives
    // null, not the first material.
    EXPECT_EQ(m->findMaterial(hashAGName(k_dir + "sign.mat")), m->m_materials[1]);
    EXPECT_EQ(m->findMaterial(hashAGName("none.mat")), nullptr);
    EXPECT_TRUE(m->hasTextureAnimation());  // sign.mat animates its textures
    // Each load is a new model.
    EXPECT_NE(model("box.mdl"), m);
}

TEST_F(AGModels, WorldIsBoneTimesLocalTimesView) {
    AGModel* m = model(k_dir + "box.mdl");
    AGSkin* skin = load<AGSkin>(k_dir + "figure.skn", ResourceKind::skin);
    // Bone positions are relative to the parent bone. Bone 2 hangs below bone 0, so its 5 along x
    // is added to the root's 10 along y.
    skin->m_bones[0].m_position = {0, 10, 0};
    skin->m_bones[2].m_position = {5, 0, 0};
    // The quaternion (0, 0, 0.7071, 0.7071) is a quarter turn about z, which takes (x, y) to (-y,
    // x). With a turn in the chain, a wrong order of multiplication changes the result.
    m->m_local = matrixFromRotation({0, 0, 0.70710678f, 0.70710678f}, {1, 0, 0});
    m->m_skin = skin;
    m->m_boneKey = hashAGName("Bone_Head");
    Camera camera;
    camera.m_view = matrixFromRotation({}, {0, 0, 100});
    // The model takes its view from the current camera in the context table, so the camera must be
    // in place before the update.
    PCContextManager::instance()->m_contexts[k_contextCamera] = &camera;

    m->update();  // not visible: initialised only
    EXPECT_TRUE(m->m_flags & AGModel::k_initialised);
    EXPECT_EQ(m->m_world, AGMatrix{});
    m->setVisible(true);
    m->update();
    EXPECT_EQ(PCContextManager::instance()->m_contexts[k_contextModel], m);
    // The head bone hangs under the hip and the root: (5, 10, 0) in all.
    EXPECT_EQ(m->m_boneMatrix, &skin->m_bones[2].m_skinning);
    const AGVector3 p = transformPoint({1, 0, 0}, m->m_world);
    EXPECT_NEAR(p.x, -9.0f, 1e-5f);  // bone: (6, 10, 0); local rotates to (-10, 6, 0), then + (1, 0, 0)
    EXPECT_NEAR(p.y, 6.0f, 1e-5f);
    EXPECT_NEAR(p.z, 100.0f, 1e-5f);  // then the view

    // A key no bone has: the first bone.
    m->m_boneKey = hashAGName("Bone_Tail");
    m->update();
    EXPECT_EQ(m->m_boneMatrix, &skin->m_bones[0].m_skinning);
    // The camera is a local of this test, so its entry is cleared before it goes out of scope.
    // With no camera there is also no view in the world matrix.
    PCContextManager::instance()->m_contexts[k_contextCamera] = nullptr;
    m->m_skin = nullptr;
    // The cached matrix points into the skin's bones, so taking the skin away by hand means
    // clearing this pointer as well.
    m->m_boneMatrix = nullptr;
    m->update();
    expectNear(m->m_world, m->m_local);
}

TEST_F(AGModels, ParentModelLendsItsLocalMatrix) {
    AGModel* parent = model(k_dir + "box.mdl");
    AGModel* child = model(k_dir + "box.mdl");
    parent->m_local = matrixFromRotation({}, {7, 8, 9});
    Owner owner;
    owner.models[hashAGName("parent.mdl")] = parent;
    child->m_owner = &owner;
    child->setVisible(true);
    child->m_parentKey = hashAGName("parent.mdl");
    child->update();
    // The second update must use the parent found by the first, which leaves the count of searches
    // at 1.
    child->update();
    EXPECT_EQ(owner.searches, 1);  // found once, then cached
    EXPECT_EQ(child->m_local, parent->m_local);

    AGModel* orphan = model(k_dir + "box.mdl");
    orphan->m_local = matrixFromRotation({}, {1, 1, 1});
    orphan->m_owner = &owner;
    orphan->m_parentKey = hashAGName("missing.mdl");
    orphan->setVisible(true);
    orphan->update();
    // A parent that cannot be found is not an error: the model keeps its own local matrix.
    EXPECT_EQ(orphan->m_local, matrixFromRotation({}, {1, 1, 1}));
}

TEST_F(AGModels, ModelAnimationDrivesTheLocalMatrix) {
    AGModel* m = model(k_dir + "box.mdl");
    auto* spin = load<AGModelAnimation>(k_dir + "spin.anm", ResourceKind::modelAnimation);
    m->setModelAnimation(spin, 0, false);
    EXPECT_EQ(m->m_animation, spin);
    EXPECT_EQ(m->m_controller, nullptr);  // stored only

    // With 1 in place of 0 the model also gets a controller, set up from the animation: 60 frames,
    // last frame 59, ending after 60 x 33.33 = 2000 ms less 0.0001.
    m->setModelAnimation(spin, 1, false);
    ASSERT_NE(m->m_controller, nullptr);
    const AGController& c = *m->m_controller;
    EXPECT_EQ(c.m_mode, AGController::k_loop);
    EXPECT_EQ(c.m_lastFrame, 59.0f);
    EXPECT_FLOAT_EQ(c.m_endTime, 60 * (1000.0f / 30) - 0.0001f);

    m->m_controller->m_currentFrame = 30;  // the half turn about y, half way up
    m->setVisible(true);
    m->update();
    // A half turn about y negates the x and z axes, since the cosine of 180 degrees is -1.
    EXPECT_NEAR(m->m_local.m[0][0], -1.0f, 1e-5f);
    EXPECT_NEAR(m->m_local.m[2][2], -1.0f, 1e-5f);
    // The last frame is 59, so frame 30 is a little past the middle: 30 / 59 = 0.508 and not
    // exactly one half.
    EXPECT_NEAR(m->m_local.m[3][1], 30.0f / 59.0f, 1e-5f);

    // The owner's clock replaces the model's own.
    AGController shared;
    // The controller is a stack object owned by the test. The model uses this very pointer from
    // now on, so a clock can be shared by several models.
    m->setController(&shared);
    EXPECT_EQ(m->m_controller, &shared);
}

TEST_F(AGModels, SkinnedModelRewritesItsVerticesEachUpdate) {
    AGModel* m = model(k_dir + "figure.mdl");
    AGSkin* skin = load<AGSkin>(k_dir + "figure.skn", ResourceKind::skin);
    auto* wave = load<AGSkinAnimation>(k_dir + "wave.ska", ResourceKind::skinAnimation);
    setSkinAnimation(*skin, *wave);
    EXPECT_EQ(skin->m_controller->m_loopStart, 10.0f);
    m->m_skin = skin;
    m->setVisible(true);
    PCTimerManager::instance()->start(0);
    // 500 ms at 30 frames a second is frame 15. The time has to be set before update(), which
    // moves the skin and then rewrites the vertices.
    PCTimerManager::instance()->tickAt(500);
    m->update();
    // Frame 15: the root is up 0.5 x 15 / 29, the head turned 45 degrees; the bottom row
    // follows the root alone.
    const float lift = 0.5f * skin->m_controller->m_currentFrame / 29.0f;
    EXPECT_NEAR(m->m_geometry.m_skinnedPositions[0].y, lift, 1e-5f);
    EXPECT_NEAR(m->m_geometry.m_skinnedPositions[0].x, -0.5f, 1e-5f);
    // This vertex also follows the turning head, so it has to leave its place in the file. The
    // file positions stay untouched beside the skinned ones.
    EXPECT_NE(m->m_geometry.m_skinnedPositions[7], m->m_geometry.m_positions[7]);
}

TEST_F(AGModels, MalformedModelsAreFormatErrors) {
    const StageModel good = boxModel({0, 0, 0}, {1, 1, 1}, 0xFFFFFFFFu, k_dir + "floor.mat", 1);
    // Copies the good model and changes one detail, so each case can fail for that reason alone.
    // The box has 24 positions, so 24 is the first index out of range, and 13 triangles need 39
    // indices where 12 x 3 = 36 exist.
    auto with = [&](auto change) {
        StageModel m = good;
        change(m);
        return writeModel(m);
    };
    const std::string goodBytes = writeModel(good);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"vertex map past the positions", with([](StageModel& m) { m.meshes[0].vertexMap[3] = 24; })},
        {"colour map past the colours", with([](StageModel& m) { m.meshes[0].colourMap[0] = 99; })},
        {"UV map past the UVs", with([](StageModel& m) { m.meshes[0].uvMap[0] = 24; })},
        {"index past the mesh's vertices", with([](StageModel& m) { m.meshes[0].indices[5] = 24; })},
        {"more triangles than indices", with([](StageModel& m) { m.meshes[0].triangleCount = 13; })},
        {"skinned vertex past the positions", with([](StageModel& m) {
             // Vertex 30 does not exist among 24 positions, although its bone and weight are well
             // formed.
             m.geometry.influences = {{30, {0}, {1}}};
         })},
        {"skinned vertex without a normal", with([](StageModel& m) {
             // Vertex 5 has a position, but only normals 0 and 1 are left. Skinning turns normals
             // too, so both arrays have to reach the vertex.
             m.geometry.normals.resize(2);
             m.geometry.influences = {{5, {0}, {1}}};
         })},
        {"mesh count past the file", with([](StageModel& m) { m.meshes.resize(1); }).substr(0, goodBytes.size() - 100)},
        {"truncated", goodBytes.substr(0, goodBytes.size() - 3)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // The same name is used again for each case, which works because a model is read anew at
        // each load.
        m_files["bad.mdl"] = c.bytes;
        const std::string error = errorOf([&] { model("bad.mdl"); });
        EXPECT_NE(error.find("Invalid stage file bad.mdl"), std::string::npos) << c.what << ": " << error;
    }

    // Influences on bones the skin lacks fail at the update, naming the model.
    m_files["strip.mdl"] = m_files[k_dir + "figure.mdl"];
    AGModel* m = model("strip.mdl");
    AGSkin* skin = load<AGSkin>(k_dir + "figure.skn", ResourceKind::skin);
    // Leaves bones 0 and 1 and removes the head, bone 2. The model file cannot tell how many bones
    // a skin will have, so loading succeeds and the mismatch appears only when the two are used
    // together.
    skin->m_bones.resize(2);
    m->m_skin = skin;
    // Without this, update() would stop after initialising the model and never reach the skinning.
    m->setVisible(true);
    const std::string error = errorOf([&] { m->update(); });
    EXPECT_NE(error.find("Invalid stage file strip.mdl"), std::string::npos) << error;
}

}  // namespace
