/*
 * Holds one surface's pixels in 32-bit words and hands them out through lock or an open context,
 * which exclude each other. DXT1 keeps its compressed blocks in the words plus a decoded copy;
 * other formats keep one word per pixel. A fill may be left pending, so code here settles it
 * before the words are exposed or read. Unlocking runs refresh, which brings the decoded copy and
 * the opaque and uniform flags back in line with the words.
 */
#include "Direct3D9/PixelStore.h"

#include "Direct3D9/DxtBlocks.h"
#include "Direct3D9/PixelSpans.h"

#include <algorithm>

#include <cstring>

namespace d3d9 {

bool isDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

bool isBackBufferFormat(D3DFORMAT format) { return isDisplayFormat(format) || format == D3DFMT_A8R8G8B8; }

bool isTextureFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_DXT1;
}

bool isDepthFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D32 ||
           format == D3DFMT_D15S1;
}

bool hasStencil(D3DFORMAT format) { return format == D3DFMT_D24S8 || format == D3DFMT_D15S1; }

PixelStore::PixelStore(D3DFORMAT format, UINT width, UINT height) : m_format(format), m_width(width), m_height(height) {
    if (format == D3DFMT_DXT1) {
        m_pitch = ((width + 3) / 4) * 8;
        // Partial blocks round up: a 5x5 level has a 16-byte pitch and two block rows, so 32 bytes
        // or 8 words.
        m_words.assign((static_cast<std::size_t>(m_pitch) * ((height + 3) / 4) + 3) / 4, 0);
        m_decoded.assign(static_cast<std::size_t>(width) * height, 0);
        refresh();
    } else {
        m_pitch = width * 4;
        // Formats other than A8R8G8B8 start as opaque black, since their alpha must read as 255.
        m_words.assign(static_cast<std::size_t>(width) * height, format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u);
        m_opaque = format != D3DFMT_A8R8G8B8;
        m_uniform = true;
    }
}

bool PixelStore::lockable() const {
    return m_format == D3DFMT_A8R8G8B8 || m_format == D3DFMT_X8R8G8B8 || m_format == D3DFMT_DXT1;
}

// While a fill is pending the words are stale and m_fillValue stands for all of them.
void PixelStore::settleFill() const {
    if (!m_fillPending) return;
    m_fillPending = false;
    pixelRoutines().fill(m_words.data(), m_words.size(), m_fillValue);
}

HRESULT PixelStore::lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (!locked || !lockable() || m_locked || m_contextOpen) return D3DERR_INVALIDCALL;
    settleFill();
    RECT r{0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    if (rect) {
        r = *rect;
        // Empty or inverted rectangles fail too, and a failed call leaves the store unlocked.
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > static_cast<LONG>(m_width) ||
            r.bottom > static_cast<LONG>(m_height))
            return D3DERR_INVALIDCALL;
    }
    auto* base = reinterpret_cast<std::uint8_t*>(m_words.data());
    if (m_format == D3DFMT_DXT1) {
        // Whole blocks only.
        if ((r.left % 4) != 0 || (r.top % 4) != 0) return D3DERR_INVALIDCALL;
        locked->pBits = base + static_cast<std::size_t>(r.top / 4) * m_pitch + static_cast<std::size_t>(r.left / 4) * 8;
    } else {
        locked->pBits = base + static_cast<std::size_t>(r.top) * m_pitch + static_cast<std::size_t>(r.left) * 4;
    }
    locked->Pitch = static_cast<INT>(m_pitch);
    m_locked = true;
    // The caller can now write through pBits, so neither flag can be relied on until unlock
    // recomputes them.
    m_opaque = false;
    m_uniform = false;
    return D3D_OK;
}

HRESULT PixelStore::unlock() {
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    refresh();
    return D3D_OK;
}

bool PixelStore::openContext() {
    if (m_locked || m_contextOpen || m_format == D3DFMT_DXT1) return false;
    settleFill();
    m_contextOpen = true;
    return true;
}

void PixelStore::refresh() {
    settleFill();
    if (m_format == D3DFMT_DXT1) {
        decodeDxt(D3DFMT_DXT1, reinterpret_cast<const std::uint8_t*>(m_words.data()), m_pitch, m_width, m_height,
                  m_decoded.data(), m_width);
    } else if (m_format == D3DFMT_X8R8G8B8) {
        // Callers may leave anything in the unused byte.
        for (std::uint32_t& p : m_words) p |= 0xFF000000u;
    }
    const std::uint32_t* t = texels();
    std::uint32_t alpha = 0xFF000000u, differs = 0;
    for (std::size_t i = 0, n = static_cast<std::size_t>(m_width) * m_height; i < n; ++i) {
        // The AND keeps 0xFF only if every alpha is 255; a single 0x80 leaves 0x80000000.
        alpha &= t[i];
        differs |= t[i] ^ t[0];
    }
    m_opaque = alpha == 0xFF000000u;
    m_uniform = differs == 0;
}

}  // namespace d3d9
