#include "Direct3D9/PixelStore.h"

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

namespace {

std::uint32_t expand565(std::uint32_t c) {
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Per-channel (2a + b) / 3 or (a + b) / 2 of two opaque colours.
std::uint32_t mixColours(std::uint32_t a, std::uint32_t b, int wa, int wb) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>((ca * wa + cb * wb) / (wa + wb)) << shift;
    }
    return out;
}

}  // namespace

void decodeDxt1(const std::uint8_t* blocks, UINT blockPitch, UINT width, UINT height, std::uint32_t* out,
                UINT outPitchPixels) {
    const UINT blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (UINT by = 0; by < blocksHigh; ++by) {
        const std::uint8_t* block = blocks + by * blockPitch;
        for (UINT bx = 0; bx < blocksWide; ++bx, block += 8) {
            const std::uint32_t c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
            const std::uint32_t indices =
                block[4] | (block[5] << 8) | (block[6] << 16) | (static_cast<std::uint32_t>(block[7]) << 24);
            std::uint32_t palette[4];
            palette[0] = expand565(c0);
            palette[1] = expand565(c1);
            if (c0 > c1) {
                palette[2] = mixColours(palette[0], palette[1], 2, 1);
                palette[3] = mixColours(palette[0], palette[1], 1, 2);
            } else {
                palette[2] = mixColours(palette[0], palette[1], 1, 1);
                palette[3] = 0;  // transparent black
            }
            for (UINT py = 0; py < 4; ++py) {
                const UINT y = by * 4 + py;
                if (y >= height) break;
                for (UINT px = 0; px < 4; ++px) {
                    const UINT x = bx * 4 + px;
                    if (x >= width) break;
                    out[y * outPitchPixels + x] = palette[(indices >> (2 * (py * 4 + px))) & 3];
                }
            }
        }
    }
}

PixelStore::PixelStore(D3DFORMAT format, UINT width, UINT height) : m_format(format), m_width(width), m_height(height) {
    if (format == D3DFMT_DXT1) {
        m_pitch = ((width + 3) / 4) * 8;
        m_words.assign((static_cast<std::size_t>(m_pitch) * ((height + 3) / 4) + 3) / 4, 0);
        m_decoded.assign(static_cast<std::size_t>(width) * height, 0);
        refresh();
    } else {
        m_pitch = width * 4;
        m_words.assign(static_cast<std::size_t>(width) * height, format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u);
        m_opaque = format != D3DFMT_A8R8G8B8;
        m_uniform = true;
    }
}

bool PixelStore::lockable() const {
    return m_format == D3DFMT_A8R8G8B8 || m_format == D3DFMT_X8R8G8B8 || m_format == D3DFMT_DXT1;
}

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
        decodeDxt1(reinterpret_cast<const std::uint8_t*>(m_words.data()), m_pitch, m_width, m_height, m_decoded.data(),
                   m_width);
    } else if (m_format == D3DFMT_X8R8G8B8) {
        for (std::uint32_t& p : m_words) p |= 0xFF000000u;
    }
    const std::uint32_t* t = texels();
    std::uint32_t alpha = 0xFF000000u, differs = 0;
    for (std::size_t i = 0, n = static_cast<std::size_t>(m_width) * m_height; i < n; ++i) {
        alpha &= t[i];
        differs |= t[i] ^ t[0];
    }
    m_opaque = alpha == 0xFF000000u;
    m_uniform = differs == 0;
}

}  // namespace d3d9
