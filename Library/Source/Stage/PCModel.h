// The Direct3D 9 forms of models and meshes: one vertex buffer per component (positions on
// stream 0, colours 1, normals 2, texture coordinates 3 and 4), a declaration over them and a
// 16-bit index buffer, drawn as an indexed triangle list with the states of the mesh's shading
// mode. Skinned geometry is rewritten into the position and normal buffers after each update.
//
// Drawing thread only; every call goes to the drawing context's device.
#pragma once

#include "Direct3D9/D3D9.h"
#include "Stage/AGModel.h"

class PCMesh : public AGMesh {
public:
    ~PCMesh() override;
    void createBuffers(const AGVertexBuffer& geometry) override;
    void updateDynamicVertices(const AGVertexBuffer& geometry) override;
    void draw() override;
    // Releases every device object.
    void releaseBuffers();

    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
    IDirect3DVertexBuffer9* m_positions = nullptr;
    IDirect3DVertexBuffer9* m_colours = nullptr;
    IDirect3DVertexBuffer9* m_normals = nullptr;
    IDirect3DVertexBuffer9* m_uvSets[2] = {};
    IDirect3DVertexDeclaration9* m_declaration = nullptr;
    UINT m_positionStride = 0, m_positionSize = 0;
    UINT m_colourStride = 0, m_colourSize = 0;
    UINT m_normalStride = 0, m_normalSize = 0;
    UINT m_uvStride = 0, m_uvSize = 0;
    std::uint32_t m_uvSetCount = 0;
};

class PCModel : public AGModel {
public:
    ~PCModel() override;
    // Makes the model current, updates each material, binds its textures and builds its mesh's buffers.
    void init() override;
    // Sets the world transform and the light, binds each material's textures and draws its mesh.
    void draw() override;
};
