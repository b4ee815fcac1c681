// The D3DX subset: PNG textures from memory, empty textures, surface loads.
#include "Direct3D9/D3DX9.h"
#include "Support/DeviceFixture.h"
#include "Support/GoldenImage.h"

#include "Support/TestEnvironment.h"

#include <algorithm>
#include <string>

namespace d3d9test {
namespace {

// These tests create textures through D3DX and lock them to compare the stored texels with values
// worked out from the source pixels. The PNG tests start from a picture made by sample, which
// pngBytes writes to a temporary file and reads back as the bytes handed to the loader. What comes
// out is copied by level into the same picture type, so whole pixel arrays can be compared. The
// last test needs no file: it creates an empty texture and fills part of it from a byte array. The
// tests release each texture and surface they obtain themselves.
class D3DX : public DeviceTest {
protected:
    // The bytes of a PNG file holding `picture`.
    std::string pngBytes(const d3d9testing::Picture& picture, bool withAlpha) {
        // The name is the same on each call, so a later picture replaces the earlier file; strings
        // already returned keep their own bytes.
        const auto path = m_temp / "image.png";
        EXPECT_TRUE(writePng(path, picture, withAlpha));
        return testsupport::readFile(path);
    }

    // Level `level` of a texture as a picture.
    d3d9testing::Picture level(IDirect3DTexture9* texture, UINT level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        d3d9testing::Picture out;
        out.width = static_cast<int>(desc.Width);
        out.height = static_cast<int>(desc.Height);
        D3DLOCKED_RECT locked{};
        // A fatal ASSERT needs a function returning void, so a failed lock is only recorded here.
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Rows start Pitch bytes apart, which may be more than the width times four, so the
            // step is made in bytes before the cast. Reading 32-bit words limits this helper to
            // formats of four bytes a texel.
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            out.pixels.insert(out.pixels.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
        return out;
    }

    testsupport::TempDir m_temp;
};

d3d9testing::Picture sample(int width, int height) {
    d3d9testing::Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Column 0 is fully transparent yet keeps its colour; elsewhere alpha falls by 40 a
            // row. Pixel (2, 1) is alpha 215, red 80, green 70, blue 17, or 0xD7504611. Channels
            // stay within a byte up to x = 6 and y = 3, which covers the pictures whose pixels are
            // compared.
            const std::uint32_t alpha = (x == 0) ? 0 : 255 - 40 * y;
            p.pixels.push_back(alpha << 24 | (40u * x) << 16 | (70u * y) << 8 | 0x11u);
        }
    }
    return p;
}

TEST_F(D3DX, PngWithTransparencyBecomesA8R8G8B8WithAFullChain) {
    const auto picture = sample(5, 3);
    const std::string png = pngBytes(picture, true);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    // The zero after the two sizes asks for a full mip chain, and the zero colour key turns keying
    // off.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, png.data(), static_cast<UINT>(png.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, 0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, &info, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    EXPECT_EQ(texture->GetLevelCount(), 3u);  // 5x3, 2x1, 1x1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // Whole words are compared, so the colour under the transparent column must survive loading
    // too.
    EXPECT_EQ(level(texture, 0).pixels, picture.pixels);

    // Level 1, pixel 1: the average of the 2x2 block at (2, 0).
    const auto next = level(texture, 1);
    ASSERT_EQ(next.width, 2);
    for (int shift = 0; shift < 32; shift += 8) {
        // Starting at 2 makes the division by 4 round to nearest. For red the block holds 80, 120,
        // 80 and 120, so 402 / 4 gives 100. Alpha is averaged like any other channel and does not
        // weight the colours.
        std::uint32_t sum = 2;
        for (int y = 0; y < 2; ++y)
            for (int x = 2; x < 4; ++x) sum += (picture.at(x, y) >> shift) & 0xFF;
        EXPECT_EQ((next.at(1, 0) >> shift) & 0xFF, sum / 4) << shift;
    }
    texture->Release();
}

TEST_F(D3DX, OpaquePngBecomesX8R8G8B8AndColourKeysCutHoles) {
    auto picture = sample(4, 4);
    // The file will carry no alpha, and the texels read back are expected to have 0xFF in their
    // top byte.
    for (auto& p : picture.pixels) p |= 0xFF000000u;
    const std::string png = pngBytes(picture, false);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_device, png.data(), static_cast<UINT>(png.size()), &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(level(texture, 0).pixels, picture.pixels);
    texture->Release();

    // Red encodes the column and green the row, so this key, 0xFF504611, matches one pixel only.
    const D3DCOLOR key = picture.at(2, 1);
    // D3DX_FROM_FILE takes the level count from the file, and a PNG holds a single image, hence
    // one level.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, png.data(), static_cast<UINT>(png.size()), 0, 0,
                                                  D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, key, nullptr, nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    const auto keyed = level(texture, 0);
    EXPECT_EQ(keyed.at(2, 1), 0u);
    EXPECT_EQ(keyed.at(1, 1), picture.at(1, 1));
    texture->Release();
}

TEST_F(D3DX, DataThatIsNotAGoodPngIsRefused) {
    const std::string png = pngBytes(sample(16, 16), true);
    // In the last case the 16 bytes kept are the signature and the first chunk's length and type,
    // so the damage begins in that chunk's data while the total size stays the same.
    const std::string cases[] = {
        "",
        "DDS |this is not a png file at all",
        png.substr(0, 8),  // the signature alone
        png.substr(0, png.size() / 2),  // cut short
        png.substr(0, 16) + std::string(png.size() - 16, '\x5a'),  // damaged after the signature
    };
    for (const std::string& bytes : cases) {
        // A pointer that is not null shows that a failing call itself writes null; it is never
        // dereferenced.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileInMemory(m_device, bytes.data(), static_cast<UINT>(bytes.size()), &texture),
                  D3DXERR_INVALIDDATA)
            << bytes.size() << " bytes";
        EXPECT_EQ(texture, nullptr);
    }
}

TEST_F(D3DX, EmptyTexturesAndSurfaceLoads) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_device, 4, 2, 0, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);  // the nearest format the device holds
    EXPECT_EQ(texture->GetLevelCount(), 3u);

    // Two rows of four 24-bit pixels (blue, green, red), loaded from the second column on.
    const std::uint8_t rows[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                      {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    // Right and bottom edges are exclusive: columns 1 and 2 of both rows go to the top left 2 x 2
    // texels.
    const RECT source{1, 0, 3, 2}, dest{0, 0, 2, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, &dest, rows, D3DFMT_R8G8B8, 12, nullptr, &source,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    const auto pixels = level(texture, 0);
    // Source column 1 of the first row holds bytes 4, 5, 6 as blue, green, red. The next check
    // reads column 2 of the second row, bytes 19, 20, 21, or 0x13, 0x14, 0x15.
    EXPECT_EQ(pixels.at(0, 0), 0xFF060504u);
    EXPECT_EQ(pixels.at(1, 1), 0xFF151413u);
    // Five pixels of three bytes need 15 bytes, more than the 12-byte row holds.
    const RECT tooWide{0, 0, 5, 1};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, rows, D3DFMT_R8G8B8, 12, nullptr, &tooWide,
                                        D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    surface->Release();
    texture->Release();
}

}  // namespace
}  // namespace d3d9test
