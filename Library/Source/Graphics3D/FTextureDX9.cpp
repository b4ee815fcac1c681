/*
 * Loads an image into memory, turns it into a Direct3D texture and binds it to the effect
 * parameters of its role. Loading and creation are separate steps: the load functions fill m_data
 * through decode and set m_loadState, and create uploads those bytes once a device exists and then
 * drops them. apply runs for each use; the texture flags it leaves in the effect are the ones
 * FMeshDX9 reads when it chooses its shading.
 */
#include "Graphics3D/FTextureDX9.h"

#include "Graphics3D/Animations.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/StreamManager.h"

#include "Direct3D9/D3DX9.h"
#include "Images/FImageInput.h"
#include "Images/FPngDecode.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <cmath>

FTextureDX9::~FTextureDX9() {
    if (m_texture) m_texture->Release();
}

// The empty palette name means that an indexed image uses the palette stored inside it.
void FTextureDX9::loadFromFile(const std::string& name, bool asynchronous) {
    loadFromFileWithPalette(name, std::string(), asynchronous);
}

void FTextureDX9::loadFromFileWithPalette(const std::string& name, const std::string& paletteName, bool) {
    // Always read synchronously: the decode needs the whole file.
    m_loadState = k_loading;
    // A file that can't be read only sets the failed state, whereas bad contents also raise an
    // error, so callers have to handle both.
    const StreamHolder stream = readWholeFile(name);
    if (!stream) {
        m_loadState = k_failed;
        return;
    }
    ResourceCursor& data = stream->values();
    try {
        decode(name, data.begin(), data.size(), paletteName);
    } catch (...) {
        // The state is settled before the error goes on; otherwise the texture would stay in the
        // loading state after the exception.
        m_loadState = k_failed;
        throw;
    }
    m_loadState = k_ready;
}

void FTextureDX9::loadFromPackageByName(const std::string& name, ResourcePackage& package) {
    m_loadState = k_loading;
    // The package is searched by the hash of the name, but decode still needs the name itself,
    // since its extension selects the format.
    auto block = package.findBlock(HashResourceName(name));
    if (!block) {
        m_loadState = k_failed;
        return;
    }
    try {
        decode(name, block->begin(), block->size(), std::string());
    } catch (...) {
        m_loadState = k_failed;
        throw;
    }
    m_loadState = k_ready;
}

// Completes a read only while the state is still loading; a late or repeated call ends in the
// failed state. A read of any other length than m_dataSize counts as failed too, and its partial
// data is dropped.
void FTextureDX9::onReadDone(std::uint32_t error, std::uint32_t bytes) {
    if (error != 0 || m_loadState != k_loading) {
        m_loadState = k_failed;
        return;
    }
    if (bytes == m_dataSize) {
        m_loadState = k_ready;
    } else {
        m_data.clear();
        m_loadState = k_failed;
    }
}

void FTextureDX9::decode(const std::string& name, const std::uint8_t* data, std::uint32_t size,
                         const std::string& paletteName) {
    // The extension is matched in lower case and anywhere in the name, so "Wall.PNG" is taken as
    // PNG. PNG is tested first and wins if both extensions occur. The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos) {
        FMemoryImageInput input(data, size);
        decodePng(input, paletteName);
    } else if (lower.find(".dds") != std::string::npos) {
        // The file is kept whole, header included, because D3DX parses it in create. Width and
        // height stay unset until then.
        m_data.assign(data, data + size);
        m_dataSize = size;
        m_format = k_formatDxt;
    } else {
        raiseError(beginError(F_SOURCE_TAG) << "i can't load this surface");
    }
}

// Leaves tightly packed rows in m_data. m_format and m_bytesPerPixel must agree with them, since
// create derives the row length from both.
void FTextureDX9::decodePng(FImageInput& input, const std::string& paletteName) {
    FPngRows png;
    decodePngRows(input, true, png);
    m_width = static_cast<std::int32_t>(png.width);
    m_height = static_cast<std::int32_t>(png.height);
    m_format = D3DFMT_X8R8G8B8;
    m_bytesPerPixel = 4;
    const std::size_t pixels = std::size_t{png.width} * png.height;
    // A named RIFF palette is read (and makes the texture a base texture) whatever the image;
    // only an indexed image takes its colours from it.
    Palette palette{};
    if (!paletteName.empty()) {
        readPaletteFile(paletteName, palette);
        m_role = k_base;
    } else if (png.indexed) {
        // Colours are stored in red, green, blue order with a fourth byte of 0, the same layout
        // readPaletteFile gives.
        for (std::size_t i = 0; i < png.palette.size(); ++i)
            palette[i] = {png.palette[i][0], png.palette[i][1], png.palette[i][2], 0};
    }
    if (png.indexed) {
        // Each index becomes blue, green, red, fourth byte from the palette; indices past the
        // palette are black.
        m_data.resize(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i) {
            // Direct3D keeps these formats with blue in the lowest byte, so the entry is reversed:
            // the colour 10, 20, 30 with fourth byte 0 is stored as 30, 20, 10, 0.
            const auto& e = palette[png.pixels[i]];
            m_data[4 * i] = e[2];
            m_data[4 * i + 1] = e[1];
            m_data[4 * i + 2] = e[0];
            m_data[4 * i + 3] = e[3];
        }
    } else if (png.colorType == 2 && png.bitDepth == 8) {
        // 24-bit images stay three bytes a pixel (blue, green, red).
        m_format = D3DFMT_R8G8B8;
        m_bytesPerPixel = 3;
        m_data.resize(pixels * 3);
        // The decoded pixels are four bytes apart, and only the first three of each are kept: a 2
        // x 1 image shrinks from 8 bytes to 6.
        for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&m_data[3 * i], &png.pixels[4 * i], 3);
    } else {
        // The remaining kinds already have the four bytes a pixel set above, so the buffer is
        // moved instead of copied.
        m_data = std::move(png.pixels);
    }
    m_dataSize = static_cast<std::uint32_t>(m_data.size());
}

// Walks the RIFF palette layout in order: the RIFF tag and size, the form type, the data tag and
// size, then a version and entry count before the colours. Entries the file doesn't supply keep
// the caller's values.
void FTextureDX9::readPaletteFile(const std::string& name, Palette& palette) {
    const StreamHolder stream = readWholeFile(name);
    if (!stream) raiseError(beginError(F_SOURCE_TAG) << "not a pal file");
    ResourceCursor& c = stream->values();
    // Too few bytes counts as a mismatch, so a truncated file raises the same palette error as a
    // wrong one.
    auto tag = [&c](const char* expected) {
        char t[4] = {};
        if (c.remaining() < 4) return false;
        c.readBytes(t, 4);
        return std::memcmp(t, expected, 4) == 0;
    };
    if (!tag("RIFF")) raiseError(beginError(F_SOURCE_TAG) << "not a pal file");
    c.readU32();
    if (!tag("PAL ")) raiseError(beginError(F_SOURCE_TAG) << "not a pal file");
    if (!tag("data")) raiseError(beginError(F_SOURCE_TAG) << "not a pal file");
    const std::uint32_t size = c.readU32();
    // Version and entry count are skipped; the number of entries is worked out from the chunk size
    // instead.
    c.readU32();
    // The entries the data chunk announces, no more than the palette holds nor the file has.
    std::uint64_t entries = size / 4 > 0 ? size / 4 - 1 : 0;
    // The one entry subtracted above accounts for the four bytes just skipped: a chunk of 1028
    // bytes gives 257 - 1 = 256 colours. The guard against sizes below 4 keeps the subtraction
    // from wrapping.
    entries = std::min<std::uint64_t>({entries, palette.size(), c.remaining() / 4});
    for (std::uint64_t i = 0; i < entries; ++i)
        for (auto& b : palette[i]) b = c.readU8();
}

// Can be called repeatedly: it returns true at once when the texture exists, and false while the
// data or the device is not ready, so the caller may try again. Direct3D failures raise instead.
bool FTextureDX9::create(FEffectPool3DDX9& frame) {
    if (m_created) return true;
    if (m_loadState != k_ready || !frame.m_device) return false;
    if (m_format == k_formatDxt) {
        if (FAILED(D3DXCreateTextureFromFileInMemory(frame.m_device, m_data.data(), static_cast<UINT>(m_data.size()),
                                                     &m_texture)))
            raiseError(beginError(F_SOURCE_TAG) << "i can't read this DXT texture");
        // The dimensions are read back from level 0, because decode did not look into the file's
        // header.
        D3DSURFACE_DESC desc{};
        m_texture->GetLevelDesc(0, &desc);
        m_width = static_cast<std::int32_t>(desc.Width);
        m_height = static_cast<std::int32_t>(desc.Height);
    } else {
        // A managed texture survives a device reset; level 0 is filled once.
        if (FAILED(D3DXCreateTexture(frame.m_device, static_cast<UINT>(m_width), static_cast<UINT>(m_height), 0, 0,
                                     m_format, D3DPOOL_MANAGED, &m_texture)))
            raiseError(beginError(F_SOURCE_TAG) << "i can't read this texture");
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(m_texture->GetSurfaceLevel(0, &surface)))
            raiseError(beginError(F_SOURCE_TAG) << "i can't get texture surface level");
        const RECT source{0, 0, m_width, m_height};
        // The row length has no padding: an image 10 pixels wide with 3 bytes a pixel has rows of
        // 30 bytes. The source rectangle covers the whole image, so nothing is scaled.
        const HRESULT hr = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, m_data.data(), m_format,
                                                     static_cast<UINT>(m_width * m_bytesPerPixel), nullptr, &source,
                                                     D3DX_FILTER_NONE, 0);
        // Released before the result is tested, so the surface reference is not lost when the
        // error is raised.
        surface->Release();
        if (FAILED(hr)) raiseError(beginError(F_SOURCE_TAG) << "i can't load this surface");
    }
    // The pixels now live in the texture, so the memory is given back. m_created must be set with
    // this, as a second pass would find no data to upload.
    m_data.clear();
    m_data.shrink_to_fit();
    m_created = true;
    return true;
}

namespace {

// The texture matrix of a UV block for two-component coordinates (u, v, 1): about the pivot,
// scaled, rotated, then moved by the offset.
D3DXMATRIX uvMatrix(const UvParameters& p) {
    // Row 2 holds the translation, since the third component of a coordinate is 1. With a = 2, b =
    // 1, no rotation or offset and the pivot at 0.5, 0.5, it becomes 0.5 - 1 = -0.5 for u: u = 0.5
    // stays at 0.5, while u = 1 goes to 1.5.
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    D3DXMATRIX m{};
    m.m[0][0] = p.a * c;
    m.m[0][1] = p.a * s;
    m.m[1][0] = -p.b * s;
    m.m[1][1] = p.b * c;
    const float px = p.centreX, py = p.centreY;
    m.m[2][0] = px - (px * m.m[0][0] + py * m.m[1][0]) + p.c;
    m.m[2][1] = py - (px * m.m[0][1] + py * m.m[1][1]) + p.d;
    m.m[2][2] = 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

// Binds the texture to the device stage and, by role, to the matching effect parameter with its
// enable flag. Without an effect only the stage is set.
void FTextureDX9::apply(FEffectPool3DDX9& frame, std::uint32_t stage, UvTransformTrack* uvTrack) {
    if (frame.m_device) frame.m_device->SetTexture(stage, m_texture);
    ID3DXEffect* effect = frame.effect();
    if (!effect) return;
    using H = EffectHandles;
    switch (m_role) {
        case k_base:
            effect->SetTexture(frame.parameter(H::k_texBase), m_texture);
            effect->SetBool(frame.parameter(H::k_bBaseTex), TRUE);
            break;
        case k_mask:
            effect->SetTexture(frame.parameter(H::k_texMask), m_texture);
            effect->SetBool(frame.parameter(H::k_bMaskTex), TRUE);
            break;
        case k_opacity:
            effect->SetTexture(frame.parameter(H::k_texOpac), m_texture);
            effect->SetBool(frame.parameter(H::k_bOpacTex), TRUE);
            break;
        case k_warp:
            effect->SetTexture(frame.parameter(H::k_texWarp), m_texture);
            effect->SetBool(frame.parameter(H::k_bWarpTex), TRUE);
            break;
        case k_secondBase:
            effect->SetTexture(frame.parameter(H::k_texBase2), m_texture);
            effect->SetBool(frame.parameter(H::k_bBaseTex2), TRUE);
            break;
        default:
            break;
    }
    // Has to come after the switch, because it overrides the flag just set there. Missing settings
    // count as textures off; the mask and warp flags are left alone.
    if (!frame.m_renderSettings || !frame.m_renderSettings->m_flags[0]) {
        effect->SetBool(frame.parameter(H::k_bBaseTex), FALSE);
        effect->SetBool(frame.parameter(H::k_bBaseTex2), FALSE);
        effect->SetBool(frame.parameter(H::k_bOpacTex), FALSE);
    }
    // One key has nothing to move towards, so animation needs at least two keys as well as a
    // running texture animation to supply the frame.
    if (frame.m_textureAnimation && uvTrack && uvTrack->keyCount() >= 2) {
        // Starting from the defaults gives every field of the block a value before the track is
        // evaluated.
        UvParameters p = defaultUvParameters();
        uvTrack->evaluate(frame.m_textureAnimation->m_controller.currentFrame(), p);
        const D3DXMATRIX m = uvMatrix(p);
        // Base, opacity and second base each have their own matrix, so they can move
        // independently; mask and warp have none.
        if (m_role == k_base) effect->SetMatrix(frame.parameter(H::k_mUvMatD1), &m);
        if (m_role == k_opacity) effect->SetMatrix(frame.parameter(H::k_mUvMatOp), &m);
        if (m_role == k_secondBase) effect->SetMatrix(frame.parameter(H::k_mUvMatD2), &m);
        effect->SetBool(frame.parameter(H::k_bUvAnim), TRUE);
    } else {
        effect->SetBool(frame.parameter(H::k_bUvAnim), FALSE);
    }
}
