/*
 * Checks, without a device, how pictures become texture levels: palette expansion, the mip chain,
 * recognition of PNG data and the DXT1 encoder. The encoder is tested twice, once against exact
 * bytes for two simple blocks and once by decoding its output with squish and bounding the error.
 * Damaged pictures must raise a format error that names the file. Pixels are held in blue, green,
 * red, alpha order, while palettes are given as red, green, blue.
 */
#include "Stage/AGMemBuffer.h"
#include "Stage/AGPicture.h"
#include "Stage/AGTexture.h"
#include "Utilities/FDebug.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <memory>
#include <cstdlib>
#include <random>

namespace {

// The name is what a format error quotes, so the tests of damaged input pass their own.
std::unique_ptr<AGTexture> loadTexture(const std::string& bytes, const char* name = "t.pic") {
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       name);
    auto texture = std::make_unique<AGTexture>();
    texture->Load(buffer);
    return texture;
}

TEST(AGPicture, DxtBlocksMatchTheirExactForms) {
    std::uint8_t pixels[16][4];
    std::uint8_t block[8];
    // One colour (red 10, green 20, blue 30): equal endpoints, index word 0.
    for (auto& p : pixels) p[0] = 30, p[1] = 20, p[2] = 10, p[3] = 255;
    encodeDxt1Block(pixels, block);
    // Packs 5 bits of red, 6 of green and 5 of blue: 1 << 11 | 5 << 5 | 3 is 0x08A3, stored low
    // byte first as A3 08.
    const std::uint16_t e = static_cast<std::uint16_t>((10 >> 3) << 11 | (20 >> 2) << 5 | (30 >> 3));
    const std::array<std::uint8_t, 8> solid = {static_cast<std::uint8_t>(e),
                                               static_cast<std::uint8_t>(e >> 8),
                                               static_cast<std::uint8_t>(e),
                                               static_cast<std::uint8_t>(e >> 8),
                                               0,
                                               0,
                                               0,
                                               0};
    EXPECT_EQ(std::to_array(block), solid);
    // Red 0 in the even pixels, 255 in the odd ones: inset 15, endpoints red 30 and 1.
    for (int p = 0; p < 16; ++p) pixels[p][0] = 0, pixels[p][1] = 0, pixels[p][2] = p % 2 ? 255 : 0;
    encodeDxt1Block(pixels, block);
    // The range 0 to 255 is drawn in by 15 at each end, to 240 and 15, which shift down to 30 and
    // 1. The larger endpoint comes first, which selects DXT1's four-colour form. Even pixels take
    // index 1 and odd ones index 0; at two bits each, lowest first, a row of four is 0x11.
    const std::array<std::uint8_t, 8> twoReds = {0x00, 30 << 3, 0x00, 1 << 3, 0x11, 0x11, 0x11, 0x11};
    EXPECT_EQ(std::to_array(block), twoReds);
}

TEST(AGPicture, RawPicturesExpandThroughTheirPalette) {
    const auto plain = loadTexture(writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {{255, 0, 0}}));
    ASSERT_FALSE(plain->isPng());
    const auto& level0 = plain->levels()[0].bytes;
    ASSERT_EQ(level0.size(), 64u);
    for (std::size_t i = 0; i < 64; i += 4)
        EXPECT_EQ((std::array<int, 4>{level0[i], level0[i + 1], level0[i + 2], level0[i + 3]}),
                  (std::array<int, 4>{0, 0, 255, 255}));
    // Every level down to 1 x 1 is filled.
    ASSERT_EQ(plain->levels().size(), 3u);
    // Sides go 4, 2, 1, and averaging a single colour must leave it unchanged.
    EXPECT_EQ(plain->levels()[2].bytes, (std::vector<std::uint8_t>{0, 0, 255, 255}));

    const std::string png = std::string("\x89PNG", 4) + "anything";
    EXPECT_TRUE(loadTexture(png)->isPng());
    // The signature alone, with no data after it, still counts as a PNG.
    EXPECT_TRUE(loadTexture(std::string("\x89PNG", 4))->isPng());
}

TEST(AGPicture, DamagedRawPicturesRaiseTheFormatError) {
    // Valid as it stands, so the cases cut from it fail only through their length.
    const std::string good = writeRawPic(4, 4, true, std::vector<std::uint8_t>(16, 1), {{1, 2, 3}, {4, 5, 6}});
    // An index must be below the number of palette entries: 2 is refused with two colours, and 0
    // is refused with none. The huge case has 10,000,000,000 pixels, more than 32 bits can count,
    // and no index data at all.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"index past the palette", writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 2), {{1, 2, 3}, {4, 5, 6}})},
        {"no palette", writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {})},
        {"indices cut short", good.substr(0, 30)},
        {"header cut short", good.substr(0, 12)},
        {"size 0", writeRawPic(0, 4, false, {}, {{1, 2, 3}})},
        {"huge", writeRawPic(100000, 100000, false, {}, {{1, 2, 3}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loadTexture(c.bytes, "bad.pic");
            ADD_FAILURE() << "no error";
        } catch (const FDebug::CordavinException& e) {
            EXPECT_NE(std::string(e.what()).find("Invalid stage file bad.pic"), std::string::npos) << e.what();
        } catch (const FDebug::TreatedException&) {}
    }
}

// The encoder checked with an independent decoder, sizes that are not multiples of 4 included.
TEST(AGPicture, Dxt1DecodesCloseToTheSource) {
    // A fixed seed gives the same noise on every run, so the error bounds below can't fail by
    // chance.
    std::mt19937 random(3);
    for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{8, 8}, {5, 3}, {13, 9}, {1, 1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Smooth gradients with a little noise, as stage textures are.
        std::vector<std::uint8_t> bgra(std::size_t{w} * h * 4);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint8_t* p = bgra.data() + (std::size_t{y} * w + x) * 4;
                // The gradients stay within a byte at every size used: blue peaks at 40 + 12 x 9 +
                // 5 = 153 for the width of 13, so no value wraps into a sharp edge.
                p[0] = static_cast<std::uint8_t>(40 + x * 9 + random() % 6);
                p[1] = static_cast<std::uint8_t>(200 - y * 11);
                p[2] = static_cast<std::uint8_t>(90 + (x + y) * 5);
                p[3] = 255;
            }
        // Sixteen spare bytes follow the blocks, filled with a marker that shows a write past the
        // end.
        std::vector<std::uint8_t> blocks(dxt1Size(w, h) + 16, 0xEE);
        // The source pitch is in bytes per pixel row and the target pitch in bytes per row of
        // blocks: a width of 5 takes 2 blocks, or 16 bytes.
        encodeDxt1(bgra.data(), w, h, w * 4, blocks.data(), ((w + 3) / 4) * 8);
        EXPECT_EQ(blocks[dxt1Size(w, h)], 0xEE);  // nothing written past the blocks
        std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
        squish::DecompressImage(rgba.data(), static_cast<int>(w), static_cast<int>(h), blocks.data(), squish::kDxt1);
        int worst = 0;
        long total = 0;
        for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
            for (int c = 0; c < 3; ++c) {
                // squish returns red first and the source has blue first, hence the 2 - c: channel
                // 0 is compared with source byte 2.
                const int error = std::abs(rgba[i * 4 + c] - bgra[i * 4 + 2 - c]);
                worst = std::max(worst, error);
                total += error;
            }
            // DXT1 decodes index 3 as transparent when the first endpoint isn't greater than the
            // second, so an opaque result also checks the endpoint order and indices.
            EXPECT_EQ(rgba[i * 4 + 3], 255);  // never the transparent colour
        }
        // The endpoints are the block's per-channel bounds, not a fitted line: channels that
        // run against each other cost up to a block's range; on average a few levels.
        EXPECT_LE(worst, 40);
        // The mean is over the three colour channels of real pixels; padding in partial blocks
        // isn't counted.
        EXPECT_LE(static_cast<double>(total) / (std::size_t{w} * h * 3), 10.0);
    }
}

}  // namespace
