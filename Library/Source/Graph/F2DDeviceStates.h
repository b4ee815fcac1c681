// The 2D device state every frame starts from (and every 2D draw after 3D drawing inside one):
// identity world and view, the 2D projection of a logical screen (x and y from 0..size to -1..1,
// y up; z from -1..1 to 0..1), no lighting, culling or depth, alpha blending of source over
// destination with the alpha test dropping fully transparent pixels, texture stage 0 modulating
// the texture with the vertex colour at the vertex's own texture coordinates (no generated or
// transformed ones), no texture bound until an image binds its own, stage 1 off, and clamped
// bilinear sampling. 3D drawing may change any of these. Header only: it needs nothing but the
// device. The thread that owns the device.
#pragma once

#include "Direct3D9/D3D9.h"

inline void applyDefault2DStates(IDirect3DDevice9& device, float logicalWidth, float logicalHeight) {
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device.SetTransform(D3DTS_WORLD, &identity);
    device.SetTransform(D3DTS_VIEW, &identity);
    D3DMATRIX projection{};
    projection._11 = 2.0f / logicalWidth;
    projection._22 = 2.0f / logicalHeight;
    projection._33 = 0.5f;
    projection._41 = -1.0f;
    projection._42 = -1.0f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    device.SetTransform(D3DTS_PROJECTION, &projection);

    device.SetRenderState(D3DRS_LIGHTING, FALSE);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device.SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device.SetRenderState(D3DRS_ALPHAREF, 0);
    device.SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);

    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device.SetTexture(0, nullptr);
    device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}
