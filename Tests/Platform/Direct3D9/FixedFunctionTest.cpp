// The transform side of the fixed-function pipeline: the 2D path with its orthographic
// projection, perspective and clipping, vertex declarations over several streams with indexed
// lists, lighting, sphere mapping, DXT1 textures and mip levels.
#include "Support/DeviceFixture.h"
#include "Graph/F2DDeviceStates.h"

#include <cmath>
#include <cstring>

namespace d3d9test {
namespace {

using FixedFunction = DeviceTest;

D3DMATRIX identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Left-handed perspective from a field of view in degrees.
D3DMATRIX perspective(float fovDegrees, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    const float s = 1.0f / std::tan(fovDegrees * 0.5f * 0.017453292f);
    m._11 = s / aspect;
    m._22 = s;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

struct XyzColourTex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

TEST_F(FixedFunction, TwoDimensionalPathMapsTexelsOneToOne) {
    const float width = 32, height = 32;
    // The engine's 2D state (header only: nothing of the engine is linked).
    applyDefault2DStates(*m_device, width, height);

    // A 2D point (x, y), y down, becomes the vertex (x - 0.5, height - y + 0.5, depth).
    auto vertex = [&](float x, float y, D3DCOLOR colour, float u, float v) {
        return XyzColourTex{x - 0.5f, height - y + 0.5f, 1.0f, colour, u, v};
    };

    // Filled rectangle: colour vertices, no texture.
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    struct XyzColour {
        float x, y, z;
        D3DCOLOR colour;
    };
    const XyzColour rect[4] = {{1.5f, height - 1 + 0.5f, 1, 0xFF204080u},
                               {1.5f, height - 4 + 0.5f, 1, 0xFF204080u},
                               {4.5f, height - 4 + 0.5f, 1, 0xFF204080u},
                               {4.5f, height - 1 + 0.5f, 1, 0xFF204080u}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, rect, sizeof(XyzColour)), D3D_OK);
    EXPECT_EQ(pixel(2, 1), 0x204080u);
    EXPECT_EQ(pixel(4, 3), 0x204080u);
    EXPECT_EQ(pixel(5, 3), 0u);
    EXPECT_EQ(pixel(4, 4), 0u);

    // An image drawn at (10, 5): every texel lands on one pixel, unchanged.
    IDirect3DTexture9* texture =
        makeTexture(4, 3, [](UINT x, UINT y) { return 0xFF000000u | (x * 60) << 16 | (y * 100) << 8 | 7; });
    m_device->SetTexture(0, texture);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const XyzColourTex image[4] = {vertex(10, 5, 0xFFFFFFFFu, 0, 0), vertex(10, 8, 0xFFFFFFFFu, 0, 1),
                                   vertex(14, 8, 0xFFFFFFFFu, 1, 1), vertex(14, 5, 0xFFFFFFFFu, 1, 0)};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, image, sizeof(XyzColourTex)), D3D_OK);
    for (int y = 4; y < 9; ++y) {
        for (int x = 9; x < 15; ++x) {
            const bool inside = x >= 10 && x < 14 && y >= 5 && y < 8;
            const std::uint32_t expected = inside ? ((x - 10) * 60u) << 16 | ((y - 5) * 100u) << 8 | 7u : 0u;
            EXPECT_EQ(pixel(x, y), expected) << x << ", " << y;
        }
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(FixedFunction, TrianglesCrossingTheNearPlaneAreClipped) {
    createDevice(64, 64);
    const D3DMATRIX id = identity(), proj = perspective(90, 1, 1, 100);
    m_device->SetTransform(D3DTS_WORLD, &id);
    m_device->SetTransform(D3DTS_VIEW, &id);
    m_device->SetTransform(D3DTS_PROJECTION, &proj);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    // A floor under the eye reaching from behind it to far ahead: only its part beyond the
    // near plane is drawn, filling the lower half of the view and nothing above the horizon.
    const V floor[3] = {{-1000, -1, -50, 0xFFFFFFFFu}, {0, -1, 1000, 0xFFFFFFFFu}, {1000, -1, -50, 0xFFFFFFFFu}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, floor, sizeof(V)), D3D_OK);
    const auto pic = picture();
    EXPECT_NE(pic.at(32, 63) & 0xFFFFFF, 0u);
    EXPECT_NE(pic.at(2, 60) & 0xFFFFFF, 0u);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(pic.at(x, 20) & 0xFFFFFF, 0u) << x;

    // Entirely behind the eye: nothing.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    const V behind[3] = {{-1, -1, -5, 0xFFFFFFFFu}, {0, 1, -5, 0xFFFFFFFFu}, {1, -1, -5, 0xFFFFFFFFu}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, behind, sizeof(V)), D3D_OK);
    const auto empty = picture();
    for (std::uint32_t p : empty.pixels) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

// A mesh as the 3D stage builds it: one buffer per component, a declaration over them, and a
// 16-bit index buffer drawn as an indexed triangle list.
TEST_F(FixedFunction, IndexedListOverSeveralStreams) {
    createDevice(32, 32);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {2, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                          {3, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    UINT count = 0;
    declaration->GetDeclaration(nullptr, &count);
    EXPECT_EQ(count, 5u);

    // A square in clip space (identity transforms) split into a left and a right half.
    const float positions[6][3] = {{-1, 1, 0.5f},  {0, 1, 0.5f},  {1, 1, 0.5f},
                                   {-1, -1, 0.5f}, {0, -1, 0.5f}, {1, -1, 0.5f}};
    const D3DCOLOR colours[6] = {0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u};
    const float normals[6][3] = {};
    const float uvs[6][2] = {};
    const std::uint16_t indices[12] = {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
    auto buffer = [&](const void* data, UINT size) {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(m_device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
        void* p = nullptr;
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, data, size);
        vb->Unlock();
        return vb;
    };
    IDirect3DVertexBuffer9* streams[4] = {buffer(positions, sizeof positions), buffer(colours, sizeof colours),
                                          buffer(normals, sizeof normals), buffer(uvs, sizeof uvs)};
    const UINT strides[4] = {12, 4, 12, 8};
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(
        m_device->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
        D3D_OK);
    void* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();

    m_device->SetVertexDeclaration(declaration);
    for (UINT s = 0; s < 4; ++s) m_device->SetStreamSource(s, streams[s], 0, strides[s]);
    m_device->SetIndices(ib);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 4), D3D_OK);
    EXPECT_EQ(pixel(4, 16), 0xFF0000u);
    EXPECT_EQ(pixel(27, 16), 0xFF0000u);  // flat: the first vertex of each triangle
    EXPECT_EQ(pixel(16, 16) & 0xFF0000u, 0xFF0000u);

    // A stream the declaration needs but that is not bound makes the draw fail.
    m_device->SetStreamSource(3, nullptr, 0, 0);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 4), D3DERR_INVALIDCALL);

    m_device->SetIndices(nullptr);
    m_device->SetVertexDeclaration(nullptr);
    for (UINT s = 0; s < 4; ++s) {
        m_device->SetStreamSource(s, nullptr, 0, 0);
        streams[s]->Release();
    }
    ib->Release();
    declaration->Release();

    const D3DVERTEXELEMENT9 unsupported[] = {{0, 0, D3DDECLTYPE_SHORT2, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_EQ(m_device->CreateVertexDeclaration(unsupported, &declaration), D3DERR_INVALIDCALL);
}

// One lit triangle covering the view, normal towards the viewer (-z); the light decides its
// colour.
class Lighting : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        const D3DMATRIX id = identity();
        m_device->SetTransform(D3DTS_WORLD, &id);
        m_device->SetTransform(D3DTS_VIEW, &id);
        m_device->SetTransform(D3DTS_PROJECTION, &id);
        m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        D3DMATERIAL9 material{};
        material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        material.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        m_device->SetMaterial(&material);
        m_device->SetRenderState(D3DRS_AMBIENT, 0x80808080u);
    }

    // Red channel at the centre of a small triangle around the view axis at depth z (lighting
    // is computed at the vertices).
    std::uint32_t litRed(float z = 0.5f) {
        struct V {
            float x, y, z, nx, ny, nz;
        };
        const V tri[3] = {{-0.1f, -0.1f, z, 0, 0, -1}, {0, 0.1f, z, 0, 0, -1}, {0.1f, -0.1f, z, 0, 0, -1}};
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
        return pixel(16, 16) >> 16;
    }

    D3DLIGHT9 light(D3DLIGHTTYPE type) {
        D3DLIGHT9 l{};
        l.Type = type;
        l.Diffuse = {1, 1, 1, 1};
        l.Range = 100;
        l.Attenuation0 = 1;
        l.Falloff = 1;
        return l;
    }
};

TEST_F(Lighting, AmbientOnlyWithoutLights) {
    // Material ambient 0.5 x global ambient 0.5.
    EXPECT_NEAR(litRed(), 64, 1);
}

TEST_F(Lighting, DirectionalPointAndSpotLights) {
    const std::uint32_t ambient = 64, full = 64 + 128;  // + diffuse 0.5 x 1 x cos 0
    struct Case {
        const char* name;
        D3DLIGHT9 light;
        std::uint32_t red;
    };
    D3DLIGHT9 facing = light(D3DLIGHT_DIRECTIONAL);
    facing.Direction = {0, 0, 1};  // shining along +z onto the surface that faces -z
    D3DLIGHT9 behind = facing;
    behind.Direction = {0, 0, -1};
    D3DLIGHT9 point = light(D3DLIGHT_POINT);
    point.Position = {0, 0, -2};
    D3DLIGHT9 outOfRange = point;
    outOfRange.Range = 1;
    D3DLIGHT9 attenuated = point;
    attenuated.Attenuation0 = 0;
    attenuated.Attenuation1 = 0.5f;  // 1 / (0.5 x 2.5) at the centre
    D3DLIGHT9 spot = light(D3DLIGHT_SPOT);
    spot.Position = {0, 0, -2};
    spot.Direction = {0, 0, 1};
    spot.Theta = 0.5f;
    spot.Phi = 1.0f;
    D3DLIGHT9 spotAside = spot;
    spotAside.Direction = {1, 0, 0};
    const Case cases[] = {
        {"directional facing", facing, full},
        {"directional behind", behind, ambient},
        {"point", point, full},
        {"point out of range", outOfRange, ambient},
        {"point attenuated", attenuated, ambient + static_cast<std::uint32_t>(128 / 1.25 + 0.5)},
        {"spot", spot, full},
        {"spot aside", spotAside, ambient},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(m_device->SetLight(0, &k.light), D3D_OK);
        ASSERT_EQ(m_device->LightEnable(0, TRUE), D3D_OK);
        EXPECT_NEAR(litRed(), k.red, 2) << k.name;
    }
    // Pre-transformed vertices are never lit, whatever was drawn before.
    m_device->SetFVF(kTVertexFvf);
    drawRect(0, 0, 32, 32, 0xFF102030u);
    EXPECT_EQ(pixel(16, 16), 0x102030u);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);

    m_device->LightEnable(0, FALSE);
    EXPECT_NEAR(litRed(), ambient, 1);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    EXPECT_EQ(litRed(), 255u);  // no vertex colour: white
}

TEST_F(Lighting, VertexColourIsTheDiffuseMaterial) {
    D3DLIGHT9 l = light(D3DLIGHT_DIRECTIONAL);
    l.Direction = {0, 0, 1};
    m_device->SetLight(0, &l);
    m_device->LightEnable(0, TRUE);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    struct V {
        float x, y, z, nx, ny, nz;
        D3DCOLOR c;
    };
    const V tri[3] = {{-3, -1, 0.5f, 0, 0, -1, 0xFF400000u},
                      {0, 3, 0.5f, 0, 0, -1, 0xFF400000u},
                      {3, -1, 0.5f, 0, 0, -1, 0xFF400000u}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
    EXPECT_NEAR(static_cast<double>(pixel(16, 16) >> 16), 64 + 0x40, 1);  // ambient + vertex red x light
    EXPECT_NEAR(static_cast<double>(pixel(16, 16) & 0xFF), 64, 1);
}

TEST_F(FixedFunction, SphereMapLooksUpTheCentreForANormalFacingTheViewer) {
    const D3DMATRIX id = identity();
    m_device->SetTransform(D3DTS_WORLD, &id);
    m_device->SetTransform(D3DTS_VIEW, &id);
    m_device->SetTransform(D3DTS_PROJECTION, &id);
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    m_device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    // Red in the middle of the map, blue around it.
    IDirect3DTexture9* texture = makeTexture(
        8, 8, [](UINT x, UINT y) { return (x >= 3 && x <= 4 && y >= 3 && y <= 4) ? 0xFFFF0000u : 0xFF0000FFu; });
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP);
    struct V {
        float x, y, z, nx, ny, nz;
    };
    const V facing[3] = {{-3, -1, 0.5f, 0, 0, -1}, {0, 3, 0.5f, 0, 0, -1}, {3, -1, 0.5f, 0, 0, -1}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, facing, sizeof(V)), D3D_OK);
    EXPECT_EQ(pixel(16, 16), 0xFF0000u);
    // Tilted to the side, the reflection moves out towards the rim.
    const float n = 0.8f, t = 0.6f;
    const V tilted[3] = {{-3, -1, 0.5f, n, 0, -t}, {0, 3, 0.5f, n, 0, -t}, {3, -1, 0.5f, n, 0, -t}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tilted, sizeof(V)), D3D_OK);
    EXPECT_EQ(pixel(16, 16), 0x0000FFu);
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(FixedFunction, Dxt1TexturesAreDecodedForSampling) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Endpoints red 240 and red 15 (as 565), then rows of indices 0, 1, 2, 3 across.
    const std::uint16_t c0 = 30 << 11, c1 = 1 << 11;
    const std::uint32_t indices = 0xE4E4E4E4u;
    auto* bytes = static_cast<std::uint8_t*>(locked.pBits);
    std::memcpy(bytes, &c0, 2);
    std::memcpy(bytes + 2, &c1, 2);
    std::memcpy(bytes + 4, &indices, 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    drawRect(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFFu);
    const std::uint32_t red0 = (30 << 3) | (30 >> 2), red1 = (1 << 3) | (1 >> 2);
    EXPECT_EQ(pixel(0, 0), red0 << 16);
    EXPECT_EQ(pixel(1, 0), red1 << 16);
    EXPECT_EQ(pixel(2, 2), ((2 * red0 + red1) / 3) << 16);
    EXPECT_EQ(pixel(3, 3), ((red0 + 2 * red1) / 3) << 16);
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(FixedFunction, MipLevelFollowsTheScreenSize) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    for (UINT level = 0; level < 2; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const UINT size = 16 >> level;
        for (UINT y = 0; y < size; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            std::fill(row, row + size, level == 0 ? 0xFFFF0000u : 0xFF00FF00u);
        }
        texture->UnlockRect(level);
    }
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    drawRect(-0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFFu);  // 16 pixels: level 0
    EXPECT_EQ(pixel(3, 3), 0xFF0000u);
    drawRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFFu);  // 8 pixels: level 1
    EXPECT_EQ(pixel(3, 3), 0x00FF00u);
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    drawRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFFu);  // no mipmapping: level 0
    EXPECT_EQ(pixel(3, 3), 0xFF0000u);
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
}  // namespace d3d9test
