/*
 * Runs the effect pool, a material and the render settings against a real device or text buffer
 * and reads the results back. A material is loaded from a generated file, then applied through a
 * pool that must already be attached to the device and have its settings assigned. Its opacity
 * comes from a track sampled at the controller's frame until a fade takes over. The settings use
 * one serialize method for both directions, chosen by the serializer's mode.
 */
#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/ValueController.h"

#include "Graphics3DTestSupport.h"
#include "Support/DeviceFixture.h"
#include "Utilities/FXmlSerializer.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <sstream>

namespace {

class EffectPoolTest : public d3d9test::DeviceTest {
protected:
    void TearDown() override {
        // The manager outlives each test, so it is emptied while the device still exists;
        // resources left in it would otherwise reach the next test.
        GraphicsResourceManager::instance().clear();
        DeviceTest::TearDown();
    }
    testsupport::TempDir m_dir;
};

TEST_F(EffectPoolTest, AttachCreatesTheEffectOnceWithEveryHandle) {
    FEffectPool3DDX9 pool;
    EXPECT_FALSE(pool.m_created);
    pool.attach(m_device);
    ASSERT_TRUE(pool.m_created);
    ID3DXEffect* effect = pool.effect();
    ASSERT_NE(effect, nullptr);
    for (std::size_t t = 0; t < EffectHandles::k_techniqueCount; ++t)
        EXPECT_NE(pool.technique(static_cast<EffectHandles::Technique>(t)), nullptr) << t;
    // A handle may be null exactly where the name table has no name, so a misspelt or removed
    // parameter fails here.
    for (std::size_t p = 0; p < EffectHandles::k_parameterCount; ++p)
        EXPECT_EQ(pool.parameter(static_cast<EffectHandles::Parameter>(p)) == nullptr,
                  EffectHandles::k_parameterNames[p] == nullptr)
            << p;
    pool.attach(m_device);
    EXPECT_EQ(pool.effect(), effect);  // created once
}

TEST_F(EffectPoolTest, MaterialApplySetsTheDeviceMaterialAndEffectParameters) {
    const std::string texture = (m_dir.path() / "t.png").string();
    std::ofstream(texture, std::ios::binary) << g3dtest::tinyPng();
    MaterialRecord m;
    m.diffuse = {1, 0, 0};
    // Opacity falls from 1 to 0 over frames 0 to 10, so frame 5 gives 0.5.
    m.opacity = writeTrack({0, 10}, floatValues({1, 0}));
    m.mixed = true;
    m.mixColour1 = {0, 1, 0};
    m.textures = {{1, texture, {}}};
    const std::string path = (m_dir.path() / "m.mat").string();
    std::ofstream(path, std::ios::binary) << writeMaterialRecord(m);

    FEffectPool3DDX9 pool;
    pool.attach(m_device);
    RenderSettings settings;
    pool.m_renderSettings = &settings;
    EffectMaterial material;
    material.loadFromFile(path, false);
    ValueController controller;
    controller.setFrameCount(20);
    controller.m_frame = 5;
    material.m_controller = &controller;
    material.applyTextures(pool);

    D3DMATERIAL9 set{};
    m_device->GetMaterial(&set);
    EXPECT_EQ(set.Diffuse.r, 1.0f);
    FLOAT opacity = 0;
    pool.effect()->GetFloat(pool.parameter(EffectHandles::k_fOpacity), &opacity);
    EXPECT_FLOAT_EQ(opacity, 0.5f);  // the opacity track at the controller's frame
    BOOL flag = FALSE;
    pool.effect()->GetBool(pool.parameter(EffectHandles::k_isMixed), &flag);
    EXPECT_TRUE(flag);
    D3DXVECTOR4 mix{};
    pool.effect()->GetVector(pool.parameter(EffectHandles::k_mixColor1), &mix);
    EXPECT_EQ(mix.y, 1.0f);
    pool.effect()->GetBool(pool.parameter(EffectHandles::k_bBaseTex), &flag);
    EXPECT_TRUE(flag);  // role 1 with the settings' first flag set
    pool.effect()->GetBool(pool.parameter(EffectHandles::k_bUvAnim), &flag);
    EXPECT_FALSE(flag);

    // A running fade takes over the opacity and ends with fadeDone.
    material.m_fading = true;
    // The controller stays at frame 5, so it is the calls themselves that advance the fade. Three
    // calls are enough to finish a length of 2, and the opacity ends at 0 instead of the track's
    // 0.5.
    material.m_fadeLength = 2;
    for (int i = 0; i < 3; ++i) material.applyTextures(pool);
    EXPECT_TRUE(material.m_fadeDone);
    EXPECT_FALSE(material.m_fading);
    EXPECT_FLOAT_EQ(material.m_opacity, 0.0f);
    // Released by hand while the controller and pool it was used with are still alive; the
    // controller, declared later, would be destroyed before the material.
    material.release();
}

TEST(RenderSettings, RoundTripsThroughTheSerializerAndRefusesZeroes) {
    RenderSettings settings;
    settings.m_diffuseColor = {0.2f, 0.4f, 1.0f};
    settings.m_specPower = 33.5f;
    settings.m_name = u"studio";
    std::stringbuf text;
    {
        FXmlSerializer writer(&text);
        // Zero switches the serializer to writing, so the same serialize call emits the fields
        // instead of filling them.
        writer.m_reading = 0;
        settings.serialize(writer);
    }
    const std::string xml = text.str();
    EXPECT_NE(xml.find("<specPower>33.5"), std::string::npos) << xml;
    // Colour channels are stored as bytes: 0.2 * 255 = 51. Likewise 0.4 becomes 102 and reads back
    // as 102 / 255 = 0.4, while a value between two byte steps would come back rounded.
    EXPECT_NE(xml.find("<diffuseColor count=\"3\"><_0>51</_0>"), std::string::npos) << xml;

    // The reader works from this buffer, so the buffer is declared first and outlives it.
    std::stringbuf in(xml);
    auto reader = FXmlSerializer::createReader(&in);
    ASSERT_NE(reader, nullptr);
    RenderSettings back;
    back.serialize(*reader);
    EXPECT_TRUE(reader->m_ok);
    EXPECT_NEAR(back.m_diffuseColor[1], 0.4f, 1e-6f);
    EXPECT_EQ(back.m_specPower, 33.5f);
    EXPECT_EQ(back.m_name, FString(u"studio"));

    // "specPower" 0 is refused: the read fails and the default stays.
    std::string zero = xml;
    // Changes the first 33.5 in the text, which has to be the specPower value; the other fields
    // must not contain those digits earlier.
    zero.replace(zero.find("33.5"), 4, "0");
    std::stringbuf zeroIn(zero);
    auto zeroReader = FXmlSerializer::createReader(&zeroIn);
    RenderSettings kept;
    kept.serialize(*zeroReader);
    EXPECT_FALSE(zeroReader->m_ok);
    EXPECT_FLOAT_EQ(kept.m_specPower, 80.21f);
}

}  // namespace
