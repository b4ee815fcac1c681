/*
 * Reads a fixed-size light record and keeps a Direct3D copy of it ready to send. PCLight::Load()
 * reads the record first, then derives the device light from its fields; apply() sends that copy
 * without looking at the record again. A change to the record therefore shows only after
 * buildDeviceLight(), or moveTo() for the position, and the next apply().
 */
#include "Stage/AGLight.h"

#include "Stage/AGMemBuffer.h"
#include "Stage/PCEngine.h"

namespace {

constexpr float k_degreesToRadians = 0.017453292f;

void readFloats(AGMemBuffer& buffer, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = buffer.readF32();
}

// The braces matter: a braced list evaluates its reads from left to right, which keeps x, y, z in
// file order.
void readVector(AGMemBuffer& buffer, AGVector3& out) { out = {buffer.readF32(), buffer.readF32(), buffer.readF32()}; }

D3DCOLORVALUE colour(const float (&rgb)[3]) { return {rgb[0], rgb[1], rgb[2], 1.0f}; }

}  // namespace

void AGLight::Load(AGMemBuffer& buffer) {
    // Checked once for the whole record, before a field is stored: the reads below take 45 values
    // of 4 bytes, 180 in all.
    if (buffer.remaining() < k_recordSize)
        buffer.raiseFormatError("light record of " + std::to_string(buffer.remaining()) + " bytes");
    readFloats(buffer, m_matrix, 16);
    readFloats(buffer, m_kept0, 3);
    m_type = buffer.readU32();
    m_kept1 = buffer.readF32();
    m_innerAngle = buffer.readF32();
    m_outerAngle = buffer.readF32();
    m_rangeBase = buffer.readF32();
    readVector(buffer, m_position);
    readVector(buffer, m_direction);
    m_kept2 = buffer.readF32();
    readFloats(buffer, m_ambient, 3);
    readFloats(buffer, m_diffuse, 3);
    readFloats(buffer, m_specular, 3);
    readFloats(buffer, m_kept3, 2);
    readFloats(buffer, m_kept4, 3);
}

void PCLight::Load(AGMemBuffer& buffer) {
    AGLight::Load(buffer);
    buildDeviceLight();
    m_enabled = true;
}

void PCLight::buildDeviceLight() {
    // Starting from a cleared light keeps a rebuild from inheriting the range or angles of an
    // earlier type.
    m_deviceLight = D3DLIGHT9{};
    m_deviceLight.Diffuse = colour(m_diffuse);
    m_deviceLight.Specular = colour(m_specular);
    m_deviceLight.Ambient = colour(m_ambient);
    m_deviceLight.Position = {m_position.x, m_position.y, m_position.z};
    m_deviceLight.Direction = {m_direction.x, m_direction.y, m_direction.z};
    switch (m_type) {
        case k_point:
        case k_spot:
            m_deviceLight.Type = m_type == k_point ? D3DLIGHT_POINT : D3DLIGHT_SPOT;
            m_deviceLight.Range = m_rangeBase * 2.5f;
            if (m_type == k_spot) {
                m_deviceLight.Theta = m_innerAngle * k_degreesToRadians;
                m_deviceLight.Phi = m_outerAngle * k_degreesToRadians;
            }
            m_deviceLight.Falloff = 1.0f;
            // Brightness is divided by 0.0005 times the distance: half strength at 4000 units,
            // full at 2000, above full nearer than that. The range, 250 for a base of 100, cuts it
            // off.
            m_deviceLight.Attenuation0 = 0.0f;
            m_deviceLight.Attenuation1 = 0.0005f;
            m_deviceLight.Attenuation2 = 0.0f;
            break;
        case k_directional:
            m_deviceLight.Type = D3DLIGHT_DIRECTIONAL;
            break;
        default:
            break;  // no type: the device refuses the light
    }
}

void PCLight::apply() {
    const PCContextManager* context = PCContextManager::instance();
    IDirect3DDevice9* device = context ? context->m_device : nullptr;
    if (!device) return;
    device->SetLight(0, &m_deviceLight);
    device->LightEnable(0, m_enabled ? TRUE : FALSE);
    // Lighting is switched for the whole device, so a disabled light also leaves later draws unlit
    // until the state is set again.
    device->SetRenderState(D3DRS_LIGHTING, m_enabled ? TRUE : FALSE);
    device->SetRenderState(D3DRS_AMBIENT, 0x80808080u);
}

void PCLight::moveTo(const AGVector3& position) {
    AGLight::moveTo(position);
    m_deviceLight.Position = {position.x, position.y, position.z};
}
