// A mesh of a model: index lists over the model's geometry, drawn with one material.
//
// Record (little-endian): u32 not used, u32 shading mode, u32 vertex, colour, UV, index and
// triangle counts, u32 not used, then the vertex map, colour map, UV map and index list (u16).
#pragma once

#include "Stage/AGResource.h"

#include <cstdint>
#include <vector>

class AGVertexBuffer;

class AGMesh : public AGResource {
public:
    void Load(AGMemBuffer& buffer) override;
    // Checks the maps against the geometry and the index list against the mesh's vertices;
    // raises the format error naming `buffer`'s file.
    void validate(const AGVertexBuffer& geometry, const AGMemBuffer& buffer) const;

    // Drawing thread: the device buffers from the geometry (model init), the skinned rewrite
    // (model update), the indexed draw (model draw).
    virtual void createBuffers(const AGVertexBuffer& geometry) = 0;
    virtual void updateDynamicVertices(const AGVertexBuffer& geometry) = 0;
    virtual void draw() = 0;
    void freeArrays();

    std::vector<std::uint16_t> m_vertexMap;
    std::vector<std::uint16_t> m_colourMap;
    std::vector<std::uint16_t> m_uvMap;
    std::vector<std::uint16_t> m_indices;
    std::uint32_t m_vertexCount = 0;
    std::uint32_t m_colourCount = 0;
    std::uint32_t m_uvCount = 0;
    std::uint32_t m_indexCount = 0;
    std::uint32_t m_triangleCount = 0;
    // 0 untextured, 1 texture x diffuse blended, 2 as 1 with the texture's alpha alone, 3
    // additive and unlit, 4 sphere-mapped, 5 two UV sets and no stage-0 states (others as 0).
    std::uint32_t m_shadingMode = 0;
    std::uint8_t m_fileFlag = 0;
};
