#include "Graphics3D/FTextureDX9.h"

#include "Graphics3D/Animations.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/StreamManager.h"

#include "Direct3D9/D3DX9.h"

#include <cmath>

FTextureDX9::~FTextureDX9() {
    if (m_texture) m_texture->Release();
}

void FTextureDX9::loadFromFile(const std::string& name, bool) {
    m_loadState = k_loading;
    const StreamHolder stream = readWholeFile(name);
    if (!stream) {
        m_loadState = k_failed;
        return;
    }
    ResourceCursor& data = stream->values();
    m_data.assign(data.begin(), data.begin() + data.size());
    m_loadState = k_ready;
}

void FTextureDX9::loadFromPackageByName(const std::string& name, ResourcePackage& package) {
    m_loadState = k_loading;
    auto block = package.findBlock(HashResourceName(name));
    if (!block) {
        m_loadState = k_failed;
        return;
    }
    m_data.assign(block->begin(), block->begin() + block->size());
    m_loadState = k_ready;
}

bool FTextureDX9::create(FEffectPool3DDX9& frame) {
    if (m_created) return true;
    if (m_loadState != k_ready || !frame.m_device) return false;
    if (FAILED(D3DXCreateTextureFromFileInMemory(frame.m_device, m_data.data(), static_cast<UINT>(m_data.size()),
                                                 &m_texture)))
        return false;
    D3DSURFACE_DESC desc{};
    m_texture->GetLevelDesc(0, &desc);
    m_width = static_cast<std::int32_t>(desc.Width);
    m_height = static_cast<std::int32_t>(desc.Height);
    m_data.clear();
    m_data.shrink_to_fit();
    m_created = true;
    return true;
}

namespace {

// The texture matrix of a UV block for two-component coordinates (u, v, 1): about the pivot,
// scaled, rotated, then moved by the offset.
D3DXMATRIX uvMatrix(const UvParameters& p) {
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    D3DXMATRIX m{};
    m.m[0][0] = p.a * c;
    m.m[0][1] = p.a * s;
    m.m[1][0] = -p.b * s;
    m.m[1][1] = p.b * c;
    const float px = p.centreX, py = p.centreY;
    m.m[2][0] = px - (px * m.m[0][0] + py * m.m[1][0]) + p.c;
    m.m[2][1] = py - (px * m.m[0][1] + py * m.m[1][1]) + p.d;
    m.m[2][2] = 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

void FTextureDX9::apply(FEffectPool3DDX9& frame, std::uint32_t stage, UvTransformTrack* uvTrack) {
    if (frame.m_device) frame.m_device->SetTexture(stage, m_texture);
    ID3DXEffect* effect = frame.effect();
    if (!effect) return;
    using H = EffectHandles;
    switch (m_role) {
        case k_base:
            effect->SetTexture(frame.parameter(H::k_texBase), m_texture);
            effect->SetBool(frame.parameter(H::k_bBaseTex), TRUE);
            break;
        case k_mask:
            effect->SetTexture(frame.parameter(H::k_texMask), m_texture);
            effect->SetBool(frame.parameter(H::k_bMaskTex), TRUE);
            break;
        case k_opacity:
            effect->SetTexture(frame.parameter(H::k_texOpac), m_texture);
            effect->SetBool(frame.parameter(H::k_bOpacTex), TRUE);
            break;
        case k_warp:
            effect->SetTexture(frame.parameter(H::k_texWarp), m_texture);
            effect->SetBool(frame.parameter(H::k_bWarpTex), TRUE);
            break;
        case k_secondBase:
            effect->SetTexture(frame.parameter(H::k_texBase2), m_texture);
            effect->SetBool(frame.parameter(H::k_bBaseTex2), TRUE);
            break;
        default:
            break;
    }
    if (!frame.m_renderSettings || !frame.m_renderSettings->m_flags[0]) {
        effect->SetBool(frame.parameter(H::k_bBaseTex), FALSE);
        effect->SetBool(frame.parameter(H::k_bBaseTex2), FALSE);
        effect->SetBool(frame.parameter(H::k_bOpacTex), FALSE);
    }
    if (frame.m_textureAnimation && uvTrack && uvTrack->keyCount() >= 2) {
        UvParameters p = defaultUvParameters();
        uvTrack->evaluate(frame.m_textureAnimation->m_controller.currentFrame(), p);
        const D3DXMATRIX m = uvMatrix(p);
        if (m_role == k_base) effect->SetMatrix(frame.parameter(H::k_mUvMatD1), &m);
        if (m_role == k_opacity) effect->SetMatrix(frame.parameter(H::k_mUvMatOp), &m);
        if (m_role == k_secondBase) effect->SetMatrix(frame.parameter(H::k_mUvMatD2), &m);
        effect->SetBool(frame.parameter(H::k_bUvAnim), TRUE);
    } else {
        effect->SetBool(frame.parameter(H::k_bUvAnim), FALSE);
    }
}
