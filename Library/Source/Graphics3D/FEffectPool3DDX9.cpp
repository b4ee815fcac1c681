/*
 * Creates the Direct3D effect that 3D drawing uses and resolves its techniques and parameters to
 * handles once, so that drawing code can address them by index instead of by name. The two name
 * tables fix what each index means. attach must come first with a usable device, because the
 * effect is built from it and no handle is looked up before then.
 */
#include "Graphics3D/FEffectPool3DDX9.h"

#include "Graphics3D/GraphicsResourceManager.h"

#include "Utilities/FDebug.h"

// Position is meaning: name i fills m_techniques[i], so inserting or reordering names shifts every
// index after that point.
const char* const EffectHandles::k_techniqueNames[k_techniqueCount] = {
    "RenderScene",
    "RenderStageUnTextured",
    "RenderStageDiffTexture",
    "RenderStageOpacTexture",
    "RenderStageTwoTexture",
    "RenderStageMixTextures",
    "RenderParticlesUnTextured",
    "RenderParticlesDiffTex",
    "RenderParticlesOpacTex",
    "RenderParticlesDiffOpacTex",
    "RenderAvatarTextured",
    "RenderAvatarTexturedRWS",
    "RenderAvatarTexturedOpacRWS",
    "RenderAvatarTexturedRWSMix",
};

// Names must match the effect file letter for letter, odd spellings such as g_mutiplierSpecPower
// included, since they are looked up as text. The null entries, at indices 28 and 44, hold a place
// so that the names after them keep their index.
const char* const EffectHandles::k_parameterNames[k_parameterCount] = {
    "g_mWorld",
    "g_MaterialDiffuseColor",
    "g_MaterialAmbientColor",
    "g_MaterialSpecularColor",
    "g_mView",
    "g_mProj",
    "g_mViewProj",
    "g_mUvMatD1",
    "g_mUvMatD2",
    "g_mUvMatOp",
    "g_LightNum",
    "g_LightPos",
    "g_LightDir",
    "g_LightDiffuse",
    "g_LightAmbient",
    "g_LightSpecular",
    "g_mutiplierSpecPower",
    "g_strenghtTopBottomDrop",
    "g_CameraPosition",
    "g_fRangePhiTheta",
    "g_fAttenFalloff",
    "g_texMove",
    "g_textured",
    "g_specular",
    "g_difBlack",
    "g_rim",
    "g_bUvAnim",
    "g_fOpacity",
    nullptr,
    "g_bBaseTex",
    "g_bBaseTex2",
    "g_bOpacTex",
    "g_bMaskTex",
    "g_bWarpTex",
    "g_texBase",
    "g_texBase2",
    "g_texMask",
    "g_texWarp",
    "g_texOpac",
    "g_isMixed",
    "g_mixColor1",
    "g_mixColor2",
    "g_rimColor",
    "g_rimPowerGlossMaMPower",
    nullptr,
    "g_alphaBetaSigma",
};

// Only the pool and the effect are reference counted. Technique and parameter handles belong to
// the effect, so they are merely cleared.
EffectHandles::~EffectHandles() {
    if (m_pool) m_pool->Release();
    if (m_effect) m_effect->Release();
    m_pool = nullptr;
    m_effect = nullptr;
    m_techniques.fill(nullptr);
    m_parameters.fill(nullptr);
}

FEffectPool3DDX9::FEffectPool3DDX9() : m_handles(new EffectHandles) {}

FEffectPool3DDX9::~FEffectPool3DDX9() { delete m_handles; }

// The device pointer is stored on each call, but the effect is created only while m_created is
// false.
void FEffectPool3DDX9::attach(IDirect3DDevice9* device) {
    m_device = device;
    if (!m_created) createEffect();
}

void FEffectPool3DDX9::createEffect() {
    D3DXCreateEffectPool(&m_handles->m_pool);
    const std::string path = GraphicsResourceManager::instance().m_basePath + k_effectFile;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffectFromFileA(m_device, path.c_str(), nullptr, nullptr, 0x20000, m_handles->m_pool,
                                                 &m_handles->m_effect, &errors);
    if (FAILED(hr)) {
        // The text is copied before the buffer that holds it is released; D3DX may also fail
        // without supplying a buffer.
        const std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        raiseError(beginError(F_SOURCE_TAG) << "Couldn't create effect. " << 0 << " Error: " << text.c_str());
    }
    // Compilation can succeed and still return messages, so the buffer is released on this path
    // too.
    if (errors) errors->Release();
    for (std::size_t i = 0; i < EffectHandles::k_techniqueCount; ++i)
        m_handles->m_techniques[i] = m_handles->m_effect->GetTechniqueByName(EffectHandles::k_techniqueNames[i]);
    // Null names are skipped and leave their handle untouched. A name the effect lacks yields a
    // null handle, not an error.
    for (std::size_t i = 0; i < EffectHandles::k_parameterCount; ++i)
        if (EffectHandles::k_parameterNames[i])
            m_handles->m_parameters[i] =
                m_handles->m_effect->GetParameterByName(nullptr, EffectHandles::k_parameterNames[i]);
    m_created = true;
}
