// Lights (kind 7, cached and shared by name): a 180-byte record, the whole light file, and its
// Direct3D 9 form that sets device light 0 with lighting on and a grey ambient level.
//
// Record (little-endian): 16 f32 matrix, 3 f32 kept, u32 type (0 point, 1 spot, 2 directional),
// f32 kept, f32 spot inner and outer angles (degrees), f32 range base, position (3 f32),
// direction (3 f32), f32 kept, ambient, diffuse and specular colours (3 f32 each), 2 f32 kept,
// 3 f32 kept.
//
// Drawing thread.
#pragma once

#include "Direct3D9/D3D9.h"
#include "Stage/AGResource.h"
#include "Stage/AGVector.h"

#include <cstdint>

class AGLight : public AGResource {
public:
    static constexpr std::uint32_t k_recordSize = 180;
    enum Type : std::uint32_t { k_point = 0, k_spot = 1, k_directional = 2 };

    void Load(AGMemBuffer& buffer) override;
    // Called by the models each update; nothing by default.
    virtual void update() {}
    virtual void apply() = 0;
    // Moves the light. The device form moves its device light too: the device light is built
    // once at load, and a light put at a model must light from there.
    virtual void moveTo(const AGVector3& position) { m_position = position; }

    float m_matrix[16] = {};
    float m_kept0[3] = {};
    std::uint32_t m_type = k_point;
    float m_kept1 = 0;
    float m_innerAngle = 0;
    float m_outerAngle = 0;
    float m_rangeBase = 0;
    AGVector3 m_position;
    AGVector3 m_direction;
    float m_kept2 = 0;
    float m_ambient[3] = {};
    float m_diffuse[3] = {};
    float m_specular[3] = {};
    float m_kept3[2] = {};
    float m_kept4[3] = {1, 0, 0};
};

class PCLight : public AGLight {
public:
    // Reads the record and builds the device light, enabled.
    void Load(AGMemBuffer& buffer) override;
    // Device light 0, its enable and the lighting state as the enabled byte says; ambient grey.
    void apply() override;
    void moveTo(const AGVector3& position) override;

    // The device light from the record (a type above 2 leaves it cleared).
    void buildDeviceLight();

    D3DLIGHT9 m_deviceLight{};
    bool m_enabled = false;
};
