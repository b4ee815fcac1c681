/*
 * Passes viewports and transforms on to the device held by the effect pool, and does nothing while
 * there is none.
 */
#include "Graphics3D/FrameRenderer3D.h"

#include "Graphics3D/FEffectPool3DDX9.h"

IDirect3DDevice9* FrameRenderer3D::device() const { return m_state.m_device; }

void FrameRenderer3D::begin(const D3DVIEWPORT9& viewport) {
    if (device()) device()->SetViewport(&viewport);
}

void FrameRenderer3D::setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (device()) device()->SetTransform(state, matrix);
}
