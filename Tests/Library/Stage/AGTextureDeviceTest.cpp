/*
 * Checks that textures reach a Direct3D 9 device intact: raw and DXT1 mip chains, single tiles of
 * a strip, PNG images and pictures re-coloured through a new palette. A texture is loaded from
 * bytes in memory and then bound, after which the tests read the device texture back and compare
 * it with the levels the texture holds. Re-colouring has two steps: openWithPalette reads the
 * replacement files, and finishPaletteUpload checks and applies them. Files for that path come
 * from an in-memory map shared through the fixture.
 */
#include "Support/Engine/ImageTesting.h"
#include "Support/DeviceFixture.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "StageDeviceTesting.h"
#include "StageTesting.h"
#include "Utilities/FDebug.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// Every level of the texture's chain is in its device texture, row by row at the lock's pitch.
void expectDeviceHoldsLevels(const AGTexture& texture) {
    const bool dxt1 = texture.isDxt1();
    IDirect3DTexture9* device = texture.deviceTexture();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->GetLevelCount(), texture.levels().size());
    for (UINT level = 0; level < device->GetLevelCount(); ++level) {
        const AGTexture::Level& want = texture.levels()[level];
        D3DSURFACE_DESC desc{};
        device->GetLevelDesc(level, &desc);
        EXPECT_EQ(desc.Format, dxt1 ? D3DFMT_DXT1 : D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);  // kept across a reset
        EXPECT_EQ(desc.Width, want.width);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(device->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // DXT1 stores 8 bytes for each 4 x 4 block, and a partial block counts as a whole one. A
        // width of 6 takes 2 blocks, or 16 bytes, against 24 bytes uncompressed; levels narrower
        // than 4 still take one block.
        const std::size_t rowBytes = dxt1 ? std::size_t{(want.width + 3) / 4} * 8 : std::size_t{want.width} * 4;
        // For DXT1 a row is a row of blocks, so a level 5 high has 2 of them. The lock's pitch may
        // exceed rowBytes, while the texture's own rows are packed, which is why each row is
        // compared separately.
        const std::size_t rows = dxt1 ? (want.height + 3) / 4 : want.height;
        for (std::size_t row = 0; row < rows; ++row)
            EXPECT_EQ(std::memcmp(
                          static_cast<const std::uint8_t*>(locked.pBits) + row * static_cast<std::size_t>(locked.Pitch),
                          want.bytes.data() + row * rowBytes, rowBytes),
                      0)
                << level << "," << row;
        device->UnlockRect(level);
    }
}

class AGTextureDevice : public stagetest::StageDeviceTest {
protected:
    // The buffer wraps the caller's bytes and goes away on return, while the texture is bound and
    // inspected later. Load must therefore leave nothing in the texture that points into it.
    static std::unique_ptr<AGTexture> load(const std::string& bytes) {
        AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           static_cast<std::uint32_t>(bytes.size()), "t.pic");
        auto texture = std::make_unique<AGTexture>();
        texture->Load(buffer);
        return texture;
    }

    stagetest::MemoryFiles m_memory;
    // Refers into m_memory, so it has to be declared after it.
    std::map<std::string, std::string>& m_files = m_memory.files;
};

// Every level of the chain reaches the device at its pitch, raw and DXT1, sizes not a
// multiple of 4 included.
TEST_F(AGTextureDevice, RawTexturesFillEveryLevel) {
    // The flag asks for DXT1, but it takes effect only when both sides are multiples of 4: 8 x 4
    // is compressed, while 6 x 5 stays A8R8G8B8 despite the flag.
    const struct {
        std::uint32_t width, height;
        bool flag, dxt1;  // the file's flag; what the texture holds
    } cases[] = {{6, 5, false, false}, {8, 4, true, true}, {6, 5, true, false} /* not whole blocks */};
    for (const auto& c : cases) {
        const bool dxt1 = c.dxt1;
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.flag ? " flagged" : ""));
        std::vector<std::uint8_t> indices(std::size_t{c.width} * c.height);
        // Indices cycle through 0, 1 and 2, so each stays within the three-colour palette.
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 3);
        auto texture = load(writeRawPic(c.width, c.height, c.flag, indices, {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}}));
        EXPECT_EQ(texture->isDxt1(), dxt1);
        // The device texture is looked at only after a bind.
        texture->bind(0);
        expectDeviceHoldsLevels(*texture);
        DWORD filter = 0;
        // Binding also has to turn on blending between levels, or the chain just uploaded would
        // not be sampled smoothly.
        m_device->GetSamplerState(0, D3DSAMP_MIPFILTER, &filter);
        EXPECT_EQ(filter, D3DTEXF_LINEAR);
    }
}

// A strip of square tiles binds only the chosen tile; a texture that is no strip binds whole.
TEST_F(AGTextureDevice, StripsOfTilesBindTheChosenTile) {
    // Three 2 x 2 tiles: palette colours 0, 1 and 2.
    std::vector<std::uint8_t> indices(6 * 2);
    // The remainder is taken first: columns 0 to 5 give 0, 0, 1, 1, 2, 2 in both rows, so each
    // tile has one colour.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 6 / 2);
    auto strip = load(writeRawPic(6, 2, false, indices, {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}}));
    EXPECT_EQ(strip->tileCount(), 3u);
    // Reads back what stage 0 really holds, not what the texture object reports: the bound width
    // and its first texel. The width tells a tile from the whole strip, the texel tells which
    // tile. The mask drops alpha, leaving red in the high byte, so (10, 20, 30) reads as 0x0A141E.
    const auto boundTexel = [&] {
        IDirect3DBaseTexture9* bound = nullptr;
        m_device->GetTexture(0, &bound);
        auto* texture = static_cast<IDirect3DTexture9*>(bound);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        const std::uint32_t texel = *static_cast<const std::uint32_t*>(locked.pBits) & 0xFFFFFFu;
        texture->UnlockRect(0);
        // GetTexture adds a reference that has to be given back; the width and texel are already
        // copied by then.
        bound->Release();
        return std::pair<UINT, std::uint32_t>(desc.Width, texel);
    };
    strip->bind(0);
    EXPECT_EQ(boundTexel().first, 6u);  // no tile chosen: the whole strip
    // Tile 9 is past the three tiles and gives the same colour as tile 2.
    for (const auto& [tile, colour] :
         {std::pair<std::uint32_t, std::uint32_t>{1, 0x00FF00u}, {2, 0x0A141Eu}, {9, 0x0A141Eu}}) {
        strip->setTile(tile);
        strip->bind(0);
        EXPECT_EQ(boundTexel(), (std::pair<UINT, std::uint32_t>(2, colour))) << tile;  // past the end: the last tile
    }
    // A picture as wide as it is high counts as no strip: tileCount is 0, not 1, and the tile
    // chosen below has no effect.
    auto square = load(writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 1), {{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(square->tileCount(), 0u);
    square->setTile(1);
    square->bind(0);
    EXPECT_EQ(boundTexel().first, 4u);
}

TEST_F(AGTextureDevice, PngTexturesLoadThroughD3dx) {
    // Three bytes for each of the 8 x 4 pixels, with no alpha.
    const std::string png =
        imagetest::writePng(imagetest::pngLayout(8, 4, 2, 8, std::vector<std::uint8_t>(8 * 4 * 3, 90)));
    auto texture = load(png);
    ASSERT_TRUE(texture->isPng());
    texture->bind(1);
    ASSERT_NE(texture->deviceTexture(), nullptr);
    D3DSURFACE_DESC desc{};
    texture->deviceTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    // Not a PNG after all: no texture, nothing bound, no crash.
    auto broken = load(std::string("\x89PNG", 4) + "garbage");
    broken->bind(0);
    EXPECT_EQ(broken->deviceTexture(), nullptr);
}

// Re-colouring: the ".pic" and the palette are read first, then every level (and the device
// texture) is rewritten through the new palette; damaged or mismatched files raise and leave
// nothing pending.
TEST_F(AGTextureDevice, PalettesReColourEveryLevel) {
    // Alternating 0 and 1 uses both palette entries, which the one-colour palette further down
    // relies on to go out of range.
    std::vector<std::uint8_t> indices(64);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 2);
    for (const bool dxt1 : {false, true}) {
        SCOPED_TRACE(dxt1 ? "DXT1" : "A8R8G8B8");
        m_files["stage/skin.pic"] = writeRawPic(8, 8, dxt1, indices, {{255, 0, 0}, {0, 255, 0}});
        auto texture = load(m_files["stage/skin.pic"]);
        // Bound before the re-colouring, so a device texture already exists and the upload has to
        // rewrite it as well.
        texture->bind(0);
        // A copy, since levels() will show the new colours after the upload.
        const auto before = texture->levels();
        m_files["blue.pal"] = writePalette({{0, 0, 255}, {0, 0, 255}});
        // The picture's extension is replaced by ".pic", so skin.png finds the skin.pic stored
        // above. A missing palette is an ordinary false with no exception, and it leaves the
        // texture free for another attempt.
        EXPECT_FALSE(texture->openWithPalette("stage/skin.png", "missing.pal"));
        EXPECT_FALSE(texture->hasPendingPalette());
        ASSERT_TRUE(texture->openWithPalette("stage/skin.png", "blue.pal"));
        // The refused second request doesn't disturb the first, which is still completed below.
        EXPECT_FALSE(texture->openWithPalette("stage/skin.png", "blue.pal"));  // one at a time
        EXPECT_EQ(texture->levels()[0].bytes, before[0].bytes);  // nothing changes before the upload
        texture->finishPaletteUpload();
        EXPECT_FALSE(texture->hasPendingPalette());
        // The reference is a fresh load of the same indices with the blue palette: re-colouring
        // must give byte for byte what loading would have given.
        const auto want = load(writeRawPic(8, 8, dxt1, indices, {{0, 0, 255}, {0, 0, 255}}));
        ASSERT_EQ(texture->levels().size(), want->levels().size());
        for (std::size_t level = 0; level < want->levels().size(); ++level)
            EXPECT_EQ(texture->levels()[level].bytes, want->levels()[level].bytes) << level;
        expectDeviceHoldsLevels(*texture);
    }

    // The loop's last pass left the DXT1 version of skin.pic in the map, so this texture is 8 x 8
    // and compressed. The mismatched cases differ from it in size or in form.
    auto texture = load(m_files["stage/skin.pic"]);
    const struct {
        const char* name;
        std::string picture, palette;
    } cases[] = {
        {"another size", writeRawPic(4, 4, true, std::vector<std::uint8_t>(16, 0), {}), writePalette({{1, 1, 1}})},
        {"another form", writeRawPic(8, 8, false, indices, {}), writePalette({{1, 1, 1}, {2, 2, 2}})},
        {"index past the palette", m_files["stage/skin.pic"], writePalette({{1, 1, 1}})},
        {"palette shorter than its header", m_files["stage/skin.pic"], "short"},
        {"indices cut short", m_files["stage/skin.pic"].substr(0, 40), writePalette({{1, 1, 1}, {2, 2, 2}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_files["bad.pic"] = c.picture;
        m_files["bad.pal"] = c.palette;
        // Opening succeeds even for damaged files, since their contents are judged only in
        // finishPaletteUpload. The same texture serves all the cases, so a request left pending by
        // one failure would make the next open return false here.
        ASSERT_TRUE(texture->openWithPalette("bad.tga", "bad.pal"));
        try {
            texture->finishPaletteUpload();
            ADD_FAILURE() << "no error";
        } catch (const FDebug::CordavinException& e) {
            // The message names the picture even when the palette is at fault.
            EXPECT_NE(std::string(e.what()).find("Invalid stage file bad.pic"), std::string::npos) << e.what();
        } catch (const FDebug::TreatedException&) {}
        EXPECT_FALSE(texture->hasPendingPalette());
    }
}

}  // namespace
