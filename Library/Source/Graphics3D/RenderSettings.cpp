/*
 * Saves or loads the shading parameters by name, with one routine serving both directions
 * according to the serializer's reading flag. Colours pass through the same number check as single
 * values, and a refusal is remembered until the end, so the remaining fields are still read.
 */
#include "Graphics3D/RenderSettings.h"

#include <string>

namespace {

constexpr double k_smallest = 1.1754944e-38;
constexpr double k_largest = 3.4028235e38;

// Set by a refused number; the serializer's own flag follows only its last read.
thread_local bool t_settingRefused = false;

// One number, refused (the read marked failed, the field kept) outside the accepted range.
void settingNumber(FSerializer& s, const char* name, float& value, float scale = 1.0f) {
    if (s.m_reading != 1) {
        s.writeDouble(name, static_cast<double>(value) * scale);
        return;
    }
    double read = 0.0;
    s.readDouble(name, read);
    // The check applies to the stored number, before scaling. NaN fails both comparisons and is
    // refused too. For a colour, a stored 127.5 passes and becomes 0.5.
    if (!s.m_ok || !(read >= k_smallest && read <= k_largest)) {
        t_settingRefused = true;
        return;
    }
    value = static_cast<float>(read / scale);
}

void colour(FSerializer& s, const char* name, RenderSettings::Colour& value) {
    std::int32_t count = 3;
    s.beginArray(name, count);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string element = "_" + std::to_string(i);
        settingNumber(s, element.c_str(), value[i], 255.0f);
    }
    s.endArray(name);
}

}  // namespace

void RenderSettings::serialize(FSerializer& s) {
    // The flag outlives a call on its thread, so an earlier refusal must be cleared here.
    t_settingRefused = false;
    colour(s, "diffuseColor", m_diffuseColor);
    colour(s, "ambientColor", m_ambientColor);
    colour(s, "specularColor", m_specularColor);
    settingNumber(s, "lightMulti", m_lightMulti);
    settingNumber(s, "specPower", m_specPower);
    settingNumber(s, "specStrength", m_specStrength);
    settingNumber(s, "top", m_top);
    settingNumber(s, "bottom", m_bottom);
    settingNumber(s, "drop", m_drop);
    if (s.m_reading == 1) s.readString("name", m_name);
    else s.writeString("name", m_name);
    colour(s, "rimColor", m_rimColor);
    settingNumber(s, "rimPower", m_rimPower);
    settingNumber(s, "rimGloss", m_rimGloss);
    settingNumber(s, "rimMA", m_rimMA);
    settingNumber(s, "rimMPower", m_rimMPower);
    settingNumber(s, "alpha", m_alpha);
    settingNumber(s, "beta", m_beta);
    settingNumber(s, "sigma", m_sigma);
    // Set last, because a later successful read could hide an earlier refusal.
    if (t_settingRefused) s.m_ok = false;
}
