// Fixed-function vertex processing: fetch from the streams, world/view/projection transform,
// lighting with the enabled lights and the material, texture-coordinate selection and sphere
// mapping, clipping in homogeneous space (near, far and a guard band), and the viewport.
// Pre-transformed vertices pass straight to the screen. Owned by one device.
#pragma once

#include "Direct3D9/Rasterizer.h"
#include "Direct3D9/VertexInput.h"

#include <vector>

namespace d3d9 {

struct VertexSource {
    const std::uint8_t* data = nullptr;
    UINT stride = 0;
};

struct TransformSetup {
    D3DMATRIX world, view, projection;
    D3DVIEWPORT9 viewport;
    bool lighting = false;
    std::vector<D3DLIGHT9> lights;  // the enabled lights
    D3DMATERIAL9 material{};
    D3DCOLOR ambient = 0;
    bool colourVertex = true;
    bool normalizeNormals = false;
    bool localViewer = true;
    DWORD diffuseSource = D3DMCS_COLOR1;
    DWORD ambientSource = D3DMCS_MATERIAL;
    DWORD emissiveSource = D3DMCS_MATERIAL;
    int stageCount = 0;  // stages that need texture coordinates
    DWORD texCoordIndex[kMaxStages] = {};  // D3DTSS_TEXCOORDINDEX of each
};

struct ProcessedVertex {
    float clip[4];
    unsigned outcode;  // planes the vertex is outside of; 0: `screen` position is valid
    ScreenVertex screen;
};

class VertexPipeline {
public:
    void configure(const TransformSetup& setup, const InputLayout& layout);

    // Processes `count` vertices starting at vertex `first` of the sources.
    void process(const VertexSource* sources, UINT first, UINT count, ProcessedVertex* out);

    void drawTriangle(const ProcessedVertex& a, const ProcessedVertex& b, const ProcessedVertex& c,
                      Rasterizer& rasterizer);
    // Triangles (a, b, c) and (a, c, d), as drawn one after the other.
    void drawQuad(const ProcessedVertex& a, const ProcessedVertex& b, const ProcessedVertex& c,
                  const ProcessedVertex& d, Rasterizer& rasterizer);
    void drawLine(const ProcessedVertex& a, const ProcessedVertex& b, Rasterizer& rasterizer);

private:
    struct CameraLight {
        D3DLIGHT9 light;
        float position[3];  // camera space
        float direction[3];  // camera space, normalised, pointing away from the light
        float cosHalfTheta, cosHalfPhi;
    };

    void toScreen(const float clip[4], ScreenVertex& screen) const;
    unsigned outcode(const float clip[4]) const;
    void light(const float position[3], const float normal[3], const float vertexDiffuse[4], bool hasDiffuse,
               const float vertexSpecular[4], bool hasSpecular, float out[4]) const;

    TransformSetup m_setup;
    InputLayout m_layout;
    float m_worldViewProjection[4][4];
    float m_worldView[4][4];
    float m_normalMatrix[3][3];
    std::vector<CameraLight> m_lights;
    bool m_needCameraSpace = false;
    bool m_needNormal = false;
};

}  // namespace d3d9
