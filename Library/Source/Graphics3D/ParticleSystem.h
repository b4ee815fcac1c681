// ParticleSystem (resource kind 12): what an emitter needs to spawn and age particles: spawn
// window and amount, lifetime, spray angles, wind and friction, and three curves over a
// particle's normalised age (colour, size, speed) of four control points joined by straight
// segments. ParticleDescriptor is the editable form, kept as the serializer array
// "partDescriptors" by ParticleDescriptorSet, which turns each into a particle system.
// Loaded by the thread that loads the resources, used by the thread that draws 3D content.
//
// Core record (78 bytes, little-endian, packed): f32 x2 (ignored), f32 off-axis, off-axis spread,
// off-plane, off-plane spread (radians), f32 speed, f32 (ignored), i16 (ignored), i16 spawn
// amount, i16 (ignored), u32 spawn start, u32 spawn end (frames), u32 (ignored), u32 life base,
// u32 life spread, f32 size, f32 (ignored), u32 fade-in frames, u32 fade-out frames, i32
// orientation (2: flat, size x 45).
// File: a 100-byte header (ignored), the core record, u32 materials, each {i32 (ignored),
// zero-terminated name}. Package block: the header, then the core record.
#pragma once

#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/ResourceCursor.h"

#include "Stage/AGVector.h"
#include "Utilities/FSerializer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class MaterialBase;

class ParticleSystem : public GraphicsResource {
public:
    using Rgba = std::array<float, 4>;
    struct ColourPoint {
        Rgba value{1, 1, 1, 1};
        float time = 0.0f;
        Rgba slope{}, intercept{};
    };
    struct ScalarPoint {
        float value = 0.0f, time = 0.0f, slope = 0.0f, intercept = 0.0f;
    };
    static constexpr std::uint32_t k_coreSize = 78;
    static constexpr std::uint32_t k_headerSize = 100;
    static constexpr std::int32_t k_orientationFlat = 2;

    // Seeds the standard generator with 54321 (the lifetimes and the emitters' directions).
    ParticleSystem();

    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void release() override;

    // The core record and what follows from it (lifetime, curve times and values, slopes).
    void readCore(ResourceCursor& cursor);
    // Material `index` replaced by a private instance of `name`.
    void setMaterial(std::uint32_t index, const std::string& name);
    void setTexture(std::uint32_t materialIndex, std::uint32_t slot, const std::string& name);

    float sizeAt(float x) const { return evaluate(m_sizeCurve, x); }
    float speedAt(float x) const { return evaluate(m_speedCurve, x); }
    Rgba colourAt(float x) const;

    // The curve times t0..t3 into every curve, then each segment's slope and intercept.
    void setCurveTimes(float t1, float t2);
    void computeSlopes();

    std::array<ColourPoint, 4> m_colourCurve;
    std::array<ScalarPoint, 4> m_sizeCurve;
    std::array<ScalarPoint, 4> m_speedCurve;
    std::uint8_t m_flat = 0;
    std::uint32_t m_fadeInFrames = 0;
    std::uint32_t m_fadeOutFrames = 0;
    std::uint16_t m_spawnAmount = 1;
    std::uint32_t m_spawnPeriod = 500;
    std::uint32_t m_lifeSpan = 1;
    float m_lifeReciprocal = 1.0f;
    float m_spawnStart = 0.0f;
    float m_spawnEnd = 0.0f;
    float m_size = 2.0f;
    float m_speed = 1.0f;
    float m_offAxis = 0.0f, m_offASpread = 0.0f, m_offPlane = 0.0f, m_offPSpread = 0.0f;
    std::uint8_t m_frictionFx = 0;
    float m_friction = 0.0f;
    std::uint8_t m_gravityFx = 0;
    std::uint8_t m_windFx = 0;
    AGVector3 m_wind{};
    std::uint32_t m_frameCounter = 0;
    std::array<float, 3> m_times{0.0f, 250.0f, 750.0f};  // t0, t1, t2; t3 is 1
    std::uint8_t m_visible = 1;
    std::uint8_t m_materialsChanged = 0;
    std::uint8_t m_texturesChanged = 0;
    std::vector<MaterialBase*> m_materials;

private:
    static float evaluate(const std::array<ScalarPoint, 4>& curve, float x);
};

class ParticleDescriptor {
public:
    virtual ~ParticleDescriptor() = default;
    virtual void serialize(FSerializer& serializer);

    std::int32_t m_spawnAmount = 5;
    std::int32_t m_spawnPeriod = 200;
    std::int32_t m_lifeSpan = 3000;
    std::uint8_t m_visible = 1;
    float m_offAxis = 0.0f, m_offASpread = 0.0f, m_offPlane = 0.0f, m_offPSpread = 0.0f;  // degrees
    std::uint8_t m_frictionFx = 0;
    float m_friction = 0.2f;
    std::uint8_t m_gravityFx = 0;
    std::uint8_t m_windFx = 0;
    std::array<float, 3> m_wind{};
    std::array<float, 4> m_size{};
    std::array<float, 4> m_timeSize{};
    std::array<float, 4> m_timeColor{};
    std::array<float, 4> m_speed{};
    std::array<float, 4> m_timeSpeed{};
    std::vector<ParticleSystem::Rgba> m_colours;  // 0..1
};

class ParticleDescriptorSet {
public:
    // Reads or writes "partDescriptors", then builds one particle system per descriptor.
    void serialize(FSerializer& serializer);
    static std::unique_ptr<ParticleSystem> build(const ParticleDescriptor& descriptor);

    std::vector<std::unique_ptr<ParticleSystem>> m_systems;
    std::vector<ParticleDescriptor> m_descriptors;
};
