// RenderSettings: the shading parameters of a 3D view (light colours, specular, rim, the
// alpha/beta/sigma terms), saved and loaded through a serializer. Colours are held as 0..1 and
// stored as three numbers 0..255 ("_0", "_1", "_2"); every number is stored as a double and read
// back only between the smallest normal float and the largest float (so 0 and negative numbers
// are refused: the read is marked failed and the field keeps its value).
#pragma once

#include "Utilities/FSerializer.h"
#include "Utilities/FString.h"

#include <array>
#include <cstdint>

class RenderSettings {
public:
    using Colour = std::array<float, 3>;

    void serialize(FSerializer& serializer);

    std::array<std::uint8_t, 4> m_flags = {1, 0, 0, 1};
    Colour m_diffuseColor = {0.9f, 1.0f, 1.0f};
    Colour m_ambientColor = {0.01f, 0.01f, 0.01f};
    Colour m_specularColor = {1.0f, 1.0f, 1.0f};
    float m_lightMulti = 1.0f;
    float m_specPower = 80.21f;
    float m_specStrength = 0.1f;
    float m_top = 1.0f, m_bottom = 1.0f, m_drop = 1.0f;
    FString m_name;
    Colour m_rimColor = {0.01f, 0.9f, 0.01f};
    float m_rimPower = 5.7f, m_rimGloss = 2.5f, m_rimMA = 3.0f, m_rimMPower = 4.0f;
    float m_alpha = 1.0f, m_beta = 0.11f, m_sigma = 1.0f;
};
