// FTextureDX9 (resource kind 9): a texture of the 3D back end, decoded from a ".png" file
// (optionally recoloured through a RIFF palette file) or kept whole as a ".dds" file, from a file
// or a package block, and made into a device texture the first time a frame needs it; applied to
// a texture stage and to the effect texture of its role. Loaded by the thread that loads the
// resources, created and applied by the drawing thread.
//
// RIFF palette file: "RIFF", u32 (ignored), "PAL ", "data", u32 data size n, u32 (ignored), then
// n / 4 - 1 entries of red, green, blue, flags (at most 256 are kept).
#pragma once

#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/Tracks.h"

#include "Direct3D9/D3D9.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class FEffectPool3DDX9;
class FImageInput;

class FTextureDX9 : public GraphicsResource {
public:
    enum State : std::int32_t { k_loading = 0, k_ready = 1, k_failed = 2 };
    // Which effect texture it feeds.
    enum Role : std::int32_t { k_base = 1, k_mask = 5, k_opacity = 6, k_warp = 11, k_secondBase = 12 };
    // The format code of ".dds" data ("DXT1").
    static constexpr D3DFORMAT k_formatDxt = static_cast<D3DFORMAT>(0x31545844u);
    using Palette = std::array<std::array<std::uint8_t, 4>, 256>;  // red, green, blue, fourth byte

    ~FTextureDX9() override;

    void onReadDone(std::uint32_t error, std::uint32_t bytes) override;
    bool isReady() override { return m_loadState == k_ready; }
    // The file read whole; a PNG decoded (a damaged one raises the corrupted-file error), a DDS
    // kept; any other extension raises "i can't load this surface". A file that cannot be opened
    // fails the texture without an error.
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromFileWithPalette(const std::string& name, const std::string& paletteName, bool asynchronous);
    void loadFromPackageByName(const std::string& name, ResourcePackage& package) override;
    void release() override {}

    // The device texture from the decoded pixels, once; a device refusal raises its error.
    bool create(FEffectPool3DDX9& frame);
    bool isCreated() const { return m_created; }
    // SetTexture on `stage` and the effect texture and flags of the role; with the frame's texture
    // animation and a UV track of at least two keys, the UV matrix of the role.
    void apply(FEffectPool3DDX9& frame, std::uint32_t stage, UvTransformTrack* uvTrack);

    // Reads a RIFF palette file into `palette`; "not a pal file" for a wrong tag.
    static void readPaletteFile(const std::string& name, Palette& palette);

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_role = 0;
    IDirect3DTexture9* m_texture = nullptr;
    std::vector<std::uint8_t> m_data;  // decoded pixels (DDS: the file) until the device texture exists
    std::uint32_t m_dataSize = 0;
    bool m_created = false;
    D3DFORMAT m_format = D3DFMT_X8R8G8B8;
    std::int32_t m_bytesPerPixel = 4;
    std::atomic<std::int32_t> m_loadState{k_loading};

    // The image by the (lower-cased) name's extension: PNG decoded, DDS copied.
    void decode(const std::string& name, const std::uint8_t* data, std::uint32_t size, const std::string& paletteName);

private:
    void decodePng(FImageInput& input, const std::string& paletteName);
};
