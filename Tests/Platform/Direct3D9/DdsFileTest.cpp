// DDS textures through D3DX: every format read, sampled by the device texel for texel against an
// independent decode of the file (libsquish for the blocks, the source pixels for the rest);
// the blocks of DXT1 kept as they are; damaged files and kinds not read refused.
#include "Direct3D9/D3DX9.h"
#include "Support/DdsBytes.h"
#include "Support/DeviceFixture.h"

#include <squish.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

namespace d3d9test {
namespace {

using testsupport::DdsFormat;
namespace ddsformat = testsupport::ddsformat;

class DdsFile : public DeviceTest {
protected:
    // Level `level` as the device samples it, A8R8G8B8 row by row: each texel drawn to a pixel
    // of its own, once for its colour and once for its alpha (as grey).
    std::vector<std::uint32_t> sampled(IDirect3DTexture9* texture, UINT level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        m_device->SetTexture(0, texture);
        m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        m_device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, level);
        // A level of a side that is not a power of two is drawn at a little less than half the
        // size of the one above; the bias keeps the device on it.
        const float bias = -0.5f;
        m_device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(bias));
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        const auto draw = [&](DWORD argument) {
            m_device->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
            drawRect(-0.5f, -0.5f, desc.Width - 0.5f, desc.Height - 0.5f, 0xFFFFFFFFu);
            return picture();
        };
        const auto colours = draw(D3DTA_TEXTURE);
        const auto alphas = draw(D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTexture(0, nullptr);
        std::vector<std::uint32_t> out;
        for (UINT y = 0; y < desc.Height; ++y) {
            for (UINT x = 0; x < desc.Width; ++x) {
                const int ix = static_cast<int>(x), iy = static_cast<int>(y);
                out.push_back((alphas.at(ix, iy) & 0xFFu) << 24 | (colours.at(ix, iy) & 0xFFFFFFu));
            }
        }
        return out;
    }

    IDirect3DTexture9* create(const std::string& bytes, D3DXIMAGE_INFO* info = nullptr,
                              D3DFORMAT format = D3DFMT_UNKNOWN, D3DCOLOR colourKey = 0, UINT width = D3DX_DEFAULT,
                              HRESULT expected = D3D_OK) {
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, bytes.data(), static_cast<UINT>(bytes.size()), width,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, colourKey, info, nullptr, &texture),
                  expected);
        if (SUCCEEDED(expected)) return texture;
        EXPECT_EQ(texture, nullptr);
        return nullptr;
    }
};

struct Level {
    std::uint32_t width, height;
    std::string data;
    std::vector<std::uint32_t> texels;  // A8R8G8B8, as a device sampling the file's format returns them
};

bool isBlocks(const DdsFormat& format) { return std::string(format.fourCc).starts_with("DXT"); }

// A channel of `bits` bits widened to 8 by repeating it.
std::uint32_t widened(std::uint32_t value, int bits) {
    std::uint32_t out = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) out = out << bits | value;
    return (out >> (filled - 8)) & 0xFF;
}

// A texel of random channels that the format holds exactly (luminance grey, alpha black, no
// alpha opaque).
std::uint32_t representable(const DdsFormat& format, std::mt19937& random) {
    const auto draw = [&](std::uint32_t mask) -> std::uint32_t {
        if (mask == 0) return 0;
        const int bits = std::popcount(mask);
        return widened(random() & ((1u << bits) - 1), bits);
    };
    const std::uint32_t red = draw(format.red);
    const bool luminance = (format.flags & 0x20000) != 0;
    const std::uint32_t green = luminance ? red : draw(format.green), blue = luminance ? red : draw(format.blue);
    const std::uint32_t alpha = format.alpha ? draw(format.alpha) : 0xFF;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// A level of random content: random blocks, decoded by libsquish (DXT2 and DXT4 as the DXT3 and
// DXT5 they are laid out as), or random representable pixels.
Level randomLevel(const DdsFormat& format, std::uint32_t width, std::uint32_t height, std::mt19937& random) {
    Level level{width, height, {}, std::vector<std::uint32_t>(std::size_t{width} * height)};
    if (!isBlocks(format)) {
        for (std::uint32_t& t : level.texels) t = representable(format, random);
        level.data = testsupport::ddsPixels(format, level.texels);
        return level;
    }
    const std::string code = format.fourCc;
    const int flags = code == "DXT1"                       ? squish::kDxt1
                      : (code == "DXT2" || code == "DXT3") ? squish::kDxt3
                                                           : squish::kDxt5;
    const std::size_t blockBytes = code == "DXT1" ? 8 : 16;
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            std::string block(blockBytes, '\0');
            for (char& c : block) c = static_cast<char>(random());
            level.data += block;
            std::uint8_t rgba[16][4];
            squish::Decompress(&rgba[0][0], block.data(), flags);
            for (std::uint32_t i = 0; i < 16; ++i) {
                const std::uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= width || y >= height) continue;
                level.texels[std::size_t{y} * width + x] = std::uint32_t{rgba[i][3]} << 24 |
                                                           std::uint32_t{rgba[i][0]} << 16 |
                                                           std::uint32_t{rgba[i][1]} << 8 | rgba[i][2];
            }
        }
    }
    return level;
}

std::vector<Level> randomChain(const DdsFormat& format, std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Level> levels;
    for (;;) {
        levels.push_back(randomLevel(format, width, height, random));
        if (width == 1 && height == 1) return levels;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
}

std::string file(const DdsFormat& format, const std::vector<Level>& levels) {
    std::string bytes =
        testsupport::ddsHeader(levels[0].width, levels[0].height, static_cast<std::uint32_t>(levels.size()), format);
    for (const Level& l : levels) bytes += l.data;
    return bytes;
}

TEST_F(DdsFile, EveryFormatSamplesAsItsDecodedTexelsAtEveryLevel) {
    // 16 x 8 has levels of 4 x 2, 2 x 1 and 1 x 1, each inside one block; 6 x 6 DXT1 has
    // partial blocks, which the device's DXT1 textures do not, and is decoded.
    const struct {
        const DdsFormat& format;
        std::uint32_t width, height;
        D3DFORMAT named, made;  // the file's format; the texture's
    } cases[] = {
        {ddsformat::dxt1, 16, 8, D3DFMT_DXT1, D3DFMT_DXT1},
        {ddsformat::dxt1, 6, 6, D3DFMT_DXT1, D3DFMT_A8R8G8B8},
        {ddsformat::dxt2, 16, 8, D3DFMT_DXT2, D3DFMT_A8R8G8B8},
        {ddsformat::dxt3, 16, 8, D3DFMT_DXT3, D3DFMT_A8R8G8B8},
        {ddsformat::dxt4, 16, 8, D3DFMT_DXT4, D3DFMT_A8R8G8B8},
        {ddsformat::dxt5, 16, 8, D3DFMT_DXT5, D3DFMT_A8R8G8B8},
        {ddsformat::a8r8g8b8, 16, 8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {ddsformat::x8r8g8b8, 16, 8, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
        {ddsformat::a8b8g8r8, 16, 8, D3DFMT_A8B8G8R8, D3DFMT_A8R8G8B8},
        {ddsformat::r8g8b8, 5, 3, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
        {ddsformat::r5g6b5, 16, 8, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8},
        {ddsformat::x1r5g5b5, 16, 8, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8},
        {ddsformat::a1r5g5b5, 16, 8, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8},
        {ddsformat::a4r4g4b4, 16, 8, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8},
        {ddsformat::l8, 7, 5, D3DFMT_L8, D3DFMT_X8R8G8B8},
        {ddsformat::a8l8, 16, 8, D3DFMT_A8L8, D3DFMT_A8R8G8B8},
        {ddsformat::a8, 16, 8, D3DFMT_A8, D3DFMT_A8R8G8B8},
        {ddsformat::a8r8g8b8ByNumber, 4, 4, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
    };
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.name << " " << c.width << " x " << c.height);
        const std::vector<Level> levels = randomChain(c.format, c.width, c.height, seed++);
        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* texture = create(file(c.format, levels), &info);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(info.Format, c.named);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
        EXPECT_EQ(info.MipLevels, levels.size());
        ASSERT_EQ(texture->GetLevelCount(), levels.size());
        for (UINT i = 0; i < levels.size(); ++i) {
            D3DSURFACE_DESC desc{};
            texture->GetLevelDesc(i, &desc);
            EXPECT_EQ(desc.Format, c.made);
            EXPECT_EQ(desc.Width, levels[i].width);
            EXPECT_EQ(desc.Height, levels[i].height);
            EXPECT_EQ(sampled(texture, i), levels[i].texels) << "level " << i;
        }
        texture->Release();
    }
}

TEST_F(DdsFile, Dxt1FilesKeepTheirBlocksAndFewerLevelsMayBeAsked) {
    using testsupport::dxt1Block;
    // 8 x 4: two blocks, then 4 x 2, 2 x 1 and 1 x 1, one block each.
    const std::string levels[] = {dxt1Block(0xF800) + dxt1Block(0x07E0), dxt1Block(0x001F), dxt1Block(0xFFFF),
                                  dxt1Block(0x8410)};
    const std::string dds =
        testsupport::ddsBytes(8, 4, 4, "DXT1", levels[0] + levels[1] + levels[2] + levels[3] + "trailing bytes");
    IDirect3DTexture9* texture = create(dds);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    for (UINT i = 0; i < 4; ++i) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(i, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(std::string(static_cast<const char*>(locked.pBits), levels[i].size()), levels[i]) << "level " << i;
        texture->UnlockRect(i);
    }
    texture->Release();

    // Fewer levels when asked; one level when the file announces none.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, dds.data(), static_cast<UINT>(dds.size()), 0, 0, 2, 0,
                                                  D3DFMT_DXT1, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    texture->Release();
    const std::string single = testsupport::ddsBytes(4, 4, 0, "DXT1", dxt1Block(0xF800));
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(m_device, single.data(), static_cast<UINT>(single.size()), &texture),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    texture->Release();
}

TEST_F(DdsFile, AskedFormatsAndColourKeysApplyToTheDecodedTexels) {
    const std::vector<Level> dxt1 = randomChain(ddsformat::dxt1, 8, 8, 7);
    const std::vector<Level> dxt4 = randomChain(ddsformat::dxt4, 8, 8, 8);
    const auto opaque = [](std::vector<std::uint32_t> texels) {
        for (std::uint32_t& t : texels) t |= 0xFF000000u;
        return texels;
    };
    // DXT1 decoded when 32 bits are asked for; premultiplied colours kept as they are.
    for (const D3DFORMAT asked : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        for (const auto* levels : {&dxt1, &dxt4}) {
            const DdsFormat& format = levels == &dxt1 ? ddsformat::dxt1 : ddsformat::dxt4;
            SCOPED_TRACE(testing::Message() << format.name << " as format " << asked);
            IDirect3DTexture9* texture = create(file(format, *levels), nullptr, asked);
            ASSERT_NE(texture, nullptr);
            D3DSURFACE_DESC desc{};
            texture->GetLevelDesc(0, &desc);
            EXPECT_EQ(desc.Format, asked);
            const auto& want = (*levels)[1].texels;
            EXPECT_EQ(sampled(texture, 1), asked == D3DFMT_A8R8G8B8 ? want : opaque(want));
            texture->Release();
        }
    }
    // A colour key turns its texels transparent black, and so asks for alpha.
    std::vector<std::uint32_t> pixels(16, 0xFF00FF00u);
    pixels[5] = 0xFFFF00FFu;
    const std::string keyed =
        testsupport::ddsHeader(4, 4, 1, ddsformat::r5g6b5) + testsupport::ddsPixels(ddsformat::r5g6b5, pixels);
    IDirect3DTexture9* texture = create(keyed, nullptr, D3DFMT_UNKNOWN, 0xFFFF00FFu);
    ASSERT_NE(texture, nullptr);
    pixels[5] = 0;
    EXPECT_EQ(sampled(texture, 0), pixels);
    texture->Release();

    // Neither resampled nor encoded into another format.
    const std::string dxt5 = file(ddsformat::dxt5, randomChain(ddsformat::dxt5, 4, 4, 9));
    create(dxt5, nullptr, D3DFMT_DXT1, 0, D3DX_DEFAULT, D3DERR_NOTAVAILABLE);
    create(dxt5, nullptr, D3DFMT_R5G6B5, 0, D3DX_DEFAULT, D3DERR_NOTAVAILABLE);
    create(dxt5, nullptr, D3DFMT_UNKNOWN, 0, 8, D3DERR_NOTAVAILABLE);
}

TEST_F(DdsFile, DamagedFilesAndKindsNotReadAreRefused) {
    using testsupport::ddsBytes;
    using testsupport::ddsHeader;
    const std::string block = testsupport::dxt1Block(0xF800);
    const std::string block16 = block + block;
    std::string badSize = ddsBytes(4, 4, 1, "DXT1", block);
    badSize[4] = 100;  // the header's own size
    std::string badFormatSize = ddsBytes(4, 4, 1, "DXT1", block);
    badFormatSize[76] = 24;  // the pixel format's own size
    const DdsFormat b5g6r5{"B5G6R5", 0x40, "", 16, 0x1F, 0x7E0, 0xF800, 0};
    const DdsFormat rgb16NoMasks{"RGB16", 0x40, "", 16, 0, 0, 0, 0};
    const std::string cases[] = {
        ddsBytes(4, 4, 1, "ATI2", block16),  // a code not read
        ddsBytes(4, 4, 1, "DX10", std::string(20, '\0') + block16),  // the extended header
        ddsHeader(4, 4, 1, ddsformat::p8) + std::string(16, '\0'),  // a palette
        ddsHeader(4, 4, 1, b5g6r5) + std::string(32, '\0'),  // masks of no format read
        ddsHeader(4, 4, 1, rgb16NoMasks) + std::string(32, '\0'),
        ddsBytes(4, 4, 1, "DXT1", block, 0x200),  // a cube map
        ddsBytes(4, 4, 1, "DXT5", block16, 0x200000),  // a volume
        ddsBytes(8, 4, 2, "DXT1", block + block),  // the second level is missing
        ddsBytes(8, 4, 2, "DXT3", block16 + block16),  // so is this one (16 bytes a block)
        ddsHeader(4, 2, 2, ddsformat::a8r8g8b8) + std::string(4 * 8 + 4 * 2 - 1, '\0'),  // one byte short
        ddsHeader(3, 3, 1, ddsformat::r8g8b8) + std::string(3 * 3 * 3 - 1, '\0'),
        ddsBytes(4, 4, 4, "DXT1", block + block + block + block),  // 4 x 4 has 3 levels
        ddsHeader(2, 2, 3, ddsformat::l8) + std::string(6, '\0'),  // 2 x 2 has 2
        ddsBytes(0, 4, 1, "DXT1", block),
        ddsBytes(8192, 4, 1, "DXT1", block),
        ddsBytes(4, 4, 1, "DXT1", block).substr(0, 100),
        badSize,
        badFormatSize,
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(&bytes - cases);
        create(bytes, nullptr, D3DFMT_UNKNOWN, 0, D3DX_DEFAULT, D3DXERR_INVALIDDATA);
    }
}

}  // namespace
}  // namespace d3d9test
