// AGTexture: a ".pic" texture (kind 4, cached and shared by name). The PNG form is kept whole
// for the device to decode; the raw form is expanded through its palette and, when the file asks
// for it, encoded to DXT1. Every level of the mipmap chain is filled (each level a box-filtered
// half of the one above), since the device samples all of them under linear mip filtering.
//
// Re-colouring through a palette file takes two steps: openWithPalette reads the raw ".pic" and
// the palette on any thread; finishPaletteUpload, on the drawing thread, expands and uploads them
// over the texture's levels. The palette file is a 24-byte header, then entries of 4 bytes (red,
// green, blue, unused).
#pragma once

#include "Direct3D9/D3D9.h"
#include "Utilities/FSyncWindows.h"
#include "Stage/AGController.h"
#include "Stage/AGPicture.h"
#include "Stage/AGResource.h"
#include "Stage/AGTrackUV.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AGTexture : public AGResource {
public:
    struct Level {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // A8R8G8B8 pixels (rows top-down, width x 4 bytes) or DXT1 blocks.
        std::vector<std::uint8_t> bytes;
    };

    ~AGTexture() override;

    // Reads the file once; later loads of the same object are ignored.
    void Load(AGMemBuffer& buffer) override;
    // Sets the stage's texture (made on the drawing context's device the first time: PNG through
    // D3DX, raw levels written row by row at the lock's pitch) with the linear mip filter.
    // Nothing without a device or when the texture cannot be made.
    void bind(std::uint32_t stage);
    IDirect3DTexture9* deviceTexture() const { return m_device; }

    // Counter cells: a texture whose first level is a strip of square tiles side by side binds
    // only the tile chosen here (cut out with its own mipmap chain the first time it is bound).
    // PNG and DXT1 textures, and textures not at least two tiles wide, bind whole.
    void setTile(std::uint32_t tile) { m_tile = static_cast<std::int32_t>(tile); }
    std::int32_t tile() const { return m_tile; }
    // The number of square tiles in the first level (width / height), 0 when it is no strip.
    std::uint32_t tileCount() const;

    // Any thread: reads the raw ".pic" of `imageName` (its extension replaced by ".pic") and the
    // palette file whole, and holds them for finishPaletteUpload. False when a re-colouring is
    // already pending or the palette file cannot be read (nothing is then held); a missing
    // ".pic" raises the file error.
    bool openWithPalette(const std::string& imageName, const std::string& palettePath);
    // Drawing thread: expands the held ".pic" through the held palette into every level (and the
    // device texture when it exists), then lets both go. Nothing when none is held. Raises the
    // format error, holding nothing more, for a damaged ".pic", an index past the palette, or a
    // picture whose size or form differs from the texture's.
    void finishPaletteUpload();
    bool hasPendingPalette() const;

    bool isPng() const { return !m_png.empty(); }
    bool isDxt1() const { return m_dxt1; }
    const std::vector<std::uint8_t>& png() const { return m_png; }
    const std::vector<Level>& levels() const { return m_levels; }

    // The clock of its UV animation (set by the model; not owned) and the UV track.
    AGController* m_controller = nullptr;
    AGTrackUV m_uvTrack;
    std::uint32_t m_materialValue = 0;

private:
    void createDeviceTexture(IDirect3DDevice9* device);
    // The levels from 32-bit pixels, DXT1-encoded when `dxt1`.
    void setPixels(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels, bool dxt1);
    // Writes every level into the device texture at the lock's pitch.
    void writeLevels(IDirect3DTexture9* texture) const;
    // The device texture of tile m_tile, made when first needed; null when it cannot be.
    IDirect3DTexture9* tileTexture(IDirect3DDevice9* device);
    void releaseTileTextures();

    IDirect3DTexture9* m_device = nullptr;
    std::vector<IDirect3DTexture9*> m_tileTextures;
    std::int32_t m_tile = -1;
    bool m_loaded = false;
    bool m_dxt1 = false;
    std::vector<std::uint8_t> m_png;
    std::vector<Level> m_levels;
    // The held re-colouring (openWithPalette to finishPaletteUpload), under m_pendingLock.
    mutable FMutexWindows m_pendingLock;
    std::unique_ptr<AGFile> m_pendingPicture;
    std::unique_ptr<AGFile> m_pendingPalette;
};

// The mipmap chain of 32-bit pixels (blue, green, red, alpha; rows top-down) down to 1 x 1.
std::vector<AGTexture::Level> buildMipChain(std::uint32_t width, std::uint32_t height,
                                            std::vector<std::uint8_t> pixels);
