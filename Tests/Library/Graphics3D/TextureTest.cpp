/*
 * Checks how textures are read from PNG, DDS and palette files and from a package block, and how
 * they then become device textures. The TextureTest cases turn bytes into an image, then compare
 * the format, role, load state and pixels that loading leaves in the public fields. The
 * TextureDeviceTest cases go one step further and call create with an effect pool, which must be
 * attached to a device first. Loading comes before create, because create uses the bytes that
 * loading put in m_data.
 */
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/ResourcePackage.h"

#include "Graphics3DTestSupport.h"
#include "Support/DdsBytes.h"
#include "Support/Engine/ArchiveTesting.h"
#include "Support/DeviceFixture.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ImageFileWriter.h"

#include <fstream>

namespace {

using g3dtest::Graphics3DTest;

// Built from the iterator range, so zero bytes inside an encoded image do not end the string.
std::string bytes(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

class TextureTest : public Graphics3DTest {
protected:
    // Each call replaces m_texture, so a reference from an earlier call dangles; finish with one
    // texture before loading the next. The object is stored before it loads, which lets a test
    // look at its state even after the load has thrown.
    FTextureDX9& load(const std::string& name, const std::string& data, const std::string& palette = {}) {
        m_texture = std::make_unique<FTextureDX9>();
        m_texture->loadFromFileWithPalette(file(name, data), palette, false);
        return *m_texture;
    }
    std::unique_ptr<FTextureDX9> m_texture;
};

TEST_F(TextureTest, RgbImagesKeepThreeBytesAndRgbaFourInBlueGreenRedOrder) {
    const std::uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    FTextureDX9& t = load("Wall.PNG", bytes(content::encodePngPixels(2, 1, 3, rgb)));  // capitals are a PNG too
    EXPECT_EQ(t.m_loadState, FTextureDX9::k_ready);
    EXPECT_EQ(t.m_format, D3DFMT_R8G8B8);
    EXPECT_EQ(t.m_bytesPerPixel, 3);
    // Red and blue change places within each pixel: 10, 20, 30 becomes 30, 20, 10. The row is 6
    // bytes long, with no padding to a multiple of four.
    EXPECT_EQ(t.m_data, (std::vector<std::uint8_t>{30, 20, 10, 60, 50, 40}));
    const std::uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FTextureDX9& u = load("alpha.png", bytes(content::encodePngPixels(1, 2, 4, rgba)));
    // The format names no alpha channel, yet the fourth byte is kept: 1, 2, 3, 4 is stored as 3,
    // 2, 1, 4.
    EXPECT_EQ(u.m_format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(u.m_width, 1);
    EXPECT_EQ(u.m_height, 2);
    EXPECT_EQ(u.m_data, (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));  // top row first
}

TEST_F(TextureTest, PaletteImagesTakeTheFilePaletteOrARiffPaletteFile) {
    const std::string png = bytes(content::encodePalettePng(2, 1, {{255, 0, 0}, {0, 0, 255}}, {1, 0}));
    FTextureDX9& own = load("own.png", png);
    EXPECT_EQ(own.m_format, D3DFMT_X8R8G8B8);
    // The pixels are index 1, then index 0. Index 1 is blue, stored as 255, 0, 0, and index 0 is
    // red, stored as 0, 0, 255. The fourth byte is 0 for colours from the image's own palette.
    EXPECT_EQ(own.m_data, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 0, 255, 0}));
    EXPECT_EQ(own.m_role, 0);
    const std::string palette = file("green.pal", writeRiffPalette({{0, 0, 0, 0}, {0, 200, 0, 7}}));
    FTextureDX9& recoloured = load("recoloured.png", png, palette);
    // With a palette file the fourth byte of the entry comes along too, here the 7 of entry 1.
    EXPECT_EQ(recoloured.m_data, (std::vector<std::uint8_t>{0, 200, 0, 7, 0, 0, 0, 0}));
    EXPECT_EQ(recoloured.m_role, FTextureDX9::k_base);

    // A palette named with a true-colour image makes it a base texture; its colours stay its own.
    const std::uint8_t rgb[3] = {10, 20, 30};
    FTextureDX9& plain = load("plain.png", bytes(content::encodePngPixels(1, 1, 3, rgb)), palette);
    EXPECT_EQ(plain.m_role, FTextureDX9::k_base);
    EXPECT_EQ(plain.m_format, D3DFMT_R8G8B8);
    EXPECT_EQ(plain.m_data, (std::vector<std::uint8_t>{30, 20, 10}));
}

TEST_F(TextureTest, ARiffDataChunkOf1028BytesGives256EntriesAndMoreAreCut) {
    // 256 entries of 4 bytes, plus 4 bytes for the version and the count, make the 1028 bytes.
    std::vector<std::array<std::uint8_t, 4>> entries(256);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = {static_cast<std::uint8_t>(i), 1, 2, 3};
    FTextureDX9::Palette palette{};
    FTextureDX9::readPaletteFile(file("full.pal", writeRiffPalette(entries)), palette);
    EXPECT_EQ(palette[255][0], 255);
    // The 44 added entries hold 9, so a read that ran on past entry 255 or wrapped round would not
    // leave 255 in its first byte.
    entries.resize(300, {9, 9, 9, 9});
    FTextureDX9::readPaletteFile(file("long.pal", writeRiffPalette(entries)), palette);
    EXPECT_EQ(palette[255][0], 255);
    // A data size larger than the file reads what is there.
    std::string cut = writeRiffPalette({{5, 5, 5, 5}});
    // Offset 16 is the low byte of the data chunk's size, after four fields of 4 bytes each. The
    // chunk now claims 64 bytes, while the version, the count and one entry make only 8.
    cut[16] = '\x40';
    FTextureDX9::Palette small{};
    FTextureDX9::readPaletteFile(file("cut.pal", cut), small);
    EXPECT_EQ(small[0][0], 5);
    // Entries the file does not reach keep the zeros the palette was initialised with.
    EXPECT_EQ(small[1][0], 0);
}

TEST_F(TextureTest, MalformedFilesRaiseTheirErrors) {
    // Expects both the exception and a message box that contains the text. The reporter is reset
    // before and after, so one failure does not affect the next. The handler holds a reference to
    // the local string, so it has to be removed before this lambda returns.
    auto expectText = [](const std::function<void()>& call, const std::string& text) {
        std::string shown;
        FErrorReporter::instance().resetForTest();
        FErrorReporter::instance().setMessageBoxForTest(
            [&shown](const std::string& t, const std::string&) { shown = t; });
        EXPECT_THROW(call(), FDebug::wruntime_error) << text;
        EXPECT_NE(shown.find(text), std::string::npos) << shown;
        FErrorReporter::instance().setMessageBoxForTest({});
        FErrorReporter::instance().resetForTest();
    };
    std::string png = g3dtest::tinyPng();
    // 30 bytes end inside the checksum of the PNG header chunk, which runs up to byte 33.
    expectText([&] { load("damaged.png", png.substr(0, 30)); }, "is corrupted");
    std::string garbled = png;
    garbled[40] = static_cast<char>(garbled[40] ^ 0x55);  // inside the image data
    expectText([&] { load("garbled.png", garbled); }, "user_error_fn (");
    EXPECT_EQ(m_texture->m_loadState, FTextureDX9::k_failed);
    // The bytes are a valid PNG, so the refusal comes from the file name's extension and not from
    // the content.
    expectText([&] { load("picture.bmp", png); }, "i can't load this surface");
    using namespace std::string_literals;
    // A wrong signature, a wrong form type and a file that ends inside the name of its data chunk.
    // The s suffix keeps the zero bytes; a plain literal converted to a string would stop at the
    // first one.
    for (const std::string& bad : {"RIFX"s, "RIFF\4\0\0\0PAX "s, "RIFF\4\0\0\0PAL dat"s}) {
        const std::string palette = file("bad.pal", bad);
        const std::string indexed = bytes(content::encodePalettePng(1, 1, {{1, 2, 3}}, {0}));
        expectText([&] { load("p.png", indexed, palette); }, "not a pal file");
        expectText([&] { load("q.png", png, palette); }, "not a pal file");  // read for any image
    }
    FTextureDX9 missing;
    missing.loadFromFile(path("absent.png"), false);
    EXPECT_EQ(missing.m_loadState, FTextureDX9::k_failed);  // no error for a missing file
}

TEST_F(TextureTest, DdsDataIsKeptWholeWithTheDxtCode) {
    // Eight bytes are too few for a DDS header, so the load succeeds without parsing one. The
    // content is first examined in create.
    FTextureDX9& t = load("stone.DDS", "DDS 0123");
    EXPECT_EQ(t.m_format, FTextureDX9::k_formatDxt);
    EXPECT_EQ(t.m_data.size(), 8u);
}

TEST_F(TextureTest, APackageBlockDecodesByTheNamesExtension) {
    std::vector<PackageBlock> layout;
    const std::string data = writePackage({{HashResourceName("tiles.png"), g3dtest::tinyPng(9, 8, 7)}}, layout);
    ResourcePackage package;
    ASSERT_TRUE(package.load(file("textures.pkg", data)));
    // The writer reports where it put each block, and those positions are entered here so that the
    // hashed name can be matched to its bytes.
    for (const auto& b : layout) package.addBlock(b.id, b.offset, b.size);
    auto* t = static_cast<FTextureDX9*>(manager().createTextureFromPackage("tiles.png", package));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_data, (std::vector<std::uint8_t>{7, 8, 9}));

    // The same name again answers the entered texture: each caller's release takes its own use.
    GraphicsResource* again = manager().createTextureFromPackage("tiles.png", package);
    EXPECT_EQ(again, t);
    EXPECT_EQ(t->m_useCount, 2);
    manager().release(again);
    // One use of two is left after the first release, so the key still finds the texture. After
    // the second release the manager is empty, and t must not be used again.
    EXPECT_EQ(manager().find(t->m_key), t);
    manager().release(t);
    EXPECT_EQ(manager().size(), 0u);
}

class TextureDeviceTest : public d3d9test::DeviceTest {};

TEST_F(TextureDeviceTest, CreateFillsLevelZeroOnceAndFreesThePixels) {
    testsupport::TempDir dir;
    const std::string name = (dir.path() / "red.png").string();
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(name, std::ios::binary) << g3dtest::tinyPng(255, 0, 0);
    FTextureDX9 t;
    t.loadFromFile(name, false);
    FEffectPool3DDX9 pool;
    pool.attach(m_device);
    ASSERT_TRUE(t.create(pool));
    EXPECT_TRUE(t.isCreated());
    EXPECT_TRUE(t.m_data.empty());
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(t.m_texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Read as a 32-bit word, pure red is 0xFF0000. The mask drops the top byte, whose value does
    // not matter here.
    EXPECT_EQ(*static_cast<std::uint32_t*>(locked.pBits) & 0xFFFFFFu, 0xFF0000u);
    t.m_texture->UnlockRect(0);
    IDirect3DTexture9* first = t.m_texture;
    // A second create has no pixels left to upload, so it must succeed by keeping the texture it
    // already has.
    EXPECT_TRUE(t.create(pool));
    EXPECT_EQ(t.m_texture, first);
}

TEST_F(TextureDeviceTest, DdsFilesOfEveryCompressionBecomeDeviceTexturesAndACubeMapRaises) {
    testsupport::TempDir dir;
    FEffectPool3DDX9 pool;
    pool.attach(m_device);
    const auto load = [&](const std::string& file, const std::string& bytes, FTextureDX9& t) {
        const std::string name = (dir.path() / file).string();
        std::ofstream(name, std::ios::binary) << bytes;
        t.loadFromFile(name, false);
    };
    const std::string block = testsupport::dxt1Block(0x07E0);
    // 8 x 4 and 4 x 2, in blocks of 8 bytes (DXT1) or 16, or in pixels of 2 bytes.
    const struct {
        // The level sizes add up as follows: 8 x 4 is two blocks and 4 x 2 still takes a whole
        // one, so DXT1 needs 3 x 8 = 24 bytes and the others 3 x 16 = 48. The uncompressed file
        // needs 64 + 16 = 80.
        std::string bytes;
        // The format the device texture ends up with: DXT1 is kept, while the other three are
        // expanded to 32 bits per pixel.
        D3DFORMAT made;
    } files[] = {
        {testsupport::ddsBytes(8, 4, 2, "DXT1", block + block + block), D3DFMT_DXT1},
        {testsupport::ddsBytes(8, 4, 2, "DXT3", std::string(48, '\x11')), D3DFMT_A8R8G8B8},
        {testsupport::ddsBytes(8, 4, 2, "DXT5", std::string(48, '\x22')), D3DFMT_A8R8G8B8},
        {testsupport::ddsHeader(8, 4, 2, testsupport::ddsformat::r5g6b5) + std::string(80, '\x33'), D3DFMT_X8R8G8B8},
    };
    for (const auto& f : files) {
        // f refers to an element of the array, so the pointer difference is the index of the case.
        SCOPED_TRACE(&f - files);
        FTextureDX9 stone;
        load("stone.dds", f.bytes, stone);
        ASSERT_TRUE(stone.create(pool));
        EXPECT_EQ(stone.m_width, 8);
        EXPECT_EQ(stone.m_height, 4);
        ASSERT_EQ(stone.m_texture->GetLevelCount(), 2u);
        D3DSURFACE_DESC desc{};
        // Level 1 is asked, not level 0, so the smaller level is shown to have the expected format
        // as well.
        stone.m_texture->GetLevelDesc(1, &desc);
        EXPECT_EQ(desc.Format, f.made);
    }

    FTextureDX9 cube;
    // Loading accepts the cube map like any other DDS file; the error comes from create, and the
    // texture stays uncreated.
    load("cube.dds", testsupport::ddsBytes(4, 4, 1, "DXT1", block, 0x200), cube);
    archivetest::expectEngineError([&] { cube.create(pool); }, "i can't read this DXT texture");
    EXPECT_FALSE(cube.isCreated());
}

}  // namespace
