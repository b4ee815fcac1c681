// Whole pictures compared with golden files.
#include "Support/DeviceFixture.h"
#include "Support/GoldenImage.h"

#include <cmath>

namespace d3d9test {
namespace {

using Golden = DeviceTest;

// Two draws share one device: the first fills the target opaquely, the second blends over it, so
// the final picture depends on both and on the states set between them.
TEST_F(Golden, TexturedAlphaBlendedQuad) {
    createDevice(48, 48);
    // Background: a quad with a colour at each corner.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Pixel centres lie at whole coordinates, so edges at -0.5 and 47.5 cover pixels 0 to 47
    // exactly.
    const TVertex background[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF2040C0u, 0, 0},
                                   {47.5f, -0.5f, 0.5f, 1, 0xFFC04020u, 0, 0},
                                   {47.5f, 47.5f, 0.5f, 1, 0xFF20C040u, 0, 0},
                                   {-0.5f, 47.5f, 0.5f, 1, 0xFFF0F0F0u, 0, 0}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, background, sizeof(TVertex)), D3D_OK);

    // A checkered texture whose alpha falls from left to right, tinted and faded through the
    // vertex colour, turned by 20 degrees and filtered linearly, blended over the background.
    IDirect3DTexture9* texture = makeTexture(8, 8, [](UINT x, UINT y) {
        // Alpha runs from 255 at x = 0 to 87 at x = 7, so it never goes below zero and wraps.
        const std::uint32_t alpha = 255 - x * 24;
        return (alpha << 24) | (((x ^ y) & 1) ? 0xFFFF00u : 0x2020FFu);
    });
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The background pass left this argument on the vertex colour; without the switch the
    // texture's colour would not show.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Wrapping would let the linear filter mix the opaque left column into the faint right one
    // along the edges.
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const float c = std::cos(0.35f), s = std::sin(0.35f), cx = 24.3f, cy = 23.7f, h = 15.0f;
    // Rotates an offset about (cx, cy): (-15, -15) lands near (15.35, 4.47). The vertex alpha 0xE0
    // scales the texture's, so 255 becomes 224 and 87 about 76.
    auto corner = [&](float dx, float dy, float u, float v) {
        return TVertex{cx + dx * c - dy * s, cy + dx * s + dy * c, 0.5f, 1, 0xE0FFE0C0u, u, v};
    };
    const TVertex quad[4] = {corner(-h, -h, 0, 0), corner(h, -h, 1, 0), corner(h, h, 1, 1), corner(-h, h, 0, 1)};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TVertex)), D3D_OK);
    // Unbinding first drops the device's own reference to the texture.
    m_device->SetTexture(0, nullptr);
    texture->Release();

    EXPECT_TRUE(matchesGolden(picture(), "Direct3D9/textured_quad.png"));
}

}  // namespace
}  // namespace d3d9test
