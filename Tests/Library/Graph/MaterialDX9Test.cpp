// Image materials over the software device: what the texture holds, when it is released, and
// where the material of a sharing image goes.
#include "Graph/FDeviceObjectRegistry.h"
#include "Graph/FMaterialDX9.h"

#include "Direct3D9/D3D9.h"
#include "Images/FImage.h"
#include "Support/Engine/ImageTesting.h"
#include "Support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A w x h image of format `format` (4 bytes a pixel) whose pixel in row y from the top and
// column x is 0xAARRGGBB = (y * 16 + x) | 0x80000000.
FImageRef numberedImage(int w, int h, int format = k_pixelFormatBGRA) {
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(w) * h * 4);
    auto* words = reinterpret_cast<std::uint32_t*>(pixels.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) words[(h - 1 - y) * w + x] = 0x80000000u | static_cast<std::uint32_t>(y * 16 + x);
    FImageRef image = makeSharedPtr<FImage>();
    image->setPixels({w, h}, format, std::move(pixels), w * 4, 1.0f);
    return image;
}

// The texel of level 0 in row `row` of the texture (row 0 first in memory).
std::uint32_t texel(IDirect3DTexture9* texture, int x, int row) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const std::uint32_t value =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) + row * locked.Pitch)[x];
    texture->UnlockRect(0);
    return value;
}

// Whether the texture is still alive apart from the reference the caller added: releasing that
// one answers the count left.
ULONG referencesBesides(IDirect3DTexture9* extra) { return extra->Release(); }

class MaterialDX9 : public d3d9test::DeviceTest {
protected:
    FReleaseQueue m_queue;
    FDeviceObjectRegistry m_registry{m_queue};
};

TEST_F(MaterialDX9, TextureHoldsThePixelsBottomUpInAManagedStaticTexture) {
    const FImageRef image = numberedImage(5, 3);
    FMaterialDX9 material(*image, m_device, m_registry);
    ASSERT_TRUE(material.isValid());
    EXPECT_EQ(material.width(), 5);
    EXPECT_EQ(material.height(), 3);
    EXPECT_EQ(m_registry.size(), 1u);

    D3DSURFACE_DESC desc{};
    ASSERT_EQ(material.texture()->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Usage, 0u);  // a real device refuses dynamic textures in the managed pool
    EXPECT_EQ(material.texture()->GetLevelCount(), 1u);

    EXPECT_EQ(texel(material.texture(), 0, 0), 0x80000020u);  // lowest picture row first
    EXPECT_EQ(texel(material.texture(), 4, 0), 0x80000024u);
    EXPECT_EQ(texel(material.texture(), 3, 2), 0x80000003u);
}

TEST_F(MaterialDX9, CoversOnlyThePartOfTheImageThatHasPixels) {
    FImage image;
    FPixelBuffer pixels = allocatePixels(2 * 2 * 4);
    reinterpret_cast<std::uint32_t*>(pixels.get())[2] = 0xFF00FF00u;  // upper-left of the part
    image.setPixelsInRect({16, 16}, std::move(pixels), {2, 2}, {5, 7}, k_pixelFormatBGRA, 8, 1.0f);
    FMaterialDX9 material(image, m_device, m_registry);
    ASSERT_TRUE(material.isValid());
    EXPECT_EQ(material.width(), 2);
    EXPECT_EQ(material.height(), 2);
    EXPECT_EQ(texel(material.texture(), 0, 1), 0xFF00FF00u);
}

TEST_F(MaterialDX9, OtherPixelFormatsAreRefusedBeforeAnyTextureIsMade) {
    const FImageRef image = numberedImage(4, 4, 5);
    const std::string text = imagetest::raisedText([&] { FMaterialDX9 material(*image, m_device, m_registry); });
    EXPECT_EQ(text.rfind("Only supporting BGRA\n\n", 0), 0u) << text;
    EXPECT_EQ(m_registry.size(), 0u);
}

TEST_F(MaterialDX9, ATextureTheDeviceCannotMakeLeavesAnInvalidUnattachedMaterial) {
    const FImageRef image = numberedImage(5000, 1);  // wider than any texture of the device
    createImageMaterial(image, m_device, m_registry);
    EXPECT_FALSE(image->getMaterial());
    EXPECT_EQ(m_registry.size(), 0u);
}

TEST_F(MaterialDX9, ASharingImageHandsItsMaterialToTheImageThatOwnsThePixels) {
    const FImageRef owner = numberedImage(4, 4);
    const FImageRef sharing = makeSharedPtr<FImage>();
    sharing->shareFrom(owner);
    createImageMaterial(sharing, m_device, m_registry);
    ASSERT_TRUE(owner->getMaterial());
    EXPECT_TRUE(owner->getMaterial()->isValid());
    EXPECT_EQ(sharing->getMaterial(), owner->getMaterial());
}

TEST_F(MaterialDX9, AMaterialDroppedOnAWorkerThreadIsReleasedOnlyWhenTheQueueIsDrained) {
    const FImageRef image = numberedImage(4, 4);
    createImageMaterial(image, m_device, m_registry);
    auto* material = static_cast<FMaterialDX9*>(image->getMaterial().get());
    ASSERT_NE(material, nullptr);
    IDirect3DTexture9* texture = material->texture();
    texture->AddRef();

    std::thread worker([&] { image->releasePixels(); });  // drops the last handle there
    worker.join();
    EXPECT_FALSE(image->getMaterial());
    EXPECT_EQ(m_registry.size(), 0u);
    EXPECT_EQ(m_queue.size(), 1u);

    EXPECT_EQ(m_queue.releaseAll(), 1u);
    EXPECT_EQ(referencesBesides(texture), 0u);
}

TEST_F(MaterialDX9, ReleasingAllDeviceObjectsUnlinksLiveMaterials) {
    const FImageRef a = numberedImage(4, 4), b = numberedImage(2, 2);
    createImageMaterial(a, m_device, m_registry);
    createImageMaterial(b, m_device, m_registry);
    ASSERT_EQ(m_registry.size(), 2u);
    auto* material = static_cast<FMaterialDX9*>(a->getMaterial().get());
    IDirect3DTexture9* texture = material->texture();
    texture->AddRef();

    m_registry.releaseAll();
    EXPECT_EQ(m_registry.size(), 0u);
    EXPECT_EQ(m_queue.size(), 0u);
    EXPECT_FALSE(a->getMaterial()->isValid());
    EXPECT_FALSE(b->getMaterial()->isValid());
    EXPECT_EQ(referencesBesides(texture), 0u);

    a->releasePixels();  // an unlinked material gives nothing back twice
    EXPECT_EQ(m_queue.size(), 0u);
}

}  // namespace
