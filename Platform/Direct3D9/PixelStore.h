// Pixel storage of one surface or texture level, in its format, with the locking rules of a
// surface. 32-bit formats are stored as they are; DXT1 keeps its blocks as written and a
// decoded A8R8G8B8 copy for sampling, refreshed on unlock. Back buffers of 16-bit formats are
// kept at 32 bits (what is presented is the same picture) and cannot be locked.
#pragma once

#include "Direct3D9/D3D9.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

bool isDisplayFormat(D3DFORMAT format);  // what an adapter mode can be in
bool isBackBufferFormat(D3DFORMAT format);  // what a back buffer can be in
bool isTextureFormat(D3DFORMAT format);  // what a texture can be in
bool isDepthFormat(D3DFORMAT format);
bool hasStencil(D3DFORMAT format);

class PixelStore {
public:
    PixelStore(D3DFORMAT format, UINT width, UINT height);

    D3DFORMAT format() const { return m_format; }
    UINT width() const { return m_width; }
    UINT height() const { return m_height; }

    // Bytes from one row (a row of 4x4 blocks for DXT1) to the next.
    UINT pitch() const { return m_pitch; }

    // A8R8G8B8 view for sampling and presenting (alpha is 255 in X8R8G8B8 stores).
    const std::uint32_t* texels() const {
        settleFill();
        return m_decoded.empty() ? m_words.data() : m_decoded.data();
    }
    UINT texelPitch() const { return m_width; }

    // The 32-bit pixels themselves (not for DXT1), for writing: the store is no longer known
    // to be opaque.
    std::uint32_t* pixels() {
        settleFill();
        m_opaque = false;
        m_uniform = false;
        return m_words.data();
    }

    // Every pixel (not for DXT1) becomes `value` when the pixels are next used, unless a writer
    // of every pixel drops the fill first: a whole-target clear under a picture that covers it
    // is never made. Whatever reads or writes the pixels sees the fill made.
    void fillLater(std::uint32_t value) {
        m_fillPending = true;
        m_fillValue = value;
        m_opaque = false;
        m_uniform = false;
    }
    bool fillPending() const { return m_fillPending; }
    std::uint32_t fillValue() const { return m_fillValue; }
    // The pixels for writing with a pending fill left pending: the writer makes it
    // (settleFill) before it touches a pixel, or drops it (dropFill) when it writes every pixel
    // before it reads any.
    std::uint32_t* pixelsKeepingFill() {
        m_opaque = false;
        m_uniform = false;
        return m_words.data();
    }
    void dropFill() { m_fillPending = false; }
    void settleFill() const;

    // Every texel of the sampling view is known to have alpha 255 (checked when the store is
    // unlocked).
    bool opaque() const { return m_opaque; }
    // Every texel of the sampling view is known to be the first one (checked as opaque is).
    bool uniform() const { return m_uniform; }

    HRESULT lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT unlock();
    bool isLocked() const { return m_locked; }

    // A GDI context on the store (any format but DXT1) keeps it from being locked.
    bool openContext();
    void closeContext() { m_contextOpen = false; }

    // Makes the sampling view follow what was written through a lock.
    void refresh();

private:
    bool lockable() const;

    D3DFORMAT m_format;
    UINT m_width;
    UINT m_height;
    UINT m_pitch;
    mutable std::vector<std::uint32_t> m_words;  // the stored format (filled late by settleFill)
    std::vector<std::uint32_t> m_decoded;  // DXT1 only
    bool m_locked = false;
    bool m_contextOpen = false;
    bool m_opaque = false;
    bool m_uniform = false;
    mutable bool m_fillPending = false;
    std::uint32_t m_fillValue = 0;
};

}  // namespace d3d9
