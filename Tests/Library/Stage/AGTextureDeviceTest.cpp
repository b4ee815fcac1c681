#include "../Images/ImageTestSupport.h"
#include "Platform/Direct3D9/DeviceFixture.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class AGTextureDevice : public d3d9test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        m_engine.create(d3d9test::fakeWindow(), m_device, nullptr);
    }
    void TearDown() override {
        m_engine.shutdown();
        DeviceTest::TearDown();
    }

    static std::unique_ptr<AGTexture> load(const std::string& bytes) {
        AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), "t.pic");
        auto texture = std::make_unique<AGTexture>();
        texture->Load(buffer);
        return texture;
    }

    PCEngine m_engine;
};

// Every level of the chain reaches the device at its pitch, raw and DXT1, sizes not a
// multiple of 4 included.
TEST_F(AGTextureDevice, RawTexturesFillEveryLevel) {
    const struct {
        std::uint32_t width, height;
        bool flag, dxt1;  // the file's flag; what the texture holds
    } cases[] = {{6, 5, false, false}, {8, 4, true, true}, {6, 5, true, false} /* not whole blocks */};
    for (const auto& c : cases) {
        const bool dxt1 = c.dxt1;
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.flag ? " flagged" : ""));
        std::vector<std::uint8_t> indices(std::size_t{c.width} * c.height);
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 3);
        auto texture = load(writeRawPic(c.width, c.height, c.flag, indices, {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}}));
        EXPECT_EQ(texture->isDxt1(), dxt1);
        texture->bind(0);
        IDirect3DTexture9* device = texture->deviceTexture();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->GetLevelCount(), texture->levels().size());
        for (UINT level = 0; level < device->GetLevelCount(); ++level) {
            const AGTexture::Level& want = texture->levels()[level];
            D3DSURFACE_DESC desc{};
            device->GetLevelDesc(level, &desc);
            EXPECT_EQ(desc.Format, dxt1 ? D3DFMT_DXT1 : D3DFMT_A8R8G8B8);
            EXPECT_EQ(desc.Width, want.width);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(device->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const std::size_t rowBytes = dxt1 ? std::size_t{(want.width + 3) / 4} * 8 : std::size_t{want.width} * 4;
            const std::size_t rows = dxt1 ? (want.height + 3) / 4 : want.height;
            for (std::size_t row = 0; row < rows; ++row)
                EXPECT_EQ(std::memcmp(static_cast<const std::uint8_t*>(locked.pBits) + row * static_cast<std::size_t>(locked.Pitch),
                                      want.bytes.data() + row * rowBytes, rowBytes),
                          0)
                    << level << "," << row;
            device->UnlockRect(level);
        }
        DWORD filter = 0;
        m_device->GetSamplerState(0, D3DSAMP_MIPFILTER, &filter);
        EXPECT_EQ(filter, D3DTEXF_LINEAR);
    }
}

TEST_F(AGTextureDevice, PngTexturesLoadThroughD3dx) {
    const std::string png = imagetest::writePng(imagetest::pngLayout(8, 4, 2, 8, std::vector<std::uint8_t>(8 * 4 * 3, 90)));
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

}  // namespace
