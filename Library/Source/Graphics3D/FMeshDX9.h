// FMeshDX9: one drawable piece of a scene node. It picks its vertices out of the node's vertex
// store (the remap), owns their Direct3D 9 streams (position, colour, normal, up to four texture
// coordinate sets), its 16-bit index buffer and vertex declaration, chooses the effect technique
// from the textures its material enables and draws once per effect pass. Made and owned by its
// node; the thread that draws 3D content.
//
// Record (little-endian): i32 value A, u32 count0..count3, i32 value B, i32 strip flag, then
// count0..count3 x u16: the remap (store vertex per mesh vertex), the draw indices (mesh
// vertices), and two further index arrays that are kept but not drawn from.
#pragma once

#include "Graphics3D/ResourceCursor.h"

#include "Direct3D9/D3D9.h"

#include <array>
#include <cstdint>
#include <vector>

class FrameRenderer3D;
class SkinnedVertexStore;

class FMeshDX9 {
public:
    // Texture-use flags the material leaves in the effect.
    struct TextureUse {
        bool base = false, secondBase = false, opacity = false, mask = false, warp = false, mixed = false;
    };
    struct Shading {
        std::uint32_t sets = 0;  // texture coordinate sets 0..3 (before warp adds one)
        std::int32_t type = 0;  // 0..10
    };

    FMeshDX9() = default;
    virtual ~FMeshDX9();
    FMeshDX9(const FMeshDX9&) = delete;
    FMeshDX9& operator=(const FMeshDX9&) = delete;

    // The record; every remap entry must name a vertex of the store (and its colour, normal and
    // texture coordinate when the store has them) and every draw index a mesh vertex.
    virtual void readRecord(ResourceCursor& cursor, const SkinnedVertexStore& store);
    // The streams, declaration and index buffer, from the store, with the texture use the
    // material left in the frame's effect. Failures raise the allocation errors.
    virtual void createBuffers(FrameRenderer3D& frame, const SkinnedVertexStore& store);
    // Skinned or moved positions and normals copied again (when the store has skinned copies).
    virtual void updateDynamicStreams(const SkinnedVertexStore& store);
    // Sets the effect's transforms, light, material and shading values, selects the technique
    // and draws once per pass; a failed draw raises "Can't draw this primitive".
    virtual void draw(FrameRenderer3D& frame, bool lit);

    static Shading shadingFor(const TextureUse& use);
    // The technique the mesh kind and shading type select; -1 keeps the current one.
    static int techniqueFor(std::int32_t meshKind, std::int32_t shadingType);

    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(m_remap.size()); }
    std::uint32_t primitiveCount() const;
    // The colour stream locked for writing (4 bytes per vertex), or null without one.
    std::uint8_t* lockColours();
    void unlockColours();
    bool created() const { return m_positions != nullptr; }

    std::int32_t m_valueA = 0;
    std::int32_t m_valueB = 0;
    bool m_strip = false;
    std::vector<std::uint16_t> m_remap;
    std::vector<std::uint16_t> m_indices;
    std::vector<std::uint16_t> m_extra[2];
    std::uint32_t m_colourCount = 0;
    std::uint32_t m_normalCount = 0;
    bool m_hasTexCoords = false;
    TextureUse m_textureUse;
    std::uint32_t m_texCoordSets = 0;  // streams 3.. in use
    std::int32_t m_shadingType = 0;
    std::int32_t m_meshKind = 0;
    D3DPOOL m_pool = D3DPOOL_MANAGED;

    IDirect3DVertexBuffer9* m_positions = nullptr;
    IDirect3DVertexBuffer9* m_colours = nullptr;
    IDirect3DVertexBuffer9* m_normals = nullptr;
    std::array<IDirect3DVertexBuffer9*, 4> m_texCoords{};
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
    IDirect3DVertexDeclaration9* m_declaration = nullptr;

private:
    void releaseBuffers();
    void createDeclaration(IDirect3DDevice9* device);
};
