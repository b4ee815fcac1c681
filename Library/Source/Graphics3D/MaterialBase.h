// MaterialBase: what a material record says (colours, specular power, an opacity track, texture
// slots with their UV tracks, texture flip-books, two mix colours) and the management of its
// texture slots. EffectMaterial (kind 8) loads it and applies it to the effect.
//
// Record (little-endian): diffuse, ambient, specular and an ignored colour (3 f32 each); f32
// (ignored), f32 specular power, f32 (ignored); 4 bytes (ignored); i32 frame offset; i32 mixed,
// when non-zero followed by two mix colours (3 f32 each); FloatTrack opacity; u32 textures, each
// {i32 role, zero-terminated name, UvTransformTrack}; u32 animations, each {i32 role,
// zero-terminated name, one UvTransformTrack per texture of the animation}.
#pragma once

#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/ResourceCursor.h"
#include "Graphics3D/Tracks.h"

#include <array>
#include <cstdint>
#include <vector>

class FEffectPool3DDX9;
class FTextureDX9;
class TextureAnimation;
class ValueController;

class MaterialBase : public GraphicsResource {
public:
    using Rgb = std::array<float, 3>;
    // A texture frame that follows the texture animation; any other value pins that frame.
    static constexpr std::int32_t k_followAnimation = 5000;

    // Lets go of every texture and texture animation.
    void release() override;

    // Each present texture applies itself with its slot index and that slot's UV track.
    virtual void applyTextures(FEffectPool3DDX9& frame);
    // Each present texture creates its device texture unless it has one.
    virtual void createTextures(FEffectPool3DDX9& frame);
    // Puts the texture `name` in `slot` (shared or a private instance). False when the slot holds
    // that texture already.
    virtual bool setTexture(std::uint32_t slot, const std::string& name, bool shared);
    virtual bool texturesReady();

    // The record from a file (texture animations loaded by name as private instances) or a
    // package block (texture animations found by name key in the same package).
    void readRecord(ResourceCursor& cursor);
    void readRecord(ResourceCursor& cursor, ResourcePackage& package);
    // Every texture that replaced another takes over its role and commits.
    void takeOverReplacedTextures();

    std::vector<FTextureDX9*> m_textures;
    std::vector<TextureAnimation*> m_textureAnimations;
    FloatTrack m_opacityTrack;
    std::vector<UvTransformTrack> m_uvTracks;
    ValueController* m_controller = nullptr;  // drives the opacity track
    std::vector<std::uint32_t> m_textureParameters;
    Rgb m_ambient{}, m_diffuse{}, m_specular{};
    float m_specularPower = 0.0f;
    std::int32_t m_frameOffset = 0;
    std::int32_t m_textureFrame = k_followAnimation;
    bool m_mixed = false;
    Rgb m_mixColour1{}, m_mixColour2{};
    float m_fadeLength = 0.0f;
    std::uint32_t m_fadeCounter = 0;
    float m_opacity = 1.0f;
    bool m_fading = false;
    bool m_fadeDone = false;
    bool m_texturesReplaced = false;

private:
    void readRecord(ResourceCursor& cursor, ResourcePackage* package);
};
