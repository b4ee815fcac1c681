/*
 * Exercises scene nodes from their binary record to pixels on the device. Node tests write a
 * record, load it through the shared manager and then inspect the vertex store, meshes, materials,
 * cameras and parent links. Parents are found by name when a node updates, so those tests load
 * their nodes first and update them in a chosen order. The mesh tests check the pure mapping from
 * textures to shading type to technique, and the last test draws a node through the sequence of
 * camera, prepare and draw. Tests share one manager, which is why leftover entries and reused
 * names matter.
 */
#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FMeshDX9.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"

#include "Graphics3DTestSupport.h"
#include "Support/DeviceFixture.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using g3dtest::Graphics3DTest;

class SceneNodeTest : public Graphics3DTest {
protected:
    // Writes the record under the temporary directory and asks the manager for it by bare name.
    // The base path has to be set before the request and ends in a slash. The manager keeps the
    // node, so callers must not delete it, and the same bare name is what other records use as
    // their parentName.
    SceneNode* load(const std::string& name, const NodeRecord& record) {
        file(name, writeNodeRecord(record));
        manager().m_basePath = m_dir.path().string() + "/";
        return static_cast<SceneNode*>(manager().getOrCreateShared(k_kindSceneNode, name));
    }
};

TEST_F(SceneNodeTest, AFileRecordReadsTheStoreMeshesKeysAndFlag) {
    NodeRecord r = sampleNode();
    // Element 12 of the flat matrix is row 3, column 0, the x translation, which is read back
    // below as m[3][0].
    r.world[12] = 7;
    r.boneName = "hand";
    r.parentName = "body";
    // The indices point into the remap list, which in turn points at store vertices: here index 0
    // means store vertex 3. The 4 comes back as m_valueB and the {9} as m_extra[0].
    r.meshes.push_back(MeshRecord{3, 4, false, {3, 2, 1}, {0, 1, 2}, {9}, {}});
    r.flag = 1;
    SceneNode* node = load("quad.mdl", r);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_loadState, k_loadReady);
    const SkinnedVertexStore& s = node->m_store;
    EXPECT_EQ(s.m_positions.size(), 4u);
    EXPECT_EQ(s.m_normals.size(), 4u);
    EXPECT_EQ(s.m_colours[2], 0xFF0000FFu);
    EXPECT_EQ(s.m_texCoords.size(), 8u);
    EXPECT_EQ(s.m_skinnedIndices, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(s.m_boneIndices.size(), 3u);  // one for the one-bone vertex, two for the two-bone one
    // The one-bone vertex stores no weight, so the two weights both belong to the two-bone vertex.
    EXPECT_EQ(s.m_weights.size(), 2u);
    EXPECT_EQ(s.m_skinnedPositions.size(), 4u);
    EXPECT_EQ(node->m_world.m[3][0], 7.0f);
    // Keys are 64 bits wide with the name's hash in the upper half and zero in the lower. The hash
    // is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(node->m_boneKey, std::uint64_t{HashResourceName("hand")} << 32);
    EXPECT_EQ(node->m_parentKey, std::uint64_t{HashResourceName("body")} << 32);
    ASSERT_EQ(node->m_meshes.size(), 2u);
    EXPECT_TRUE(node->m_meshes[0]->m_strip);
    EXPECT_EQ(node->m_meshes[1]->m_remap, (std::vector<std::uint16_t>{3, 2, 1}));
    EXPECT_EQ(node->m_meshes[1]->m_extra[0], (std::vector<std::uint16_t>{9}));
    EXPECT_EQ(node->m_meshes[1]->m_valueB, 4);
    EXPECT_TRUE(node->hasFlag(k_nodeRecordFlag));
    EXPECT_FLOAT_EQ(node->m_centre.x, 0.5f);
    EXPECT_FLOAT_EQ(node->m_centre.y, 0.5f);
}

TEST_F(SceneNodeTest, TwoTwoBoneVerticesReadFourBoneIndicesAndFourWeightsAndAPlainStoreHasNoSkinnedCopies) {
    NodeRecord r = sampleNode();
    // The counts decide how much is read: 0 one-bone vertices and 2 two-bone vertices need 0 + 2 *
    // 2 = 4 bone indices and 2 * 2 = 4 weights. The lists below have to be kept in step with them.
    r.oneBone = 0;
    r.twoBone = 2;
    r.skinnedIndices = {0, 3};
    r.boneIndices = {0, 1, 1, 0};
    r.weights = {0.25f, 0.75f, 0.5f, 0.5f};
    SceneNode* skinned = load("skinned.mdl", r);
    EXPECT_EQ(skinned->m_store.m_boneIndices.size(), 4u);
    EXPECT_EQ(skinned->m_store.m_weights, (std::vector<float>{0.25f, 0.75f, 0.5f, 0.5f}));
    NodeRecord plain = sampleNode();
    // With both counts at zero the three lists must be empty as well, and the store then makes no
    // skinned copies of positions or normals.
    plain.oneBone = plain.twoBone = 0;
    plain.skinnedIndices.clear();
    plain.boneIndices.clear();
    plain.weights.clear();
    SceneNode* node = load("plain.mdl", plain);
    EXPECT_TRUE(node->m_store.m_skinnedPositions.empty());
    EXPECT_TRUE(node->m_store.m_skinnedNormals.empty());
}

TEST_F(SceneNodeTest, APackageBlockSkipsItsFirstFourBytesAndFindsMaterialsInThePackage) {
    MaterialRecord m;
    m.diffuse = {0, 1, 0};
    NodeRecord r = sampleNode();
    r.materials = {"green"};
    std::vector<PackageBlock> layout;
    // The node is block 7, while the material's block id is the hash of its name, because that is
    // how the node's material list leads to it inside the package. The writer fills in the layout,
    // which is registered block by block below.
    const std::string bytes = writePackage(
        {{7, writeNodeRecord(r, true)}, {HashResourceName("green"), writeMaterialRecord(m, true, "green")}}, layout);
    ResourcePackage package;
    ASSERT_TRUE(package.load(file("scene.pkg", bytes)));
    for (const auto& b : layout) package.addBlock(b.id, b.offset, b.size);
    auto* node = static_cast<SceneNode*>(manager().createFromPackage(k_kindSceneNode, 7, package));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_store.m_positions.size(), 4u);
    ASSERT_EQ(node->m_materials.size(), 1u);
    // A green component of 1 shows that the material came from the package block written above.
    EXPECT_EQ(node->m_materials[0]->m_diffuse[1], 1.0f);
}

TEST_F(SceneNodeTest, MalformedRecordsRaiseTheFormatErrorAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(NodeRecord&)> damage;
        bool cut;
    };
    // Each entry damages one cross-reference in an otherwise good record, or cuts the end off. A
    // remap entry must be below the store's vertex count and a mesh index below the length of the
    // mesh's remap list, so with four of each the value 4 is the first bad one.
    const Case cases[] = {
        {"remap.mdl", [](NodeRecord& r) { r.meshes[0].remap[1] = 4; }, false},  // past the four vertices
        {"index.mdl", [](NodeRecord& r) { r.meshes[0].indices[0] = 4; }, false},  // past the four mesh vertices
        {"skin.mdl", [](NodeRecord& r) { r.skinnedIndices[1] = 9; }, false},
        {"colours.mdl", [](NodeRecord& r) { r.colours.pop_back(); }, false},  // vertex 3 has no colour
        {"cut.mdl", [](NodeRecord&) {}, true},
    };
    for (const Case& c : cases) {
        NodeRecord r = sampleNode();
        // No such file is written. Naming a material makes the size check below also cover
        // whatever the load took from the manager for it before failing.
        r.materials = {"lost.mat"};
        c.damage(r);
        std::string bytes = writeNodeRecord(r);
        if (c.cut) bytes.resize(bytes.size() - 10);
        file(c.name, bytes);
        manager().m_basePath = m_dir.path().string() + "/";
        g3dtest::expectFormatError([&] { manager().getOrCreateShared(k_kindSceneNode, c.name); }, c.name);
        EXPECT_EQ(manager().size(), 0u) << c.name;
    }
    // Counts far beyond the data are refused before anything is allocated.
    std::string huge = writeNodeRecord(sampleNode());
    // The record's first four bytes become the count 0xFFFFFFFF, which is -1 when read as signed.
    huge[0] = huge[1] = huge[2] = huge[3] = '\xff';
    file("huge.mdl", huge);
    g3dtest::expectFormatError([&] { manager().getOrCreateShared(k_kindSceneNode, "huge.mdl"); }, "huge.mdl");
}

TEST_F(SceneNodeTest, ReadyNeedsARenderKindAndEveryMaterial) {
    SceneNode* node = load("kind.mdl", sampleNode());
    EXPECT_FALSE(node->isReady());  // render kind not chosen
    // Choosing a render kind is the one thing that changes between the two isReady checks, and 0
    // is a valid kind.
    node->m_renderKind = 0;
    EXPECT_TRUE(node->isReady());
    node->setMaterial(0, "", true);
    EXPECT_EQ(node->m_materialsChanged, 0);
}

TEST_F(SceneNodeTest, SetMaterialWithTheCurrentNameChangesNothing) {
    MaterialRecord m;
    file("a.mat", writeMaterialRecord(m));
    // The two files have the same contents, so the change seen below can come only from the name.
    file("b.mat", writeMaterialRecord(m));
    NodeRecord r = sampleNode();
    r.materials = {"a.mat"};
    SceneNode* node = load("mat.mdl", r);
    MaterialBase* first = node->m_materials[0];
    node->setMaterial(0, "a.mat", true);
    EXPECT_EQ(node->m_materialsChanged, 0);
    EXPECT_EQ(node->m_materials[0], first);
    node->setMaterial(0, "b.mat", true);
    EXPECT_EQ(node->m_materialsChanged, 1);
    EXPECT_NE(node->m_materials[0], first);
    // A change of material is first noted in m_materialsChanged, and commit turns that note into
    // the node flag.
    node->commit();
    EXPECT_TRUE(node->hasFlag(k_nodeMaterialsChanged));
}

TEST_F(SceneNodeTest, FourCamerasFillTheSlotsAndAFifthIsRefused) {
    SceneNode node;
    SceneCamera cameras[5];
    // The slots fill downwards: camera 0 goes to slot 3, camera 1 to slot 2, camera 2 to slot 1
    // and camera 3 to slot 0.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(node.addMountedCamera(&cameras[i]));
    EXPECT_EQ(node.m_mountedCameras[3], &cameras[0]);  // the highest-numbered empty slot first
    EXPECT_FALSE(node.addMountedCamera(&cameras[4]));
    // Adding a mounted camera again succeeds even though the slots are full, so the search for the
    // camera itself has to come before the refusal.
    EXPECT_TRUE(node.addMountedCamera(&cameras[2]));  // already there
    // This frees one slot in the middle, which the camera refused above can now take.
    node.removeMountedCamera(&cameras[1]);
    EXPECT_TRUE(node.addMountedCamera(&cameras[4]));
    // The cameras are declared after the node and so are destroyed before it. Emptying the slots
    // keeps the node from being destroyed with pointers to dead cameras.
    for (auto& c : node.m_mountedCameras) c = nullptr;
}

TEST_F(SceneNodeTest, ACameraTakenOutOfItsSlotNoLongerRidesOnOrFollowsTheNode) {
    // The node is on the heap so that it can be destroyed while the camera is still alive.
    auto node = std::make_unique<SceneNode>();
    SceneCamera camera;
    // The link has two sides: the camera's own pointers, set by hand here, and the node's slots,
    // filled below. Removal must clear both, for mounting and following separately.
    camera.m_mountNode = camera.m_followNode = node.get();
    camera.m_mountBone = camera.m_followBone = 7;
    ASSERT_TRUE(node->addMountedCamera(&camera));
    ASSERT_TRUE(node->addFollowingCamera(&camera));

    node->removeMountedCamera(&camera);
    EXPECT_EQ(camera.m_mountNode, nullptr);
    EXPECT_EQ(camera.m_mountBone, 0u);
    EXPECT_EQ(camera.m_followNode, node.get());  // still following
    node->removeFollowingCamera(&camera);
    EXPECT_EQ(camera.m_followNode, nullptr);
    node.reset();  // the camera, going later, does not reach for the node
}

TEST_F(SceneNodeTest, ABoneKeyUsesTheParentsSkeletonAndAnUnknownBoneTakesTheFirstBonesWorld) {
    file("rig.skl", writeSkeleton({{"root"}, {"arm", 0}}));
    NodeRecord parentRecord = sampleNode();
    SceneNode* parent = load("body", parentRecord);
    manager().m_basePath = m_dir.path().string() + "/";
    // The skeleton is created as a unique resource and attached by hand, so this test also has to
    // release it.
    parent->m_skeleton = static_cast<Skeleton*>(manager().createUnique(k_kindSkeleton, "rig.skl"));
    parent->m_skeleton->m_bones[0].m_translation = {0, 3, 0};
    // The bones' world matrices are recomputed here. Without this the new translation would not
    // yet be in the matrix the child takes.
    parent->m_skeleton->updateHierarchy();
    NodeRecord childRecord = sampleNode();
    childRecord.parentName = "body";
    childRecord.boneName = "missing";
    childRecord.oneBone = childRecord.twoBone = 0;
    childRecord.skinnedIndices.clear();
    childRecord.boneIndices.clear();
    childRecord.weights.clear();
    SceneNode* child = load("child", childRecord);
    FEffectPool3DDX9 pool;
    FrameRenderer3D frame(pool);
    child->update(frame);
    EXPECT_EQ(child->m_parent, parent);
    // The child borrows the parent's skeleton by pointer and gets no copy of its own.
    EXPECT_EQ(child->m_skeleton, parent->m_skeleton);
    EXPECT_FLOAT_EQ(child->m_world.m[3][1], 3.0f);  // the first bone's world in place of the bone's skin
    // Both nodes hold the released pointer, and both outlive this function in the manager.
    // Clearing the two pointers keeps later clean-up from touching the skeleton again.
    manager().release(parent->m_skeleton);
    parent->m_skeleton = child->m_skeleton = nullptr;
}

TEST_F(SceneNodeTest, NodesWhoseParentKeysLeadBackToThemUpdateWithoutFollowingTheLoop) {
    // "a" and "b" name each other; "c" names itself. Each update resolves the parent it can follow.
    NodeRecord a = sampleNode(), b = sampleNode(), c = sampleNode();
    a.parentName = "b";
    b.parentName = "a";
    c.parentName = "c";
    SceneNode* first = load("a", a);
    SceneNode* second = load("b", b);
    SceneNode* self = load("c", c);
    FEffectPool3DDX9 pool;
    FrameRenderer3D frame(pool);
    // The second round shows that the outcome is stable: a link refused once is not made later,
    // when the other nodes have already been updated.
    for (int round = 0; round < 2; ++round) {
        first->update(frame);
        second->update(frame);
        self->update(frame);
    }
    EXPECT_EQ(first->m_parent, second);  // resolved first: "b" had no parent then
    // "a" already hangs below "b" at this point, so linking "b" to "a" would close the loop, and
    // "b" stays without a parent.
    EXPECT_EQ(second->m_parent, nullptr);
    EXPECT_EQ(self->m_parent, nullptr);
}

// A chain of parents longer than any scene's is followed only as deep as an update may go,
// whatever order its nodes link in: from the top (each node's parent already linked to its own)
// or from the bottom (each node links while the nodes below it are linked already).
TEST_F(SceneNodeTest, AParentChainIsFollowedNoDeeperThanTheBoundInEitherOrderOfLinking) {
    // Linked in full, 300 nodes would give the lowest one 299 parents. Finding 256 therefore shows
    // that the bound stopped the chain and not its natural end.
    constexpr int k_nodes = 300;
    constexpr std::size_t k_deepest = 256;
    FEffectPool3DDX9 pool;
    FrameRenderer3D frame(pool);
    for (const bool childFirst : {false, true}) {
        SCOPED_TRACE(childFirst ? "child first" : "top first");
        // The manager still holds the first pass's nodes, so the second pass needs names of its
        // own to get fresh, unlinked ones.
        const std::string prefix = childFirst ? "child" : "top";
        std::vector<SceneNode*> chain;  // chain[i] names chain[i + 1] as its parent
        for (int i = 0; i < k_nodes; ++i) {
            NodeRecord r = sampleNode();
            if (i + 1 < k_nodes) r.parentName = prefix + std::to_string(i + 1);
            chain.push_back(load(prefix + std::to_string(i), r));
        }
        // In the first round the nodes link up. The second must not lengthen the chains by joining
        // on to what the first left behind.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < k_nodes; ++i)
                chain[static_cast<std::size_t>(childFirst ? i : k_nodes - 1 - i)]->update(frame);
        }
        std::size_t deepest = 0;
        for (SceneNode* node : chain) {
            std::size_t parents = 0;
            // The count is limited so that a loop in the links would end the walk with a wrong
            // number instead of hanging the test.
            for (const SceneNodeBase* above = node->m_parent; above && parents <= k_nodes; above = above->m_parent)
                ++parents;
            deepest = std::max(deepest, parents);
        }
        EXPECT_EQ(deepest, k_deepest);
    }
}

// One row of the shading table. Without mixing, base counts 1 and opacity 2, so both together give
// type 3, and a second base is ignored. With mixing, the types run from 4 to 10, one for each
// non-empty combination of base, second base and opacity. In both halves the set count is the
// number of textures that took part.
struct ShadingCase {
    FMeshDX9::TextureUse use;
    std::uint32_t sets;
    std::int32_t type;
};

class MeshShadingTest : public ::testing::TestWithParam<ShadingCase> {};

TEST_P(MeshShadingTest, TexturesGiveTheSetCountAndShadingType) {
    const auto& c = GetParam();
    const FMeshDX9::Shading s = FMeshDX9::shadingFor(c.use);
    EXPECT_EQ(s.sets, c.sets);
    EXPECT_EQ(s.type, c.type);
}

// Fields: base, second base, opacity, mask, warp, mixed.
INSTANTIATE_TEST_SUITE_P(
    Table, MeshShadingTest,
    ::testing::Values(ShadingCase{{false, false, false, false, false, false}, 0, 0},
                      ShadingCase{{true, false, false, false, false, false}, 1, 1},
                      ShadingCase{{false, false, true, false, false, false}, 1, 2},  // opacity only
                      ShadingCase{{true, false, true, false, false, false}, 2, 3},
                      ShadingCase{{false, true, false, false, false, false}, 0, 0},  // second base needs mixing
                      ShadingCase{{false, false, false, false, false, true}, 0, 0},
                      ShadingCase{{true, false, false, false, false, true}, 1, 4},
                      ShadingCase{{false, true, false, false, false, true}, 1, 5},
                      ShadingCase{{false, false, true, false, false, true}, 1, 6},
                      ShadingCase{{true, true, false, false, false, true}, 2, 7},
                      ShadingCase{{true, false, true, false, false, true}, 2, 8},
                      ShadingCase{{false, true, true, false, false, true}, 2, 9},
                      ShadingCase{{true, true, true, false, false, true}, 3, 10}));

TEST(MeshTechnique, KindAndTypeChooseTheTechniqueOrKeepTheCurrentOne) {
    using H = EffectHandles;
    // The first argument is the render kind and the second the shading type from the table above.
    // A result of -1 means that the pair has no technique, as with kind 3 and type 2, so callers
    // must not use it as a handle.
    EXPECT_EQ(FMeshDX9::techniqueFor(0, 0), H::k_renderStageUnTextured);
    EXPECT_EQ(FMeshDX9::techniqueFor(0, 2), H::k_renderStageOpacTexture);
    EXPECT_EQ(FMeshDX9::techniqueFor(0, 9), H::k_renderStageMixTextures);
    EXPECT_EQ(FMeshDX9::techniqueFor(3, 1), H::k_renderAvatarTextured);
    EXPECT_EQ(FMeshDX9::techniqueFor(3, 2), -1);
    EXPECT_EQ(FMeshDX9::techniqueFor(4, 2), H::k_renderAvatarTexturedOpacRWS);
    EXPECT_EQ(FMeshDX9::techniqueFor(5, 10), H::k_renderAvatarTexturedRWSMix);
    EXPECT_EQ(FMeshDX9::techniqueFor(1, 1), -1);
    FMeshDX9 strip;
    strip.m_strip = true;
    strip.m_indices = {0, 1, 2, 3};
    EXPECT_EQ(strip.primitiveCount(), 2u);  // a strip of 4 indices draws 2 triangles
    FMeshDX9 list;
    list.m_indices = {0, 1, 2, 2, 1, 3};
    // A list uses three indices for a triangle, so 6 / 3 = 2, where the strip above gets 4 - 2 =
    // 2.
    EXPECT_EQ(list.primitiveCount(), 2u);
}

// A coloured quad node drawn through its mesh on the software device.
class MeshDrawTest : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        createDevice(32, 32);
        GraphicsResourceManager::instance().clear();
    }
    void TearDown() override {
        // The manager is a singleton that outlives the test, so its resources are dropped while
        // the device still exists and before the base class tears it down.
        GraphicsResourceManager::instance().clear();
        DeviceTest::TearDown();
    }
};

TEST_F(MeshDrawTest, AStripMeshDrawsItsVertexColoursThroughTheCamera) {
    NodeRecord r = sampleNode();
    r.positions = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    // The colours are ARGB, opaque red. The pixel check below compares 0xFF0000, without the alpha
    // byte.
    r.colours = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    r.oneBone = r.twoBone = 0;
    r.skinnedIndices.clear();
    r.boneIndices.clear();
    r.weights.clear();
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "quad.mdl").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the node reads it.
    std::ofstream(path, std::ios::binary) << writeNodeRecord(r);
    SceneNode node;
    // This node is a local loaded directly and not through the manager, so the test releases it
    // itself at the end.
    node.loadFromFile(path, false);
    node.m_renderKind = 0;
    node.m_lit = false;
    ASSERT_TRUE(node.isReady());

    FEffectPool3DDX9 pool;
    pool.attach(m_device);
    FrameRenderer3D frame(pool);
    frame.begin({0, 0, 32, 32, 0.0f, 1.0f});
    SceneCamera camera;
    camera.m_viewportWidth = camera.m_viewportHeight = 32;
    camera.m_eye = {0, 0, -4};
    // The camera is updated after its viewport and eye are set and before it is applied, so that
    // the frame receives matrices for these values.
    camera.update(0);
    camera.applyToFrame(frame);
    // With lighting on, Direct3D 9 would compute colours from lights and materials, and the plain
    // red could not be expected.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->BeginScene();
    // Preparing comes before drawing and leaves the prepared flag set. After the draw the queued
    // flag must be clear, or the node would still count as waiting.
    frame.prepareNode(node);
    EXPECT_TRUE(node.hasFlag(k_nodePrepared));
    frame.drawNode(node);
    m_device->EndScene();
    EXPECT_FALSE(node.hasFlag(k_nodeQueued));
    EXPECT_EQ(pixel(16, 16), 0xFF0000u);  // the quad covers the middle
    EXPECT_EQ(pixel(1, 1), 0x000000u);  // and not the corners
    node.release();
}

}  // namespace
