/*
 * Turns a material record into a Direct3D material and, on each draw, into effect parameters and
 * bound textures. parseRecord and loadFromPackage both read the record first and then call
 * setMaterialColours, which works from the members just filled. m_loadState carries the progress
 * of a load; for a file load, isReady completes it when polled.
 */
#include "Graphics3D/EffectMaterial.h"

#include "Graphics3D/Animations.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/StreamManager.h"
#include "Graphics3D/ValueController.h"

// The opacity track's value at frame 0 becomes the alpha of diffuse, ambient and specular alike.
// Later opacity changes reach the effect through applyTextures and leave this alpha as it is.
void EffectMaterial::setMaterialColours() {
    const float a = m_opacityTrack.evaluate(0.0f);
    m_material.Diffuse = {m_diffuse[0], m_diffuse[1], m_diffuse[2], a};
    m_material.Ambient = {m_ambient[0], m_ambient[1], m_ambient[2], a};
    m_material.Specular = {m_specular[0], m_specular[1], m_specular[2], a};
    m_material.Emissive = {0, 0, 0, 0};
    m_material.Power = m_specularPower;
}

void EffectMaterial::parseRecord(ResourceCursor& values) {
    readRecord(values);
    setMaterialColours();
}

void EffectMaterial::loadFromFile(const std::string& name, bool asynchronous) {
    loadWhole(name, asynchronous ? this : nullptr);
}

void EffectMaterial::onReadDone(std::uint32_t error, std::uint32_t) { readDone(error); }

// Polling has a side effect: the call that finds the record read and the textures ready runs
// finishLoad.
bool EffectMaterial::isReady() {
    if (m_loadState == k_loadRead && texturesReady()) {
        finishLoad();
        return true;
    }
    return m_loadState == k_loadReady;
}

void EffectMaterial::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    m_loadState = k_loadLoading;
    auto block = package.findBlock(id);
    if (!block) {
        m_loadState = k_loadFailed;
        return;
    }
    // Eight bytes and a string precede the record here; unless both are consumed, readRecord
    // starts at the wrong place.
    block->skip(8);
    block->readString();
    readRecord(*block, package);
    setMaterialColours();
    m_loadState = k_loadReady;
}

void EffectMaterial::applyTextures(FEffectPool3DDX9& frame) {
    if (frame.m_device) frame.m_device->SetMaterial(&m_material);
    if (m_controller) {
        // The fade counts calls, not time. With m_fadeLength 4, successive calls give 1, 0.75,
        // 0.5, 0.25 and 0; the fifth raises the counter to 5 and ends the fade. Without a
        // controller neither fade nor track runs and m_opacity keeps its value.
        if (m_fading) {
            m_opacity = 1.0f - static_cast<float>(m_fadeCounter) / m_fadeLength;
            ++m_fadeCounter;
            if (static_cast<float>(m_fadeCounter) > m_fadeLength) {
                m_fading = false;
                m_fadeDone = true;
                m_fadeCounter = 0;
            }
        } else {
            m_opacity = m_opacityTrack.evaluate(m_controller->currentFrame());
        }
    }
    if (ID3DXEffect* effect = frame.effect()) {
        using H = EffectHandles;
        effect->SetFloat(frame.parameter(H::k_fOpacity), m_opacity);
        effect->SetBool(frame.parameter(H::k_isMixed), m_mixed ? TRUE : FALSE);
        const D3DXVECTOR4 mix1{m_mixColour1[0], m_mixColour1[1], m_mixColour1[2], 1.0f};
        const D3DXVECTOR4 mix2{m_mixColour2[0], m_mixColour2[1], m_mixColour2[2], 1.0f};
        effect->SetVector(frame.parameter(H::k_mixColor1), &mix1);
        effect->SetVector(frame.parameter(H::k_mixColor2), &mix2);
    }
    // Clears stage 0 so that a texture left by an earlier draw does not stay bound.
    if (m_textures.empty() && frame.m_device) frame.m_device->SetTexture(0, nullptr);
    for (std::size_t i = 0; i < m_textures.size(); ++i) {
        // A null slot is skipped but keeps its index, so later textures still match their
        // animation and UV track; either of those lists may be shorter, which gives null.
        if (!m_textures[i]) continue;
        frame.m_textureSlot = &m_textures[i];
        frame.m_textureAnimation = i < m_textureAnimations.size() ? m_textureAnimations[i] : nullptr;
        m_textures[i]->apply(frame, static_cast<std::uint32_t>(i), i < m_uvTracks.size() ? &m_uvTracks[i] : nullptr);
    }
}
