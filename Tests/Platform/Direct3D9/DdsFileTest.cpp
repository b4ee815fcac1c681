// DDS textures through D3DX: every format read, sampled by the device texel for texel against an
// independent decode of the file (libsquish for the blocks, the source values for the rest);
// the blocks of DXT1 kept as they are; damaged files and kinds not read refused.
#include "Direct3D9/D3DX9.h"
#include "Support/DdsBytes.h"
#include "Support/DeviceFixture.h"

#include <squish.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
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

// A file's mip chain, and the palette before it in a palette format.
struct Chain {
    std::string palette;
    std::vector<std::uint32_t> entries;  // the palette's, A8R8G8B8
    std::vector<Level> levels;
};

using testsupport::DdsStorage;
using testsupport::DdsTexel;

std::uint32_t argb(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// A channel of `bits` bits in 8: fewer widened by repeating it, more rounded to the nearest.
std::uint32_t widened(std::uint32_t value, int bits) {
    if (bits > 8) return static_cast<std::uint32_t>(std::lround(value * 255.0 / ((1u << bits) - 1)));
    std::uint32_t out = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) out = out << bits | value;
    return (out >> (filled - 8)) & 0xFF;
}

// A real channel in 8 bits, as sampling an 8-bit copy of it gives: 0 to 1, not-a-number 0.
std::uint32_t eightBits(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// A random floating-point channel, 16-bit exact: mostly within 0..1, some past either end, some
// not numbers at all.
double randomReal(std::mt19937& random) {
    switch (random() % 16) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        default:
            return (static_cast<int>(random() % 2048) - 512) / 1024.0;
    }
}

// A texel of random channels in the format's own steps, and what sampling it gives: a channel
// the format lacks reads 1 (an alpha-only format's colour black); a luminance is grey.
std::pair<DdsTexel, std::uint32_t> randomTexel(const DdsFormat& format, std::mt19937& random) {
    double values[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    std::uint32_t expected[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (format.storage == DdsStorage::masks) {
        const std::uint32_t masks[4] = {format.red, format.green, format.blue, format.alpha};
        for (int i = 0; i < 4; ++i) {
            if (masks[i] == 0) continue;
            const int bits = std::popcount(masks[i]);
            const std::uint32_t largest = bits == 32 ? ~0u : (1u << bits) - 1;
            const std::uint32_t step = random() & largest;
            values[i] = static_cast<double>(step) / largest;
            expected[i] = widened(step, bits);
        }
        if (format.flags & 0x20000) expected[1] = expected[2] = expected[0];
        if (format.red == 0) expected[0] = expected[1] = expected[2] = 0;
    } else if (format.storage == DdsStorage::unorm16) {
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t step = random() & 0xFFFF;
            values[i] = step / 65535.0;
            expected[i] = widened(step, 16);
        }
    } else {
        const std::uint32_t channels = format.bits / (format.storage == DdsStorage::half ? 16 : 32);
        for (std::uint32_t i = 0; i < channels; ++i) {
            values[i] = randomReal(random);
            expected[i] = eightBits(values[i]);
        }
    }
    return {{values[0], values[1], values[2], values[3]}, argb(expected[3], expected[0], expected[1], expected[2])};
}

// A colour from studio-range BT.601 luma and chroma, by solving the matrix that makes them.
std::uint32_t fromYuv(int y, int u, int v) {
    const double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
    // Rows: luma, blue difference, red difference, from red, green, blue.
    const double m[3][3] = {{kr, kg, kb},
                            {-kr / (2 * (1 - kb)), -kg / (2 * (1 - kb)), 0.5},
                            {0.5, -kg / (2 * (1 - kr)), -kb / (2 * (1 - kr))}};
    const double rhs[3] = {(y - 16) / 219.0, (u - 128) / 224.0, (v - 128) / 224.0};
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    std::uint32_t rgb[3];
    for (int c = 0; c < 3; ++c) {
        double replaced[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) replaced[r][k] = k == c ? rhs[r] : m[r][k];
        rgb[c] = eightBits(det(replaced) / det(m));
    }
    return argb(0xFF, rgb[0], rgb[1], rgb[2]);
}

// A level of random content: random blocks, decoded by libsquish (DXT2 and DXT4 as the DXT3 and
// DXT5 they are laid out as); random pairs; random indices into the chain's palette; or random
// pixels in the format's steps.
Level randomLevel(const DdsFormat& format, const Chain& chain, std::uint32_t width, std::uint32_t height,
                  std::mt19937& random) {
    Level level{width, height, {}, std::vector<std::uint32_t>(std::size_t{width} * height)};
    if (format.storage == DdsStorage::pairs) {
        const std::string code = format.fourCc;
        // Where each pixel's own byte and the two shared ones are.
        const int first = code == "YUY2" || code == "RGBG" ? 0 : 1, sharedA = 1 - first;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; x += 2) {
                std::uint8_t pair[4];
                for (std::uint8_t& b : pair) b = static_cast<std::uint8_t>(random());
                level.data.append(reinterpret_cast<const char*>(pair), 4);
                for (std::uint32_t i = 0; i < 2 && x + i < width; ++i) {
                    const int own = pair[first + 2 * i], a = pair[sharedA], b = pair[sharedA + 2];
                    level.texels[std::size_t{y} * width + x + i] =
                        (code == "YUY2" || code == "UYVY")
                            ? fromYuv(own, a, b)
                            : argb(0xFF, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(own),
                                   static_cast<std::uint32_t>(b));
                }
            }
        }
        return level;
    }
    if (format.storage == DdsStorage::palette) {
        std::vector<std::uint8_t> indices, alphas;
        for (std::uint32_t& t : level.texels) {
            indices.push_back(static_cast<std::uint8_t>(random()));
            alphas.push_back(static_cast<std::uint8_t>(random()));
            const std::uint32_t entry = chain.entries[indices.back()];
            t = format.alpha ? (entry & 0xFFFFFFu) | std::uint32_t{alphas.back()} << 24 : entry;
        }
        level.data = testsupport::ddsIndices(format, indices, alphas);
        return level;
    }
    if (format.storage != DdsStorage::blocks) {
        std::vector<DdsTexel> texels;
        for (std::uint32_t& t : level.texels) {
            const auto [texel, expected] = randomTexel(format, random);
            texels.push_back(texel);
            t = expected;
        }
        level.data = testsupport::ddsPixels(format, texels);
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
                level.texels[std::size_t{y} * width + x] = argb(rgba[i][3], rgba[i][0], rgba[i][1], rgba[i][2]);
            }
        }
    }
    return level;
}

Chain randomChain(const DdsFormat& format, std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    std::mt19937 random(seed);
    Chain chain;
    if (format.storage == DdsStorage::palette) {
        for (int i = 0; i < 256; ++i) chain.entries.push_back(static_cast<std::uint32_t>(random()));
        chain.palette = testsupport::ddsPalette(chain.entries);
    }
    for (;;) {
        chain.levels.push_back(randomLevel(format, chain, width, height, random));
        if (width == 1 && height == 1) return chain;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
}

std::string file(const DdsFormat& format, const Chain& chain) {
    const std::vector<Level>& levels = chain.levels;
    std::string bytes =
        testsupport::ddsHeader(levels[0].width, levels[0].height, static_cast<std::uint32_t>(levels.size()), format) +
        chain.palette;
    for (const Level& l : levels) bytes += l.data;
    return bytes;
}

TEST_F(DdsFile, EveryFormatSamplesAsItsDecodedTexelsAtEveryLevel) {
    // 16 x 8 has levels of 4 x 2, 2 x 1 and 1 x 1, each inside one block; 6 x 6 DXT1 has
    // partial blocks, which the device's DXT1 textures do not, and is decoded. The two-pixel
    // formats end odd rows with half a pair at 5 x 3.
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
        {ddsformat::x8b8g8r8, 16, 8, D3DFMT_X8B8G8R8, D3DFMT_X8R8G8B8},
        {ddsformat::a2r10g10b10, 16, 8, D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8},
        {ddsformat::a2b10g10r10, 16, 8, D3DFMT_A2B10G10R10, D3DFMT_A8R8G8B8},
        {ddsformat::g16r16, 16, 8, D3DFMT_G16R16, D3DFMT_X8R8G8B8},
        {ddsformat::r8g8b8, 5, 3, D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
        {ddsformat::r5g6b5, 16, 8, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8},
        {ddsformat::x1r5g5b5, 16, 8, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8},
        {ddsformat::a1r5g5b5, 16, 8, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8},
        {ddsformat::a4r4g4b4, 16, 8, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8},
        {ddsformat::x4r4g4b4, 16, 8, D3DFMT_X4R4G4B4, D3DFMT_X8R8G8B8},
        {ddsformat::a8r3g3b2, 16, 8, D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8},
        {ddsformat::r3g3b2, 7, 5, D3DFMT_R3G3B2, D3DFMT_X8R8G8B8},
        {ddsformat::l8, 7, 5, D3DFMT_L8, D3DFMT_X8R8G8B8},
        {ddsformat::a8l8, 16, 8, D3DFMT_A8L8, D3DFMT_A8R8G8B8},
        {ddsformat::a4l4, 16, 8, D3DFMT_A4L4, D3DFMT_A8R8G8B8},
        {ddsformat::l16, 16, 8, D3DFMT_L16, D3DFMT_X8R8G8B8},
        {ddsformat::a8, 16, 8, D3DFMT_A8, D3DFMT_A8R8G8B8},
        {ddsformat::p8, 16, 8, D3DFMT_P8, D3DFMT_A8R8G8B8},
        {ddsformat::a8p8, 16, 8, D3DFMT_A8P8, D3DFMT_A8R8G8B8},
        {ddsformat::a16b16g16r16, 16, 8, D3DFMT_A16B16G16R16, D3DFMT_A8R8G8B8},
        {ddsformat::r16f, 16, 8, D3DFMT_R16F, D3DFMT_X8R8G8B8},
        {ddsformat::g16r16f, 16, 8, D3DFMT_G16R16F, D3DFMT_X8R8G8B8},
        {ddsformat::a16b16g16r16f, 16, 8, D3DFMT_A16B16G16R16F, D3DFMT_A8R8G8B8},
        {ddsformat::r32f, 16, 8, D3DFMT_R32F, D3DFMT_X8R8G8B8},
        {ddsformat::g32r32f, 16, 8, D3DFMT_G32R32F, D3DFMT_X8R8G8B8},
        {ddsformat::a32b32g32r32f, 16, 8, D3DFMT_A32B32G32R32F, D3DFMT_A8R8G8B8},
        {ddsformat::yuy2, 5, 3, D3DFMT_YUY2, D3DFMT_X8R8G8B8},
        {ddsformat::uyvy, 16, 8, D3DFMT_UYVY, D3DFMT_X8R8G8B8},
        {ddsformat::r8g8_b8g8, 5, 3, D3DFMT_R8G8_B8G8, D3DFMT_X8R8G8B8},
        {ddsformat::g8r8_g8b8, 16, 8, D3DFMT_G8R8_G8B8, D3DFMT_X8R8G8B8},
        {ddsformat::a8r8g8b8ByNumber, 4, 4, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
    };
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format.name << " " << c.width << " x " << c.height);
        const Chain chain = randomChain(c.format, c.width, c.height, seed++);
        const std::vector<Level>& levels = chain.levels;
        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* texture = create(file(c.format, chain), &info);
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
    const Chain dxt1 = randomChain(ddsformat::dxt1, 8, 8, 7);
    const Chain dxt4 = randomChain(ddsformat::dxt4, 8, 8, 8);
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
            const auto& want = levels->levels[1].texels;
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
    const std::string palette255 = testsupport::ddsPalette(std::vector<std::uint32_t>(255, 0xFF808080u));
    const std::string palette256 = testsupport::ddsPalette(std::vector<std::uint32_t>(256, 0xFF808080u));
    const std::string cases[] = {
        ddsBytes(4, 4, 1, "ATI2", block16),  // a code not read
        ddsBytes(4, 4, 1, "DX10", std::string(20, '\0') + block16),  // the extended header
        ddsHeader(4, 4, 1, ddsformat::v8u8) + std::string(32, '\0'),  // signed: bump-map offsets
        ddsHeader(4, 4, 1, ddsformat::v8u8ByNumber) + std::string(32, '\0'),
        ddsHeader(4, 4, 1, ddsformat::p8) + std::string(16, '\0'),  // no palette
        ddsHeader(4, 4, 1, ddsformat::p8) + palette255 + std::string(16, '\0'),  // 255 entries
        ddsHeader(4, 4, 1, ddsformat::a8p8) + palette256 + std::string(31, '\0'),  // one byte short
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
