/*
 * Follows an effect material from its record through its textures to its release. Loading fills
 * the colours, tracks and texture slots, and the textures are taken from the resource manager, so
 * they are shared by name and must be given back with the material. A texture change leaves the
 * old texture linked behind the new one until the manager settles it and the material takes over
 * its role. The load state runs from loading over read to ready, or ends in failed, and isReady()
 * makes the last step once the textures are there.
 */
#include "Graphics3D/Animations.h"
#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/StreamManager.h"

#include "Graphics3DTestSupport.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include "Win32/Kernel.h"

namespace {

using g3dtest::Graphics3DTest;

// Supplies a sample record and the three images that the tests put into its slots.
class MaterialTest : public Graphics3DTest {
protected:
    // The opacity track runs from 0.75 at frame 0 to 0.25 at frame 10. The wall texture has role 1
    // and a UV track of two keys, the mask has role 6 and an empty track.
    MaterialRecord record() {
        MaterialRecord m;
        m.diffuse = {0.5f, 0.25f, 1};
        m.ambient = {0.1f, 0.2f, 0.3f};
        m.specular = {1, 1, 0};
        m.specularPower = 12;
        m.frameOffset = 3;
        m.opacity = writeTrack({0, 10}, floatValues({0.75f, 0.25f}));
        m.textures = {{1, path("wall.png"), writeTrack({0, 1}, uvValues({{1, 1, 0, 0, 0}, {2, 2, 0, 0, 0}}))},
                      {6, path("mask.png"), {}}};
        return m;
    }
    void SetUp() override {
        Graphics3DTest::SetUp();
        file("wall.png", g3dtest::tinyPng(1));
        file("mask.png", g3dtest::tinyPng(2));
        file("other.png", g3dtest::tinyPng(3));
    }
};

TEST_F(MaterialTest, FileRecordRoundTripsWithColoursAndSharedTextures) {
    MaterialRecord m = record();
    m.mixed = true;
    m.mixColour1 = {1, 0, 0};
    m.mixColour2 = {0, 0, 1};
    auto* material = static_cast<EffectMaterial*>(
        manager().getOrCreateShared(k_kindEffectMaterial, file("m.mat", writeMaterialRecord(m))));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_loadState, k_loadReady);
    EXPECT_TRUE(material->isReady());
    EXPECT_EQ(material->m_material.Diffuse.r, 0.5f);
    EXPECT_EQ(material->m_material.Diffuse.a, 0.75f);  // the opacity track at frame 0
    EXPECT_EQ(material->m_material.Ambient.b, 0.3f);
    EXPECT_EQ(material->m_material.Specular.g, 1.0f);
    EXPECT_EQ(material->m_material.Emissive.r, 0.0f);
    EXPECT_EQ(material->m_material.Power, 12.0f);
    EXPECT_EQ(material->m_frameOffset, 3);
    EXPECT_TRUE(material->m_mixed);
    EXPECT_EQ(material->m_mixColour2[2], 1.0f);
    ASSERT_EQ(material->m_textures.size(), 2u);
    EXPECT_EQ(material->m_textures[1]->m_role, 6);
    EXPECT_EQ(material->m_uvTracks[0].keyCount(), 2u);
    // The slot holds the very object that the manager finds under the name's hash with low word 0,
    // so this texture is shared and not a copy.
    EXPECT_EQ(material->m_textures[0], manager().find({0, HashResourceName(path("wall.png"))}));

    // Releasing the material releases its textures.
    manager().release(material);
    EXPECT_EQ(manager().size(), 0u);
}

TEST_F(MaterialTest, UnmixedRecordHasTheOpacityTrackRightAfterTheMixedWord) {
    MaterialRecord m = record();
    m.textures.clear();
    const std::string bytes = writeMaterialRecord(m);
    // 12 colour floats, 3 floats, the ignored word, the frame offset, the mixed word: 72 bytes.
    EXPECT_EQ(bytes.substr(72, m.opacity.size()), m.opacity);
    EffectMaterial material;
    material.loadFromFile(file("plain.mat", bytes), false);
    EXPECT_FALSE(material.m_mixed);
    EXPECT_TRUE(material.isReady());  // no texture slots: ready once read
}

TEST_F(MaterialTest, TextureSlotsChangeThroughTheManager) {
    auto* material = static_cast<EffectMaterial*>(
        manager().getOrCreateShared(k_kindEffectMaterial, file("m.mat", writeMaterialRecord(record()))));
    FTextureDX9* wall = material->m_textures[0];
    // Asking for the texture that is already in the slot answers false and starts no replacement,
    // so the pointer stays as it was.
    EXPECT_FALSE(material->setTexture(0, path("wall.png"), true));  // the same texture
    EXPECT_EQ(material->m_textures[0], wall);

    EXPECT_TRUE(material->setTexture(0, path("other.png"), true));
    EXPECT_TRUE(material->m_texturesReplaced);
    FTextureDX9* other = material->m_textures[0];
    // The new texture keeps a link to the old one, from which the take-over below can give it role
    // 1. The manager then deletes the wall, which has no other user.
    EXPECT_EQ(other->m_previous, wall);
    material->takeOverReplacedTextures();
    EXPECT_EQ(other->m_role, 1);
    EXPECT_FALSE(material->m_texturesReplaced);
    std::vector<GraphicsResource*> removed;
    manager().settleReplacements(&removed);
    EXPECT_EQ(removed, (std::vector<GraphicsResource*>{wall}));

    // A frame settles the replacements before the owner commits: the replaced mask is gone by
    // then, and the texture after it still feeds the mask's effect texture.
    EXPECT_TRUE(material->setTexture(1, path("wall.png"), true));
    manager().settleReplacements(&removed);
    material->takeOverReplacedTextures();
    EXPECT_EQ(material->m_textures[1]->m_role, FTextureDX9::k_opacity);

    // A slot past the end grows the list; the slots between stay empty.
    EXPECT_TRUE(material->setTexture(3, path("mask.png"), false));
    ASSERT_EQ(material->m_textures.size(), 4u);
    EXPECT_EQ(material->m_textures[2], nullptr);
    EXPECT_NE(material->m_textures[3]->m_key.low, 0u);  // a private instance
    EXPECT_FALSE(material->m_texturesReplaced);
    // An empty slot does not hold readiness back: slot 2 is still null here.
    EXPECT_TRUE(material->texturesReady());

    // A texture whose file is missing is failed, and the material never ready.
    material->setTexture(2, path("missing.png"), true);
    EXPECT_FALSE(material->texturesReady());
}

TEST_F(MaterialTest, PackageFormFindsItsTextureAnimationInThePackage) {
    MaterialRecord m = record();
    // One texture is left, so the list of UV tracks starts with one slot and the animation's two
    // tracks have to grow it.
    m.textures.resize(1);
    m.animations = {{12, "flip", {writeTrack({0, 5}, uvValues({{1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}})), {}}}};
    const std::string flip = writeTextureAnimation(0, {path("wall.png"), path("other.png")},
                                                   writeTrack({0}, nameValues({path("wall.png")})), 2, 1, false);
    std::vector<PackageBlock> layout;
    const std::string bytes =
        writePackage({{1, writeMaterialRecord(m, true, "m")}, {HashResourceName("flip"), flip}}, layout);
    ResourcePackage package;
    ASSERT_TRUE(package.load(file("pack.bin", bytes)));
    for (const PackageBlock& b : layout) package.addBlock(b.id, b.offset, b.size);

    auto* material = static_cast<EffectMaterial*>(manager().createFromPackage(k_kindEffectMaterial, 1, package));
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->isReady());
    EXPECT_EQ(material->m_diffuse[1], 0.25f);
    ASSERT_EQ(material->m_textureAnimations.size(), 1u);
    TextureAnimation* animation = material->m_textureAnimations[0];
    EXPECT_EQ(animation->m_textureRole, 12);
    // This is the material record's frame offset of 3, handed on to the animation's controller.
    EXPECT_EQ(animation->m_controller.m_frameOffset, 3u);
    EXPECT_EQ(animation->m_textures[1]->m_role, 12);
    // The animation's UV tracks were read into the slots from index 0 (the list grown to two).
    ASSERT_EQ(material->m_uvTracks.size(), 2u);
    EXPECT_EQ(material->m_uvTracks[0].keyCount(), 2u);
}

TEST_F(MaterialTest, OverlappedLoadCompletesInTheWaitAndFailuresEndFailed) {
    EffectMaterial material;
    material.loadFromFile(file("m.mat", writeMaterialRecord(record())), true);
    EXPECT_EQ(material.m_loadState, k_loadLoading);
    // Windows delivers the completion of an overlapped read with a callback only while the thread
    // waits alertably, hence the TRUE. Fifty waits of 5 ms bound the loop, so a load that never
    // completes fails the next check instead of hanging.
    for (int i = 0; i < 50 && material.m_loadState == k_loadLoading; ++i) SleepEx(5, TRUE);
    EXPECT_EQ(material.m_loadState, k_loadRead);
    // This call has an effect: it finds the textures ready and moves the state from read to ready,
    // as the next line checks.
    EXPECT_TRUE(material.isReady());
    EXPECT_EQ(material.m_loadState, k_loadReady);
    // The material lives on the stack and the manager does not know it, so its textures are let go
    // by hand.
    material.release();

    EffectMaterial missing;
    missing.loadFromFile(path("missing.mat"), false);
    EXPECT_EQ(missing.m_loadState, k_loadFailed);
    EXPECT_FALSE(missing.isReady());
}

TEST_F(MaterialTest, MalformedRecordsRaiseTheFormatErrorAndLeakNothing) {
    const std::string whole = writeMaterialRecord(record());
    // Cuts the record at 0, 7, 14 and so on, always short of its full length, so the fault falls
    // into different fields, the first time into an empty file. Each round writes over the same
    // name, which works because the failed load before it left nothing in the manager under that
    // name.
    for (std::size_t n = 0; n < whole.size(); n += 7) {
        const std::string name = file("cut.mat", whole.substr(0, n));
        g3dtest::expectFormatError([&] { manager().getOrCreateShared(k_kindEffectMaterial, name); }, "cut.mat");
        EXPECT_EQ(manager().size(), 0u) << n;  // textures taken before the fault were let go
    }
}

}  // namespace
