/*
 * Turns picture files into Direct3D 9 textures, by way of a mipmap chain kept in memory. Load
 * leaves either the PNG bytes or the filled levels; the device texture is made from them at the
 * first bind and kept. Re-colouring replaces the levels, rewrites the device texture if there is
 * one and drops the cut tiles, which are made again from the new levels when bound. The held
 * picture and palette are passed between threads under m_pendingLock; the levels and device
 * textures have no lock, so that work belongs to the drawing thread.
 */
#include "Stage/AGTexture.h"

#include "Direct3D9/D3DX9.h"
#include "Stage/PCEngine.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <cstring>

// The pixels must hold width x height x 4 bytes.
std::vector<AGTexture::Level> buildMipChain(std::uint32_t width, std::uint32_t height,
                                            std::vector<std::uint8_t> pixels) {
    std::vector<AGTexture::Level> levels;
    levels.push_back({width, height, std::move(pixels)});
    // Runs until both sides are 1, with the shorter side held at 1 meanwhile: 8 x 2 gives 4 x 1, 2
    // x 1 and 1 x 1.
    while (levels.back().width > 1 || levels.back().height > 1) {
        const AGTexture::Level& above = levels.back();
        AGTexture::Level next;
        next.width = std::max(above.width / 2, 1u);
        next.height = std::max(above.height / 2, 1u);
        next.bytes.resize(std::size_t{next.width} * next.height * 4);
        for (std::uint32_t y = 0; y < next.height; ++y)
            for (std::uint32_t x = 0; x < next.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (std::uint32_t dy = 0; dy < 2; ++dy)
                        for (std::uint32_t dx = 0; dx < 2; ++dx) {
                            // The clamp matters once a side is 1: that row or column is read
                            // twice, so the sum still has four samples. For an odd side such as 5,
                            // the half is 2 and the last column is left out.
                            const std::uint32_t sx = std::min(x * 2 + dx, above.width - 1);
                            const std::uint32_t sy = std::min(y * 2 + dy, above.height - 1);
                            sum += above.bytes[(std::size_t{sy} * above.width + sx) * 4 + c];
                        }
                    // Adding 2 rounds to nearest: 10, 11, 11 and 11 sum to 43 and give 11, where
                    // plain division gives 10.
                    next.bytes[(std::size_t{y} * next.width + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
        // This may move the vector's storage, so the reference `above` must not be used after it.
        levels.push_back(std::move(next));
    }
    return levels;
}

void AGTexture::Load(AGMemBuffer& buffer) {
    if (m_loaded) return;
    if (isPngPicture(buffer)) {
        m_png.assign(buffer.current(), buffer.current() + buffer.remaining());
    } else {
        AGRawPicture picture = readRawPicture(buffer);
        setPixels(picture.width, picture.height, std::move(picture.pixels), picture.dxt1);
    }
    // Set last, so a picture that raises leaves the texture open to another Load.
    m_loaded = true;
}

void AGTexture::setPixels(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels, bool dxt1) {
    // The device holds DXT1 only in whole 4 x 4 blocks: other sizes stay uncompressed.
    m_dxt1 = dxt1 && width % 4 == 0 && height % 4 == 0;
    m_levels = buildMipChain(width, height, std::move(pixels));
    if (!m_dxt1) return;
    // Encoding comes after the whole chain is built, so the smaller levels are filtered from full
    // pixels and not from compressed ones. A 2 x 2 or 1 x 1 level still takes one whole 8-byte
    // block.
    for (Level& level : m_levels) {
        std::vector<std::uint8_t> blocks(dxt1Size(level.width, level.height));
        encodeDxt1(level.bytes.data(), level.width, level.height, level.width * 4, blocks.data(),
                   ((level.width + 3) / 4) * 8);
        level.bytes = std::move(blocks);
    }
}

bool AGTexture::openWithPalette(const std::string& imageName, const std::string& palettePath) {
    {
        // An early test that saves reading the files when a re-colouring is already held. The lock
        // is let go during the reading so that the drawing thread does not wait on the disk, which
        // is why the test is made again before storing.
        FScopedLock guard(m_pendingLock);
        if (m_pendingPicture) return false;
    }
    // "face.png" becomes "face.pic"; a name without a dot just gains the extension.
    const std::size_t dot = imageName.rfind('.');
    const std::string picturePath = (dot == std::string::npos ? imageName : imageName.substr(0, dot)) + ".pic";
    std::unique_ptr<AGFile> picture = AGResourceManager::openFile(picturePath);
    auto paletteBytes = AGResourceManager::readFile(palettePath);
    if (!paletteBytes) return false;
    auto palette = std::make_unique<AGFile>(std::move(*paletteBytes), palettePath);
    // Steps over the header. A file shorter than 24 bytes is skipped to its end and leaves a
    // palette without entries.
    palette->skip(std::min<std::uint32_t>(24, palette->size()));
    FScopedLock guard(m_pendingLock);
    if (m_pendingPicture) return false;  // another thread got there first
    m_pendingPicture = std::move(picture);
    m_pendingPalette = std::move(palette);
    return true;
}

bool AGTexture::hasPendingPalette() const {
    FScopedLock guard(m_pendingLock);
    return m_pendingPicture != nullptr;
}

void AGTexture::finishPaletteUpload() {
    std::unique_ptr<AGFile> picture, palette;
    {
        // Both files move to locals, so the lock is not held while decoding, a raise below frees
        // them, and a new re-colouring can be queued meanwhile.
        FScopedLock guard(m_pendingLock);
        picture = std::move(m_pendingPicture);
        palette = std::move(m_pendingPalette);
    }
    if (!picture) return;
    if (isPngPicture(*picture)) picture->raiseFormatError("a PNG picture cannot be re-coloured");
    AGRawPicture raw = readRawPicture(*picture, *palette);
    // The same block-size rule as in setPixels; the two must agree or the form test below would
    // refuse matching pictures. The tests come before setPixels because an existing device texture
    // has a fixed size and format.
    const bool dxt1 = raw.dxt1 && raw.width % 4 == 0 && raw.height % 4 == 0;
    if (isPng() || m_levels.empty() || raw.width != m_levels[0].width || raw.height != m_levels[0].height ||
        dxt1 != m_dxt1)
        picture->raiseFormatError("re-colouring a texture of another size or form");
    setPixels(raw.width, raw.height, std::move(raw.pixels), raw.dxt1);
    // Without a device texture yet, the new levels go up at the first bind.
    if (m_device) writeLevels(m_device);
    releaseTileTextures();  // cut again from the new colours
}

AGTexture::~AGTexture() {
    if (m_device) m_device->Release();
    releaseTileTextures();
}

void AGTexture::createDeviceTexture(IDirect3DDevice9* device) {
    if (isPng()) {
        // A failed decode shows as m_device still null; bind tests for that and tries again next
        // time.
        D3DXCreateTextureFromFileInMemoryEx(device, m_png.data(), static_cast<UINT>(m_png.size()), D3DX_DEFAULT,
                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_FILTER_BOX, 0, nullptr, nullptr, &m_device);
        return;
    }
    if (m_levels.empty()) return;
    // Managed and not dynamic: a device refuses a dynamic texture in the managed pool, and a managed
    // one can be locked to be filled (now and at a re-colouring) and keeps its pixels across a reset.
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(m_levels[0].width, m_levels[0].height, static_cast<UINT>(m_levels.size()), 0,
                                     m_dxt1 ? D3DFMT_DXT1 : D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)) ||
        !texture)
        return;
    writeLevels(texture);
    m_device = texture;
}

namespace {

void writeLevelsOf(IDirect3DTexture9* texture, const std::vector<AGTexture::Level>& levels, bool dxt1) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const AGTexture::Level& level = levels[i];
        D3DLOCKED_RECT locked{};
        // A level that cannot be locked is passed over and the rest are still written.
        if (FAILED(texture->LockRect(static_cast<UINT>(i), &locked, nullptr, 0)) || !locked.pBits) continue;
        // Rows of pixels, or rows of 4 x 4 blocks, at the lock's pitch.
        const std::size_t rowBytes = dxt1 ? std::size_t{(level.width + 3) / 4} * 8 : std::size_t{level.width} * 4;
        // A 16 x 8 DXT1 level is 2 rows of 4 blocks, 32 bytes a row. Rows are copied singly
        // because the pitch may be wider than the row.
        const std::size_t rows = dxt1 ? (level.height + 3) / 4 : level.height;
        for (std::size_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + row * static_cast<std::size_t>(locked.Pitch),
                        level.bytes.data() + row * rowBytes, rowBytes);
        texture->UnlockRect(static_cast<UINT>(i));
    }
}

}  // namespace

void AGTexture::writeLevels(IDirect3DTexture9* texture) const { writeLevelsOf(texture, m_levels, m_dxt1); }

std::uint32_t AGTexture::tileCount() const {
    if (isPng() || m_dxt1 || m_levels.empty() || m_levels[0].height == 0) return 0;
    // A 320 x 32 strip has 10 tiles; 48 x 32 divides to 1 and counts as no strip. Columns past the
    // last whole tile belong to none.
    const std::uint32_t count = m_levels[0].width / m_levels[0].height;
    return count >= 2 ? count : 0;
}

IDirect3DTexture9* AGTexture::tileTexture(IDirect3DDevice9* device) {
    const std::uint32_t count = tileCount();
    if (count == 0 || m_tile < 0) return nullptr;
    // A number past the end picks the last tile: 12 on a strip of 10 becomes 9. The negative
    // starting value means no choice and was turned away above.
    const std::uint32_t tile = std::min(static_cast<std::uint32_t>(m_tile), count - 1);
    m_tileTextures.resize(count, nullptr);
    if (m_tileTextures[tile]) return m_tileTextures[tile];
    const Level& strip = m_levels[0];
    const std::uint32_t side = strip.height;
    std::vector<std::uint8_t> pixels(std::size_t{side} * side * 4);
    // Copies a square out of the strip row by row. With 32-pixel tiles, tile 2 starts 64 pixels,
    // or 256 bytes, into each row.
    for (std::uint32_t y = 0; y < side; ++y)
        std::memcpy(pixels.data() + std::size_t{y} * side * 4,
                    strip.bytes.data() + (std::size_t{y} * strip.width + std::size_t{tile} * side) * 4,
                    std::size_t{side} * 4);
    // The chain is built from the cut tile alone, so its smaller levels take no colour from
    // neighbouring tiles.
    const std::vector<Level> levels = buildMipChain(side, side, std::move(pixels));
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(side, side, static_cast<UINT>(levels.size()), 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &texture, nullptr)) ||
        !texture)
        return nullptr;
    writeLevelsOf(texture, levels, false);
    // The list holds the reference that releaseTileTextures gives back; callers must not release
    // the returned pointer.
    m_tileTextures[tile] = texture;
    return texture;
}

void AGTexture::releaseTileTextures() {
    for (IDirect3DTexture9* texture : m_tileTextures)
        if (texture) texture->Release();
    m_tileTextures.clear();
}

void AGTexture::bind(std::uint32_t stage) {
    PCContextManager* context = PCContextManager::instance();
    IDirect3DDevice9* device = context ? context->m_device : nullptr;
    if (!device) return;
    if (!m_device) createDeviceTexture(device);
    if (!m_device) return;
    IDirect3DTexture9* tile = tileTexture(device);
    // When no tile is chosen or its texture cannot be made, the whole texture is set instead.
    device->SetTexture(stage, tile ? tile : m_device);
    device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // The UV track is evaluated as part of binding, so it stands still while the texture is not
    // bound.
    if (m_controller && m_uvTrack.keyCount() >= 2) m_uvTrack.evaluate(m_controller->m_currentFrame);
}
