#include "Stage/AGMaterial.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "StageTestSupport.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class AGMaterials : public testing::Test {
protected:
    AGMaterials() {
        m_engine.init();
        for (std::uint8_t i = 0; i < 3; ++i)
            m_files["t" + std::to_string(i) + ".pic"] = writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {{i, 0, 0}});
    }
    ~AGMaterials() override { m_engine.shutdown(); }

    AGResourceManager& manager() { return *AGResourceManager::instance(); }

    stagetest::MemoryFiles m_memory;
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
    EXPECT_EQ((std::array<float, 4>{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a}), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.25f}));
    EXPECT_EQ(m.Ambient.r, 0.5f);
    EXPECT_EQ(m.Specular.a, 0.25f);
    ASSERT_EQ(a->m_textures.size(), 1u);
    EXPECT_EQ(a->m_textures[0], b->m_textures[0]);
    EXPECT_EQ(a->m_textures[0]->m_useCount, 2);
    EXPECT_EQ(a->m_textures[0]->m_uvTrack.m_values[0].a, 3.0f);  // the first reader's keys stay
    manager().release(a);
    manager().release(b);
    EXPECT_EQ(manager().findByPath(hashAGName("t0.pic")), nullptr);
}

TEST_F(AGMaterials, TextureAnimationsSwitchTexturesByFrame) {
    m_files["flip.tan"] = writeTextureAnim({"t1.pic", "t2.pic"}, writeTrack({0, 15}, nameValues({"t1.pic", "t2.pic"})), 30, 1, 30);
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
    } steps[] = {{0, first}, {400, first}, {100, second}, {300, first} /* after the last key */, {200, first} /* wrapped */};
    for (const auto& s : steps) {
        material->update(s.elapsed);
        EXPECT_EQ(material->m_textures[0], s.shown) << animation.m_controller.m_currentFrame;
    }
    animation.m_fixedFrame = 20;  // after the last key: the first key's texture
    material->update(100);
    EXPECT_EQ(material->m_textures[0], first);
    animation.m_fixedFrame = 15;
    material->update(0);
    EXPECT_EQ(material->m_textures[0], second);
    // A name none of the textures has keeps the current one.
    animation.m_names.m_values[0] = "elsewhere.pic";
    animation.m_fixedFrame = 0;
    material->update(0);
    EXPECT_EQ(material->m_textures[0], second);
    manager().release(material);
    EXPECT_EQ(manager().findByPath(hashAGName("t1.pic")), nullptr);
}

}  // namespace
