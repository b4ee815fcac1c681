// Materials (".mat", kind 3, never cached) and texture animations (kind 10): lighting colours,
// an opacity track, and either textures bound to stages 0, 1, ... or texture animations that
// switch a stage's texture by name as their own controller plays.
//
// ".mat" (little-endian): colour one, two, three (3 f32 each), 28 bytes not used, f32 power,
// 4 not used, u32 kept, 4 not used, u32 flag (non-zero: two more colour triplets follow), the
// opacity track, u32 texture count T and T entries {u32, texture name, its UV track}, u32
// animation count N and N entries {u32, animation name, the UV track of each of its textures}.
// Texture animation file: u32 kept, u32 texture count k, k texture names, the name track, u32
// frame count, f32 speed, f32 frames per second.
#pragma once

#include "Direct3D9/D3D9.h"
#include "Stage/AGController.h"
#include "Stage/AGResource.h"
#include "Stage/AGTrackCrc.h"
#include "Stage/AGTrackFloat.h"

#include <atomic>
#include <cstdint>
#include <vector>

class AGTexture;

class AGTextureAnim : public AGResource {
public:
    static constexpr std::uint32_t k_noFixedFrame = 1000;

    ~AGTextureAnim() override;
    void Load(AGMemBuffer& buffer) override;
    // Advances the controller and makes current the texture the name track names at its frame
    // (or at the fixed frame); a name none of its textures has keeps the current one.
    void update(std::uint32_t elapsed);

    AGTrackCrc m_names;
    std::vector<AGTexture*> m_textures;
    AGTexture* m_current = nullptr;
    AGController m_controller;
    std::uint32_t m_value = 0;
    std::uint32_t m_fixedFrame = k_noFixedFrame;
};

class AGMaterial : public AGResource {
public:
    ~AGMaterial() override;
    // Reads the file; diffuse and ambient are always grey (0.5); builds the device material.
    void Load(AGMemBuffer& buffer) override;
    // Finishes the palette uploads of its textures when one is pending, updates the texture
    // animations and takes their current textures. Drawing thread.
    void update(std::uint32_t elapsed);
    // Right before its mesh is drawn (every model's materials are updated before any is drawn):
    // sets the device material (its opacity and power), clears stage 0 when there are no textures
    // and binds the textures. Drawing thread.
    void apply();
    // Binds stage j to animation j's current texture, or stage i to texture i.
    void bindTextures();

    std::vector<AGTexture*> m_textures;
    std::vector<AGTextureAnim*> m_animations;
    AGTrackFloat m_opacity;
    float m_colourOne[3] = {};
    float m_colourTwo[3] = {};
    float m_colourThree[3] = {};
    float m_power = 0;
    float m_extraColours[6] = {};
    std::uint32_t m_value = 0;
    D3DMATERIAL9 m_deviceMaterial{};
    // Set (any thread) after a texture of this material was opened with a palette; the next
    // update finishes the uploads.
    std::atomic<bool> m_pendingUpload{false};

private:
    void buildDeviceMaterial();
};
