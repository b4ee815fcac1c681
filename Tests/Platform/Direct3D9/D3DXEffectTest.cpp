/*
 * Checks that values set on a D3DX effect arrive as fixed-function states of the Direct3D 9
 * device. The fixture loads one effect into a pool; the tests set parameters by handle or name,
 * choose a technique, open a pass and read the result back from the device. The order matters:
 * Begin comes before BeginPass, and changes made within an open pass need CommitChanges.
 */
#include "Direct3D9/D3DX9.h"
#include "Support/DeviceFixture.h"

#include <cstring>
#include <string>

namespace d3d9test {
namespace {

class D3DXEffect : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_EQ(D3DXCreateEffectPool(&m_pool), D3D_OK);
        ASSERT_EQ(D3DXCreateEffectFromFileA(m_device, "Data\\COMMUN\\Shaders\\effect_1.FXO", nullptr, nullptr, 0x20000,
                                            m_pool, &m_effect, nullptr),
                  D3D_OK);
    }
    // Releases in the reverse order of creation, with the device last. The null checks matter
    // because TearDown also runs when an assertion in SetUp has stopped it halfway.
    void TearDown() override {
        if (m_effect) m_effect->Release();
        if (m_pool) m_pool->Release();
        DeviceTest::TearDown();
    }
    // Gives null for an unknown name. Usable only once SetUp has created the effect.
    D3DXHANDLE p(const char* name) { return m_effect->GetParameterByName(nullptr, name); }

    ID3DXEffectPool* m_pool = nullptr;
    ID3DXEffect* m_effect = nullptr;
};

TEST_F(D3DXEffect, KnowsItsTechniquesAndParametersByNameOnly) {
    EXPECT_NE(m_effect->GetTechniqueByName("RenderAvatarTexturedRWSMix"), nullptr);
    EXPECT_EQ(m_effect->GetTechniqueByName("RenderNothing"), nullptr);
    EXPECT_NE(p("g_alphaBetaSigma"), nullptr);
    EXPECT_EQ(p("g_unknown"), nullptr);
    EXPECT_EQ(m_effect->GetParameterByName(p("g_mWorld"), "g_mWorld"), nullptr);  // no parents
    EXPECT_EQ(m_effect->SetFloat("g_unknown", 0.5f), D3DERR_INVALIDCALL);
    // A parameter's handle is refused where a technique's is expected.
    EXPECT_EQ(m_effect->SetTechnique(p("g_mWorld")), D3DERR_INVALIDCALL);
    // A name serves as its own handle.
    ASSERT_EQ(m_effect->SetFloat(std::string("g_fOpacity").c_str(), 0.5f), D3D_OK);
    // Reads through the looked-up handle what was set by name, so both must lead to the same
    // parameter. The name above came from a temporary string, so it had to be matched by its text
    // and not by its address.
    FLOAT opacity = 0;
    m_effect->GetFloat(p("g_fOpacity"), &opacity);
    EXPECT_EQ(opacity, 0.5f);

    ID3DXEffect* other = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(m_device, "Shaders\\Other.fxo", nullptr, nullptr, 0, m_pool, &other, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(other, nullptr);
    // A failed load leaves the effect pointer null but still hands out a message buffer, which the
    // caller has to release.
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("Other.fxo"), std::string::npos);
    errors->Release();
}

TEST_F(D3DXEffect, PassesSetTheNearestFixedFunctionStates) {
    D3DXMATRIX world{};
    // A diagonal of 2 can't be mistaken for the identity matrix that a device starts with.
    for (int i = 0; i < 4; ++i) world.m[i][i] = 2;
    m_effect->SetMatrix(p("g_mWorld"), &world);
    const D3DXVECTOR4 red{1, 0, 0, 1}, light{0.5f, 0.5f, 0.5f, 1}, down{0, -1, 0, 0};
    m_effect->SetVector(p("g_MaterialDiffuseColor"), &red);
    m_effect->SetVector(p("g_LightDiffuse"), &light);
    m_effect->SetVector(p("g_LightDir"), &down);
    m_effect->SetFloat(p("g_fOpacity"), 0.25f);
    ASSERT_EQ(m_effect->SetTechnique(m_effect->GetTechniqueByName("RenderStageUnTextured")), D3D_OK);
    UINT passes = 0;
    EXPECT_EQ(m_effect->BeginPass(0), D3DERR_INVALIDCALL);  // not begun
    ASSERT_EQ(m_effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(m_effect->BeginPass(0), D3D_OK);

    D3DMATRIX got{};
    m_device->GetTransform(D3DTS_WORLD, &got);
    EXPECT_EQ(got.m[1][1], 2.0f);
    // The red set above has an alpha of 1, so the 0.25 read here shows that g_fOpacity took part.
    D3DMATERIAL9 material{};
    m_device->GetMaterial(&material);
    EXPECT_EQ(material.Diffuse.r, 1.0f);
    EXPECT_EQ(material.Diffuse.a, 0.25f);  // the opacity as alpha
    DWORD state = 0;
    m_device->GetRenderState(D3DRS_LIGHTING, &state);
    EXPECT_EQ(state, TRUE);
    m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &state);
    EXPECT_EQ(state, TRUE);
    D3DLIGHT9 l{};
    m_device->GetLight(0, &l);
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(l.Direction.y, -1.0f);
    // Starts as a dummy address that must never be used, so that null afterwards proves GetTexture
    // wrote its answer.
    IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    m_device->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);

    // Particles: unlit and blended whatever the opacity.
    m_effect->SetFloat(p("g_fOpacity"), 1.0f);
    m_effect->SetTechnique(m_effect->GetTechniqueByName("RenderParticlesUnTextured"));
    // The technique was changed inside the open pass; this call carries the change to the device
    // without a new BeginPass. With the opacity now at 1, blending can't be owed to transparency.
    ASSERT_EQ(m_effect->CommitChanges(), D3D_OK);
    m_device->GetRenderState(D3DRS_LIGHTING, &state);
    EXPECT_EQ(state, FALSE);
    m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &state);
    EXPECT_EQ(state, TRUE);
    m_effect->EndPass();
    m_effect->End();
    // Once End has been called there is no open pass to commit to.
    EXPECT_EQ(m_effect->CommitChanges(), D3DERR_INVALIDCALL);
}

TEST_F(D3DXEffect, TexturedTechniquesBindTheirTexturesToStages) {
    IDirect3DTexture9* base = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_device, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &base), D3D_OK);
    m_effect->SetTexture(p("g_texBase"), base);
    m_effect->SetBool(p("g_bUvAnim"), TRUE);
    D3DXMATRIX uv{};
    uv.m[0][0] = uv.m[1][1] = uv.m[2][2] = uv.m[3][3] = 1;
    // For two-component coordinates the third row is the offset: u = 0.25 becomes 0.25 + 0.5 =
    // 0.75, and v stays as it is.
    uv.m[2][0] = 0.5f;
    m_effect->SetMatrix(p("g_mUvMatD1"), &uv);
    m_effect->SetTechnique(m_effect->GetTechniqueByName("RenderStageDiffTexture"));
    UINT passes = 0;
    m_effect->Begin(&passes, 0);
    m_effect->BeginPass(0);
    IDirect3DBaseTexture9* bound = nullptr;
    m_device->GetTexture(0, &bound);
    EXPECT_EQ(bound, base);
    // GetTexture added a reference, which has to be given back.
    if (bound) bound->Release();
    DWORD flags = 0;
    m_device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    // COUNT2 switches the stage's transform on for two coordinates; without it the matrix checked
    // next would have no effect.
    EXPECT_EQ(flags, static_cast<DWORD>(D3DTTFF_COUNT2));
    D3DMATRIX got{};
    m_device->GetTransform(D3DTS_TEXTURE0, &got);
    EXPECT_EQ(got.m[2][0], 0.5f);
    m_effect->EndPass();
    m_effect->End();
    // Unbinds the texture from the effect and the stage first, so that neither still refers to it
    // when the test gives up its own reference.
    m_effect->SetTexture(p("g_texBase"), nullptr);
    m_device->SetTexture(0, nullptr);
    base->Release();
}

}  // namespace
}  // namespace d3d9test
