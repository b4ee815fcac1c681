/*
 * Writes small animation files, loads them and checks the values they give at chosen frames, for
 * transforms, bone poses, vertex colours and texture flips. A vertex colour record goes through a
 * writer into a file, and the loaded animation is evaluated against a store of base colours at a
 * controller's frame. The results are then spread over mesh vertices. That order is binding: the
 * run functions read the colours that evaluateLayers computed, and addKeyLists reads those of
 * evaluateKeys. The mixer drives the same steps over time and hands the faded colours to its
 * owner.
 */
#include "Graphics3D/Animations.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/Skeleton.h"

#include "Graphics3DTestSupport.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <cstring>
#include <memory>

namespace {

using g3dtest::Graphics3DTest;

class AnimationsTest : public Graphics3DTest {};

// Sets the frame by hand instead of advancing the controller, so elapsed time, speed and loop mode
// have no part in the values checked.
ValueController atFrame(float frame) {
    ValueController c;
    c.setFrameCount(100);
    c.m_frame = frame;
    return c;
}

TEST_F(AnimationsTest, TransformAnimationFileAndPackageFormsAgree) {
    const std::string translation = writeTrack({0, 10}, vectorValues({{0, 0, 0}, {10, 20, 30}}));
    const std::string rotation = writeTrack({0}, quaternionValues({{0, 0, 0, 1}}));
    TransformAnimation fromFile;
    fromFile.loadFromFile(file("t.anm", writeTransformAnimation(translation, rotation)), false);
    // Frame 5 lies halfway between the keys at 0 and 10, so the translation is (5, 10, 15), found
    // in the matrix's fourth row. The single rotation key holds at all frames.
    const AGMatrix world = fromFile.worldAt(5);
    EXPECT_EQ(world.m[3][0], 5);
    EXPECT_EQ(world.m[3][2], 15);

    std::vector<PackageBlock> layout;
    ResourcePackage package;
    // writePackage fills layout while it builds the bytes, so the block's offset and size can be
    // read only after this statement. The 3 in the writer, in addBlock and in loadFromPackage must
    // agree, since the block is found by it.
    ASSERT_TRUE(
        package.load(file("p.bin", writePackage({{3, writeTransformAnimation(translation, rotation, true)}}, layout))));
    package.addBlock(3, layout[0].offset, layout[0].size);
    TransformAnimation fromPackage;
    fromPackage.loadFromPackage(3, package);
    EXPECT_EQ(fromPackage.worldAt(5), world);
}

TEST_F(AnimationsTest, SkeletalAnimationPosesItsBonesAndChecksThem) {
    Skeleton skeleton;
    skeleton.loadFromFile(file("s.skl", writeSkeleton({{"a"}, {"b", 0}})), false);
    SkeletalAnimation animation;
    animation.m_name = "walk.anm";
    animation.loadFromFile(
        file("walk.anm", writeSkeletalAnimation({{1, writeTrack({0, 10}, vectorValues({{0, 0, 0}, {0, 4, 0}})),
                                                  writeTrack({0}, quaternionValues({{0, 1, 0, 0}}))}},
                                                {{4, 7}, {9, 2}})),
        false);
    // The event pairs are split into two parallel lists in file order. They aren't sorted by
    // frame: 7 stays before 2.
    EXPECT_EQ(animation.m_eventIds, (std::vector<std::uint16_t>{4, 9}));
    EXPECT_EQ(animation.m_eventFrames, (std::vector<std::uint16_t>{7, 2}));
    animation.checkBones(skeleton);
    animation.pose(atFrame(5), skeleton);
    EXPECT_EQ(skeleton.m_bones[1].m_translation, (AGVector3{0, 2, 0}));
    EXPECT_EQ(skeleton.m_bones[1].m_rotation, (AGQuaternion{0, 1, 0, 0}));
    // Bone 0 has no track in this animation, so the pose leaves it as it was loaded.
    EXPECT_EQ(skeleton.m_bones[0].m_translation, (AGVector3{}));

    // Index 2 is one past the skeleton's two bones. checkBones rejects it with an error that names
    // the animation, while pose skips it without one.
    animation.m_boneIndex[0] = 2;
    g3dtest::expectFormatError([&] { animation.checkBones(skeleton); }, "walk.anm");
    animation.pose(atFrame(5), skeleton);  // bones the skeleton lacks are left out
}

class VertexColourTest : public AnimationsTest {
protected:
    std::unique_ptr<VertexColorAnimation> loadPointer(const VertexColourRecord& record) {
        auto a = std::make_unique<VertexColorAnimation>();
        a->loadFromFile(file("c.vca", writeVertexColourAnimation(record)), false);
        return a;
    }
    static VertexColourRecord withBase(std::vector<std::uint32_t> base, std::vector<ColourLayerRecord> layers = {}) {
        VertexColourRecord r;
        r.baseIndex = std::move(base);
        r.layers = std::move(layers);
        return r;
    }
    // The weight track has one key at time 0, so the layer's weight is the same at all frames. The
    // byte covers 0 to 255 for weights from 0 to 1.
    static ColourLayerRecord layer(std::vector<ColourLayerRecord::Entry> entries, std::uint8_t weight) {
        return {std::move(entries), {0}, {weight}};
    }
    SkinnedVertexStore m_store;
};

TEST_F(VertexColourTest, LayersReplaceAtFullWeightAndBlendBelow) {
    m_store.m_colours = {0x000000, 0x102030};
    VertexColourRecord r;
    r.baseIndex = {0, 1, 9};  // 9: past the store's colours, black
    // Layers apply in order: the first sets vertex 0 to grey 100 and vertex 1 to red 200 (0xC8),
    // then the second replaces vertex 0 alone. Vertex 1 keeps the first layer's colour.
    r.layers = {layer({{0, 100, 100, 100}, {1, 200, 0, 0}}, 255), layer({{0, 50, 60, 70}}, 255)};
    auto owned = loadPointer(r);
    VertexColorAnimation& a = *owned;
    const ValueController c = atFrame(0);
    ASSERT_TRUE(a.evaluateLayers(m_store, c, false));
    ASSERT_EQ(a.m_colours.size(), 3u);
    // The later layer wins at full weight.
    EXPECT_EQ(a.m_colours[0], (50u << 16 | 60u << 8 | 70u));
    EXPECT_EQ(a.m_colours[1], 0xC80000u);
    EXPECT_EQ(a.m_colours[2], 0u);

    // Weights of exactly 0.999 replace; 0.998 moves each channel part of the way.
    struct Case {
        float weight;
        std::uint32_t expected;
    };
    // Blending starts from black and drops the fraction: 100 at 0.998 is 99.8 and gives 99 (0x63),
    // and at 0.5 it gives 50 (0x32). From 0.999 on, the layer's colour is taken whole, 100 (0x64).
    for (const Case k : {Case{0.999f, 0x646464u}, Case{0.998f, 0x636363u}, Case{0.5f, 0x323232u}}) {
        auto ownedOne = loadPointer(withBase({0}, {layer({{0, 100, 100, 100}}, 0)}));
        VertexColorAnimation& one = *ownedOne;
        one.evaluateLayers(m_store, c, true);
        one.m_layerWeight[0] = k.weight;
        one.m_previousWeight[0] = k.weight;
        // Recompute with the weight set by hand (the track gives steps of 1/255).
        one.m_dirty = true;
        // Without key times the weight track can't supply a value, so the weight set above stays.
        // Otherwise evaluateLayers would bring back the record's weight of 0.
        one.m_layers[0].m_weights.m_times.clear();
        one.evaluateLayers(m_store, c, false);
        EXPECT_EQ(one.m_colours[0], k.expected) << k.weight;
    }
}

TEST_F(VertexColourTest, ScalingHalvesTwiceAndMarksDirty) {
    m_store.m_colours = {0x808080};
    auto owned = loadPointer(withBase({0}));
    VertexColorAnimation& a = *owned;
    const ValueController c = atFrame(0);
    a.evaluateLayers(m_store, c, true);
    // scale works in place on the computed colours, so the two calls add up: 0x80 to 0x40 to 0x20.
    // The base in the store is untouched, which is why the evaluation below gets 0x80 back.
    a.scale(0.5f);
    a.scale(0.5f);
    EXPECT_EQ(a.m_colours[0], 0x202020u);
    EXPECT_TRUE(a.m_dirty);
    a.evaluateLayers(m_store, c, false);  // dirty: recomputed from the base
    EXPECT_EQ(a.m_colours[0], 0x808080u);
    EXPECT_FALSE(a.m_dirty);
    a.scale(0);
    EXPECT_EQ(a.m_colours[0], 0u);
    a.m_colours[0] = 0xC0C0C0;
    // Doubling 0xC0 gives 384, which is held at 255 in each channel and doesn't carry into the
    // next one.
    a.scale(2);
    EXPECT_EQ(a.m_colours[0], 0xFFFFFFu);
    auto empty = loadPointer({});
    // A record without base indices has no colours to compute, and evaluateLayers answers false
    // even with the last argument true.
    EXPECT_FALSE(empty->evaluateLayers(m_store, c, true));
}

TEST_F(VertexColourTest, RunsAndKeyListsDistributeToMeshVertices) {
    m_store.m_colours = {1, 2, 3, 4, 5, 6};
    VertexColourRecord r;
    r.baseIndex = {0, 1, 2, 3, 4, 5};
    // Mesh 0 has runs and mesh 1 has none, so runs below holds one entry for two meshes.
    // keyListVertices does have an entry for each mesh.
    r.meshFlags = {1, 0};
    // First run starts at animated colour 2 (two colours); the next delta counts from its end.
    r.runs = {{ColourRun{2, {{0, 3}, {1}}}, ColourRun{1, {{2}}}}};
    r.keyTimes = {0, 10};
    r.keyLists = {{{0, 0, 0}, {100, 200, 50}}};
    r.keyListVertices = {{{4}}, {{0, 1}}};
    auto owned = loadPointer(r);
    VertexColorAnimation& a = *owned;
    const ValueController c = atFrame(5);
    a.evaluateLayers(m_store, c, true);
    ASSERT_TRUE(a.evaluateKeys(c));
    // Frame 5 is halfway between the keys, so (100, 200, 50) is halved to (50, 100, 25).
    EXPECT_EQ(a.m_keyColours[0], (50u << 16 | 100u << 8 | 25u));

    std::vector<std::uint32_t> buffer(5, 0x00FF0000u);
    a.addRuns(0, buffer);
    // The first run gives colour 2 (value 3) to vertices 0 and 3, and colour 3 (value 4) to vertex
    // 1. It ends at 4, so the delta of 1 takes the second run to colour 5 (value 6) for vertex 2.
    // Vertex 4 is in no run and keeps its red.
    EXPECT_EQ(buffer, (std::vector<std::uint32_t>{0xFF0003u, 0xFF0004u, 0xFF0006u, 0xFF0003u, 0xFF0000u}));
    a.addKeyLists(0, buffer);
    EXPECT_EQ(buffer[4], (0xFFu << 16 | 100u << 8 | 25u));  // red saturates
    std::vector<std::uint32_t> second(2, 0);
    a.addRuns(1, second);  // flag 0: no runs
    a.addKeyLists(1, second);
    EXPECT_EQ(second, (std::vector<std::uint32_t>{a.m_keyColours[0], a.m_keyColours[0]}));

    // Into vertex data with a stride; vertices past the mesh are skipped.
    std::vector<std::uint8_t> vertices(3 * 8, 0);
    // The runs of mesh 0 name vertex 3, but the array holds vertices 0 to 2. The count of 3 keeps
    // that write from landing past the 24 bytes.
    a.writeRuns(0, vertices.data(), 8, 3);
    std::uint32_t v1 = 0;
    // Vertex 1 starts at byte 8. memcpy reads the colour from the byte array without relying on
    // its alignment or breaking the aliasing rules.
    std::memcpy(&v1, vertices.data() + 8, 4);
    EXPECT_EQ(v1, 0xFF000004u);
}

TEST_F(VertexColourTest, MalformedRecordsNameTheFile) {
    VertexColourRecord bad;
    bad.baseIndex = {0};
    bad.layers = {layer({{3, 1, 2, 3}}, 255)};  // animated vertex 3 of 1
    VertexColourRecord run;
    run.baseIndex = {0, 1};
    run.meshFlags = {1};
    run.runs = {{ColourRun{1, {{0}, {1}}}}};  // colours 1 and 2 of 2
    for (const auto& record : {bad, run}) {
        // Each record gets a new animation, so nothing left from the first failed load can affect
        // the second.
        VertexColorAnimation a;
        const std::string name = file("bad.vca", writeVertexColourAnimation(record));
        g3dtest::expectFormatError([&] { a.loadFromFile(name, false); }, "bad.vca");
    }
}

TEST_F(VertexColourTest, MixerFadesOverItsDuration) {
    // Stands in for a model with one mesh of two vertices. It starts from black, adds the
    // animation's runs and keeps the colours the mixer hands back.
    struct Owner : ColorMixerOwner {
        std::size_t meshCount() const override { return 1; }
        std::uint32_t meshVertexCount(std::size_t) const override { return 2; }
        void fillBaseColours(std::vector<std::vector<std::uint32_t>>& buffers) override { buffers[0].assign(2, 0); }
        void applyColours(VertexColorAnimation& a, std::vector<std::vector<std::uint32_t>>* buffers) override {
            a.addRuns(0, (*buffers)[0]);
        }
        void takeMeshColours(const std::vector<std::vector<std::uint32_t>>& buffers) override { taken = buffers[0]; }
        void setColourAnimation(VertexColorAnimation* a) override { current = a; }
        std::vector<std::uint32_t> taken;
        VertexColorAnimation* current = nullptr;
    } owner;
    m_store.m_colours = {0xC8C8C8};
    VertexColourRecord r;
    r.baseIndex = {0};
    r.meshFlags = {1};
    // Colour 0 goes to vertex 1, so vertex 0 stays black and shows that the fade touches just the
    // vertices in the run.
    r.runs = {{ColourRun{0, {{1}}}}};
    auto owned = loadPointer(r);
    VertexColorAnimation& a = *owned;
    ColorAnimationMixer mixer(&owner);
    EXPECT_FALSE(mixer.update(m_store, 10));  // idle
    mixer.startFade(0, &a, atFrame(0), 1, 500, true);
    ASSERT_TRUE(mixer.update(m_store, 250));
    EXPECT_FLOAT_EQ(mixer.m_slots[0].weight, 0.5f);
    // The colours are checked after settle, which follows each successful update. At 250 of 500
    // the weight is 0.5, and 0xC8 (200) comes out as 0x64 (100).
    mixer.settle();
    EXPECT_EQ(owner.taken, (std::vector<std::uint32_t>{0, 0x646464}));
    // 250 + 300 runs past the duration of 500, and the weight stops at 1. The settle after it ends
    // the fade: the slot is given up, the owner gets the animation as its current one and the mesh
    // buffers are dropped.
    ASSERT_TRUE(mixer.update(m_store, 300));
    EXPECT_FLOAT_EQ(mixer.m_slots[0].weight, 1.0f);
    mixer.settle();
    EXPECT_EQ(mixer.m_activeCount, 0);
    EXPECT_EQ(owner.current, &a);
    EXPECT_TRUE(mixer.m_perMeshBuffers.empty());
}

TEST_F(AnimationsTest, TextureAnimationFlipsThroughSharedTextures) {
    file("one.png", g3dtest::tinyPng(1));
    file("two.png", g3dtest::tinyPng(2));
    // The track names textures by path, and currentTexture has to find that path among the loaded
    // ones, so both lists are built from the same strings. A name holds until the next key: the
    // first for frames 0 and 1, the second from frame 2.
    const std::string names = writeTrack({0, 2}, nameValues({path("one.png"), path("two.png")}));
    TextureAnimation a;
    a.loadFromFile(file("flip.tan", writeTextureAnimation(6, {path("one.png"), path("two.png")}, names, 4, 2.0f)),
                   false);
    ASSERT_EQ(a.m_textures.size(), 2u);
    EXPECT_EQ(a.m_textures[0]->m_role, 6);
    EXPECT_EQ(a.m_textures[0]->m_useCount, 1);
    EXPECT_EQ(a.m_controller.m_mode, ValueController::k_loop);
    EXPECT_EQ(a.m_controller.m_speed, 2.0f);
    // Four frames are numbered from 0, so the last one is 3.
    EXPECT_EQ(a.m_controller.m_lastFrame, 3.0f);
    EXPECT_EQ(a.currentTexture(), a.m_textures[0]);
    a.m_controller.advance(40);  // 80 ms at speed 2: frame 2
    EXPECT_EQ(a.currentTexture(), a.m_textures[1]);
    // The textures belong to the shared manager, and the animation holds one use of each.
    // Releasing those last uses removes them, which leaves the manager empty.
    a.release();
    EXPECT_EQ(manager().size(), 0u);
}

}  // namespace
