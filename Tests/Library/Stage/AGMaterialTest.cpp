/*
 * Loads materials from files in memory and follows them through the resource manager and update().
 * A material takes shared, use-counted textures, directly or through texture animations whose name
 * tracks choose the one to show. Each update() moves those animations on and finishes palette
 * uploads that were asked for. The tests also hold materials to giving back their textures on
 * release and after a failed load, and compare loose files with an archive of the same data.
 */
#include "Stage/AGMaterial.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "StageTesting.h"
#include "Utilities/FDebug.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class AGMaterials : public testing::Test {
protected:
    AGMaterials() {
        m_engine.init();
        // Each picture has 4 x 4 = 16 pixels, all using colour 0 of a palette with one entry. The
        // red value i makes the three textures differ.
        for (std::uint8_t i = 0; i < 3; ++i)
            m_files["t" + std::to_string(i) + ".pic"] =
                writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {{i, 0, 0}});
    }
    ~AGMaterials() override { m_engine.shutdown(); }

    AGResourceManager& manager() { return *AGResourceManager::instance(); }

    stagetest::MemoryFiles m_memory;
    // A reference into m_memory, which therefore has to be declared first. Tests can add files
    // through it at any point before the load that needs them.
    std::map<std::string, std::string>& m_files = m_memory.files;
    PCEngine m_engine;
};

// Two UV keys: (a, b, c, d, angle).
std::string uvTrack(float a) { return writeTrack({0, 10}, floatValues({a, 0, 0, 0, 0, a + 1, 0, 0, 0, 0})); }

TEST_F(AGMaterials, ColoursAreGreyAndTexturesShared) {
    StageMaterial red;
    red.diffuse[0] = 1;
    red.diffuse[1] = red.diffuse[2] = 0;
    red.opacity = writeTrack({0}, floatValues({0.25f}));
    red.textures = {{"t0.pic", uvTrack(3)}};
    m_files["red.mat"] = writeMaterial(red);
    StageMaterial second = red;
    second.textures = {{"t0.pic", uvTrack(7)}};
    m_files["second.mat"] = writeMaterial(second);

    auto* a = static_cast<AGMaterial*>(manager().load("red.mat", nullptr, ResourceKind::material));
    auto* b = static_cast<AGMaterial*>(manager().load("second.mat", nullptr, ResourceKind::material));
    const D3DMATERIAL9& m = a->m_deviceMaterial;
    // The file asks for pure red (1, 0, 0), but the device gets an even 0.5 in all three channels.
    // Only the opacity of 0.25 comes through, as the alpha.
    EXPECT_EQ((std::array<float, 4>{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a}),
              (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.25f}));
    EXPECT_EQ(m.Ambient.r, 0.5f);
    EXPECT_EQ(m.Specular.a, 0.25f);
    ASSERT_EQ(a->m_textures.size(), 1u);
    EXPECT_EQ(a->m_textures[0], b->m_textures[0]);
    EXPECT_EQ(a->m_textures[0]->m_useCount, 2);
    // The UV keys live in the shared texture, not in the material. The second file's keys, which
    // start at 7, are dropped because the texture was already loaded.
    EXPECT_EQ(a->m_textures[0]->m_uvTrack.m_values[0].a, 3.0f);  // the first reader's keys stay
    manager().release(a);
    manager().release(b);
    // Two uses were taken and two given back, so the texture is gone from the manager too.
    EXPECT_EQ(manager().findByPath(hashAGName("t0.pic")), nullptr);
}

TEST_F(AGMaterials, TextureAnimationsSwitchTexturesByFrame) {
    m_files["flip.tan"] =
        writeTextureAnim({"t1.pic", "t2.pic"}, writeTrack({0, 15}, nameValues({"t1.pic", "t2.pic"})), 30, 1, 30);
    StageMaterial flipping;
    flipping.animations = {{"flip.tan", {uvTrack(1), uvTrack(2)}}};
    m_files["flip.mat"] = writeMaterial(flipping);
    auto* material = static_cast<AGMaterial*>(manager().load("flip.mat", nullptr, ResourceKind::material));
    ASSERT_EQ(material->m_animations.size(), 1u);
    AGTextureAnim& animation = *material->m_animations[0];
    ASSERT_EQ(animation.m_textures.size(), 2u);
    AGTexture* first = animation.m_textures[0];
    AGTexture* second = animation.m_textures[1];
    EXPECT_EQ(animation.m_controller.m_mode, AGController::k_loop);

    const struct {
        std::uint32_t elapsed;  // ms; frames are elapsed x 0.03
        AGTexture* shown;
    } steps[] = {
        {0, first}, {400, first}, {100, second}, {300, first} /* after the last key */, {200, first} /* wrapped */};
    // The times add up to 0, 400, 500, 800 and 1000 ms, which are frames 0, 12, 15, 24 and 30. The
    // second name starts exactly at frame 15, and frame 30 is the end, where the loop begins
    // again.
    for (const auto& s : steps) {
        material->update(s.elapsed);
        EXPECT_EQ(material->m_textures[0], s.shown) << animation.m_controller.m_currentFrame;
    }
    // A fixed frame takes the place of the controller's frame, so the time passed to update() no
    // longer decides which texture is shown.
    animation.m_fixedFrame = 20;  // after the last key: the first key's texture
    material->update(100);
    EXPECT_EQ(material->m_textures[0], first);
    animation.m_fixedFrame = 15;
    material->update(0);
    EXPECT_EQ(material->m_textures[0], second);
    // A name none of the textures has keeps the current one.
    animation.m_names.m_values[0] = "elsewhere.pic";
    // Frame 0 now looks up the name that was just replaced. The second texture is still showing
    // from frame 15, so a fallback to the first texture would be noticed.
    animation.m_fixedFrame = 0;
    material->update(0);
    EXPECT_EQ(material->m_textures[0], second);
    manager().release(material);
    // This texture was held by the animation, so releasing the material has to let go of its
    // animations' textures as well.
    EXPECT_EQ(manager().findByPath(hashAGName("t1.pic")), nullptr);
}

// A texture opened with a palette keeps its colours until its material's next update.
TEST_F(AGMaterials, PendingPaletteUploadsFinishAtTheNextUpdate) {
    StageMaterial plain;
    plain.textures = {{"t0.pic", uvTrack(0)}};
    m_files["plain.mat"] = writeMaterial(plain);
    // The length 4 is given because the text begins with a zero byte, which would otherwise end it
    // at once. Colour 0 becomes green, and all the pixels of t0.pic use colour 0.
    m_files["green.pal"] = std::string(24, 0) + std::string("\0\xff\0\0", 4);
    auto* material = static_cast<AGMaterial*>(manager().load("plain.mat", nullptr, ResourceKind::material));
    AGTexture* texture = material->m_textures[0];
    // Opening with a palette only notes the new colours. They reach the pixels once the material's
    // m_pendingUpload is set and update() runs.
    ASSERT_TRUE(texture->openWithPalette("t0.pic", "green.pal"));
    material->update(0);
    EXPECT_EQ(texture->levels()[0].bytes[1], 0);  // no upload asked for yet
    material->m_pendingUpload = true;
    material->update(0);
    // The first pixel is now green. Its alpha is 255 although the fourth byte of the palette entry
    // is 0.
    EXPECT_EQ((std::vector<int>(texture->levels()[0].bytes.begin(), texture->levels()[0].bytes.begin() + 4)),
              (std::vector<int>{0, 255, 0, 255}));
    EXPECT_FALSE(material->m_pendingUpload);
    EXPECT_FALSE(texture->hasPendingPalette());
    manager().release(material);
}

// The generated sample reads the same from loose files and from its ".dir" archive.
TEST_F(AGMaterials, SampleStageLoadsFromFilesAndFromItsArchive) {
    const auto sample = stageSampleFiles();
    for (const auto& [name, bytes] : sample) m_files["data/" + name] = bytes;
    m_files["data/sample.dir"] = writeDirArchive(sample);
    // The prefix is put in front of requested paths, which is why the files are stored under
    // "data/" but loaded without it.
    manager().setPathPrefix("data/");
    // What each material shows: its device material and the pixels of its textures at frame 20.
    const auto look = [&](const std::string& name) {
        auto* material = static_cast<AGMaterial*>(manager().load(name, nullptr, ResourceKind::material));
        // 667 ms at 30 frames a second is frame 20, where an animated material may show another
        // texture than at the start.
        material->update(667);
        std::vector<float> colours = {material->m_deviceMaterial.Diffuse.a, material->m_deviceMaterial.Power};
        std::vector<std::vector<std::uint8_t>> pixels;
        for (const AGTexture* texture : material->m_textures) pixels.push_back(texture->levels().back().bytes);
        // The pixels have been copied by now. Releasing here keeps the second look from finding
        // textures left over from the first, so it has to read them from the archive.
        manager().release(material);
        return std::make_pair(colours, pixels);
    };
    for (const char* name : {"database/stage/sample/floor.mat", "database/stage/sample/sign.mat"}) {
        SCOPED_TRACE(name);
        const auto loose = look(name);
        AGDirectory archive;
        // Has to come before m_files is cleared, since the archive itself is one of those files.
        archive.load("data/sample.dir");
        manager().setDirectory(&archive);
        m_files.clear();  // only the archive is left
        const auto archived = look(name);
        // The archive is a local of this pass, so the manager must drop its pointer before the
        // pass ends.
        manager().setDirectory(nullptr);
        EXPECT_EQ(archived, loose);
        // Without this, two looks that both found no textures would count as equal.
        EXPECT_FALSE(loose.second.empty());
        for (const auto& [member, bytes] : sample) m_files["data/" + member] = bytes;
        m_files["data/sample.dir"] = writeDirArchive(sample);
    }
}

// A material whose reading fails part way gives back every texture it had taken.
TEST_F(AGMaterials, AFailedMaterialKeepsNoTextureUses) {
    StageMaterial broken;
    broken.textures = {{"t0.pic", uvTrack(0)}};
    m_files["ok.tan"] = writeTextureAnim({"t2.pic"}, writeTrack({0}, nameValues({"t2.pic"})), 1, 1, 30);
    // The failure comes late on purpose. By the time missing.tan is looked up, the material
    // already holds t0.pic directly and t2.pic through ok.tan.
    broken.animations = {{"ok.tan", {uvTrack(0)}}, {"missing.tan", {}}};
    m_files["broken.mat"] = writeMaterial(broken);
    StageMaterial cut;
    cut.textures = {{"t1.pic", uvTrack(0)}};
    const std::string whole = writeMaterial(cut);
    // Two bytes short, so the reading gets past the texture entry and its name before it runs out
    // of data.
    m_files["cut.mat"] = whole.substr(0, whole.size() - 2);
    for (const char* name : {"broken.mat", "cut.mat"}) {
        EXPECT_THROW(manager().load(name, nullptr, ResourceKind::material), FDebug::wruntime_error) << name;
        // All three textures are checked after each file, so a use left behind by the first
        // failure would also be seen in the second pass.
        EXPECT_EQ(manager().findByPath(hashAGName("t0.pic")), nullptr) << name;
        EXPECT_EQ(manager().findByPath(hashAGName("t1.pic")), nullptr) << name;
        EXPECT_EQ(manager().findByPath(hashAGName("t2.pic")), nullptr) << name;
    }
}

}  // namespace
