// FEffectPool3DDX9: the effect pool of one 3D view, the effect it draws every node with and the
// handles of its techniques and parameters; at the same time the frame state through which the
// render list, nodes, emitters and materials reach the device while the view is drawn.
// EffectHandles: the effect objects and handles. Main (drawing) thread.
#pragma once

#include "Direct3D9/D3DX9.h"

#include "Stage/AGMatrix.h"

#include <array>
#include <cstdint>

class RenderSettings;
class SceneCamera;
class ParticleRegistry;
class MaterialBase;
class TextureAnimation;

class EffectHandles {
public:
    enum Technique : std::size_t {
        k_renderScene,
        k_renderStageUnTextured,
        k_renderStageDiffTexture,
        k_renderStageOpacTexture,
        k_renderStageTwoTexture,
        k_renderStageMixTextures,
        k_renderParticlesUnTextured,
        k_renderParticlesDiffTex,
        k_renderParticlesOpacTex,
        k_renderParticlesDiffOpacTex,
        k_renderAvatarTextured,
        k_renderAvatarTexturedRWS,
        k_renderAvatarTexturedOpacRWS,
        k_renderAvatarTexturedRWSMix,
        k_techniqueCount
    };
    // In field order; two handles are never looked up.
    enum Parameter : std::size_t {
        k_mWorld,
        k_materialDiffuseColor,
        k_materialAmbientColor,
        k_materialSpecularColor,
        k_mView,
        k_mProj,
        k_mViewProj,
        k_mUvMatD1,
        k_mUvMatD2,
        k_mUvMatOp,
        k_lightNum,
        k_lightPos,
        k_lightDir,
        k_lightDiffuse,
        k_lightAmbient,
        k_lightSpecular,
        k_mutiplierSpecPower,
        k_strenghtTopBottomDrop,
        k_cameraPosition,
        k_fRangePhiTheta,
        k_fAttenFalloff,
        k_texMove,
        k_textured,
        k_specular,
        k_difBlack,
        k_rim,
        k_bUvAnim,
        k_fOpacity,
        k_unused1,
        k_bBaseTex,
        k_bBaseTex2,
        k_bOpacTex,
        k_bMaskTex,
        k_bWarpTex,
        k_texBase,
        k_texBase2,
        k_texMask,
        k_texWarp,
        k_texOpac,
        k_isMixed,
        k_mixColor1,
        k_mixColor2,
        k_rimColor,
        k_rimPowerGlossMaMPower,
        k_unused2,
        k_alphaBetaSigma,
        k_parameterCount
    };
    static const char* const k_techniqueNames[k_techniqueCount];
    static const char* const k_parameterNames[k_parameterCount];  // null for the two unused

    EffectHandles() = default;
    ~EffectHandles();
    EffectHandles(const EffectHandles&) = delete;
    EffectHandles& operator=(const EffectHandles&) = delete;

    ID3DXEffect* m_effect = nullptr;
    ID3DXEffectPool* m_pool = nullptr;
    // The "RenderScene" handle doubles as the current technique (the mesh draw overwrites it).
    std::array<D3DXHANDLE, k_techniqueCount> m_techniques{};
    std::array<D3DXHANDLE, k_parameterCount> m_parameters{};
};

class FEffectPool3DDX9 {
public:
    // The effect file, after the resource manager's base path.
    static constexpr const char* k_effectFile = "Commun\\Shaders\\Effect_1.fxo";

    FEffectPool3DDX9();
    virtual ~FEffectPool3DDX9();
    FEffectPool3DDX9(const FEffectPool3DDX9&) = delete;
    FEffectPool3DDX9& operator=(const FEffectPool3DDX9&) = delete;

    // Stores the device and creates the effect the first time; a failure raises "Couldn't create
    // effect. 0 Error: <the effect's error text>".
    virtual void attach(IDirect3DDevice9* device);
    virtual void setViewValue(void* value) { m_viewValue = value; }

    ID3DXEffect* effect() const { return m_handles->m_effect; }
    D3DXHANDLE parameter(EffectHandles::Parameter p) const { return m_handles->m_parameters[p]; }
    D3DXHANDLE technique(EffectHandles::Technique t) const { return m_handles->m_techniques[t]; }

    ParticleRegistry* m_particleRegistry = nullptr;
    void* m_vertexStore = nullptr;
    const AGMatrix* m_worldMatrix = nullptr;
    std::uint32_t m_elapsed = 0;
    RenderSettings* m_renderSettings = nullptr;
    SceneCamera* m_currentCamera = nullptr;
    MaterialBase* m_overrideMaterial = nullptr;
    const void* m_textureSlot = nullptr;
    TextureAnimation* m_textureAnimation = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    void* m_viewValue = nullptr;
    EffectHandles* m_handles;
    D3DVIEWPORT9 m_viewport{0, 0, 0, 0, 0.0f, 1.0f};
    bool m_created = false;

private:
    void createEffect();
};
