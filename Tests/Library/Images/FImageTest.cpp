#include "Images/FImage.h"

#include "Support/Engine/ImageTesting.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace imagetest;

namespace {

// A w x h image of format 9 whose pixel at own (x, y) is B = x, G = y, R = 7, A = 200.
FImageRef gradient(int w, int h) {
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pixels.get() + (y * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            p[3] = 200;
        }
    FImageRef image = makeSharedPtr<FImage>();
    image->setPixels({w, h}, 9, std::move(pixels), w * 4, 1.0f);
    return image;
}

// A loader that decodes every image into a 4 x 3 gradient.
class GradientLoader final : public FAssetLoaderInterface {
public:
    void decode(FAsset& asset) override {
        ++decodes;
        FImage& image = dynamic_cast<FImage&>(asset);
        const FImageRef decoded = gradient(4, 3);
        image.takePixels(*decoded);
    }
    int decodes = 0;
};

// An image with a source whose load waits for its first use.
FImageRef unloadedImage(GradientLoader& loader) {
    static const char k_byte = 0;
    FImageRef image = makeSharedPtr<FImage>();
    image->setLoader(&loader);
    image->m_deferLoad = true;
    image->setSource(FInStreamPtr::wrap(new FMemoryStreambuf(&k_byte, 1)));
    return image;
}

TEST(FImage, SetPixelsCoversTheWholeImage) {
    FImageRef image = gradient(200, 100);
    EXPECT_EQ(image->getPivot(), (FImage::Pivot{100.0f, 50.0f}));
    EXPECT_EQ(image->getSourceRect(), (FImage::Rect{0, 0, 200, 100}));
    EXPECT_EQ(image->readPixel(3, 4), 0xC8070403u);
    EXPECT_EQ(image->readPixel(200, 0), 0u);  // (rect.right, rect.top)
    EXPECT_EQ(image->readPixel(-1, 0), 0u);
}

TEST(FImage, SetPixelsInRectPlacesFromTheTop) {
    FImage image;
    image.setPixelsInRect({128, 128}, allocatePixels(64 * 32 * 4), {64, 32}, {8, 4}, 9, 64 * 4, 1.0f);
    EXPECT_EQ(image.getSourceRect(), (FImage::Rect{8, 92, 72, 124}));
    EXPECT_EQ(image.getSize(), (FImage::Size{128, 128}));
    EXPECT_EQ(imagetest::raisedText([&] {
                  image.setPixelsInRect({10, 10}, allocatePixels(4), {1, 1}, {0x7FFFFFFF, 0}, 9, 4, 1.0f);
              }).rfind(corrupted("placement (2147483647, 0, 10, 10)"), 0),
              0u);
}

TEST(FImage, SharingAnswersFromTheSourceAndCopiesOnChange) {
    FImageRef source = gradient(4, 3);
    FImage image;
    image.shareFrom(source);
    EXPECT_EQ(image.getSize(), (FImage::Size{4, 3}));
    EXPECT_EQ(image.getPixels(), source->getPixels());
    EXPECT_EQ(image.readPixel(1, 2), source->readPixel(1, 2));
    image.setPivot({1, 1});
    EXPECT_FALSE(image.getSource());
    EXPECT_NE(image.getPixels(), source->getPixels());
    EXPECT_EQ(std::memcmp(image.getPixels(), source->getPixels(), 4 * 3 * 4), 0);
    EXPECT_EQ(image.getPivot(), (FImage::Pivot{1.0f, 1.0f}));
    EXPECT_EQ(source->getPivot(), (FImage::Pivot{2.0f, 1.5f}));
}

TEST(FImage, CopiesAlphaOnlyOverPixelsBothHave) {
    FImageRef colour = gradient(4, 4);
    FImageRef alpha = gradient(2, 2);
    std::vector<std::uint8_t> bytes(alpha->getPixels(), alpha->getPixels() + 16);
    for (int i = 0; i < 4; ++i) bytes[i * 4 + 3] = static_cast<std::uint8_t>(i + 1);
    FPixelBuffer buffer = allocatePixels(16);
    std::memcpy(buffer.get(), bytes.data(), 16);
    alpha->setPixels({2, 2}, 9, std::move(buffer), 8, 1.0f);
    colour->copyAlphaFrom(alpha);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(colour->getPixels()[i * 4 + 3], i < 4 ? i + 1 : 200) << i;
    alpha->copyAlphaFrom(colour);  // the larger one onto the smaller: no write beyond its buffer
    EXPECT_EQ(alpha->getPixels()[3], 1);
}

TEST(FImage, ReplacesKeyedPixelsOverTheOverlap) {
    FImageRef image = gradient(4, 4);
    FImageRef other = makeSharedPtr<FImage>();
    other->setPixelsInRect({4, 4}, allocatePixels(2 * 2 * 4), {2, 2}, {2, 0}, 9, 8, 1.0f);  // top right
    image->replaceWhereAlpha(other, 200);
    EXPECT_EQ(image->readPixel(3, 3), 0u);
    EXPECT_EQ(image->readPixel(2, 2), 0u);
    EXPECT_EQ(image->readPixel(1, 3), 0xC8070301u);
    EXPECT_EQ(image->readPixel(3, 1), 0xC8070103u);
}

TEST(FImage, CopyPixelsToFlipsClipsAndConverts) {
    FImageRef image = gradient(6, 5);
    // The whole image in its own format: rows copied as they are.
    std::vector<std::uint8_t> same(6 * 5 * 4);
    image->copyPixelsTo(same.data(), {6, 5}, 9, {0, 0, 6, 5}, {0, 0});
    EXPECT_EQ(std::memcmp(same.data(), image->getPixels(), same.size()), 0);
    // The same pixels converted one by one into format 5 (R, G, B, A).
    std::vector<std::uint8_t> rgba(6 * 5 * 4);
    image->copyPixelsTo(rgba.data(), {6, 5}, 5, {0, 0, 6, 5}, {0, 0});
    for (std::size_t i = 0; i < same.size(); i += 4) {
        EXPECT_EQ(rgba[i], same[i + 2]);
        EXPECT_EQ(rgba[i + 2], same[i]);
    }
    // Picture rectangle (1, 1)-(3, 3) (from the top) is own rows 2..3; destination row 1 gets
    // the lowest of them. The destination is 3 x 2, so the copy at (1, 1) keeps one row, two columns.
    std::vector<std::uint32_t> small(3 * 2, 0xDEADBEEF);
    image->copyPixelsTo(small.data(), {3, 2}, 9, {1, 1, 3, 3}, {1, 1});
    EXPECT_EQ(small[3 + 1], image->readPixel(1, 2));
    EXPECT_EQ(small[3 + 2], image->readPixel(2, 2));
    EXPECT_EQ(small[0], 0xDEADBEEFu);
    EXPECT_EQ(small[3], 0xDEADBEEFu);
    // A negative position drops what falls before the destination.
    std::vector<std::uint32_t> shifted(2 * 2, 0);
    image->copyPixelsTo(shifted.data(), {2, 2}, 9, {0, 0, 6, 5}, {-1, -1});
    EXPECT_EQ(shifted[0], image->readPixel(1, 1));
    // Pixels outside the covered rectangle read as 0.
    FImage partial;
    partial.setPixelsInRect({4, 4}, allocatePixels(4), {1, 1}, {0, 0}, 9, 4, 1.0f);
    std::vector<std::uint32_t> whole(4 * 4, 0xFFFFFFFF);
    partial.copyPixelsTo(whole.data(), {4, 4}, 9, {0, 0, 4, 4}, {0, 0});
    EXPECT_EQ(whole[0], 0u);
}

TEST(FImage, CopyPixelsToKeepsTheNeighboursOfHalfBytePixels) {
    // Format 2: two pixels per byte, the even one in the low nibble; pixels 1, 2, 3.
    FImage image;
    FPixelBuffer pixels = allocatePixels(2);
    pixels[0] = 0x21;
    pixels[1] = 0x03;
    image.setPixels({3, 1}, 2, std::move(pixels), 2, 1.0f);
    std::uint8_t out[2] = {0xFF, 0xFF};
    image.copyPixelsTo(out, {3, 1}, 2, {1, 0, 3, 1}, {0, 0});  // pixels 1 and 2 to columns 0 and 1
    EXPECT_EQ(out[0], 0x32);
    EXPECT_EQ(out[1], 0xFF);  // column 2 is not part of the copy
}

// Changes that work on the pixels load the image first: a pivot set before the load stays, a copy
// of an image not loaded yet copies its pixels, alpha lands on the decoded pixels.
TEST(FImage, PixelChangesLoadTheImageFirst) {
    GradientLoader loader;
    const FImageRef pivoted = unloadedImage(loader);
    EXPECT_EQ(loader.decodes, 0);
    pivoted->setPivot({1, 2});
    EXPECT_EQ(loader.decodes, 1);
    EXPECT_EQ(pivoted->getPivot(), (FImage::Pivot{1.0f, 2.0f}));
    pivoted->ensureLoaded();
    EXPECT_EQ(loader.decodes, 1);
    EXPECT_EQ(pivoted->getPivot(), (FImage::Pivot{1.0f, 2.0f}));

    FImage copy;
    copy.copyFrom(unloadedImage(loader));
    EXPECT_EQ(copy.getSize(), (FImage::Size{4, 3}));
    EXPECT_EQ(copy.readPixel(3, 2), 0xC8070203u);

    const FImageRef faded = unloadedImage(loader);
    FImageRef alpha = gradient(4, 3);
    FPixelBuffer clear = allocatePixels(4 * 3 * 4);
    alpha->setPixels({4, 3}, 9, std::move(clear), 16, 1.0f);
    faded->copyAlphaFrom(alpha);
    EXPECT_EQ(faded->readPixel(3, 2), 0x00070203u);
    const FImageRef keyed = unloadedImage(loader);
    keyed->replaceWhereAlpha(alpha, 200);
    EXPECT_EQ(keyed->readPixel(3, 2), 0u);
    EXPECT_EQ(loader.decodes, 4);
}

TEST(FImage, CopyFromTakesAPrivateCopy) {
    FImageRef source = gradient(3, 2);
    source->setPixelHitTest(true);
    FImage copy;
    copy.copyFrom(source);
    EXPECT_TRUE(copy.usesPixelHitTest());
    EXPECT_EQ(copy.getSourceRect(), source->getSourceRect());
    EXPECT_NE(copy.getPixels(), source->getPixels());
    EXPECT_EQ(std::memcmp(copy.getPixels(), source->getPixels(), 3 * 2 * 4), 0);
    copy.releasePixels();
    EXPECT_FALSE(copy.hasPixels());
    EXPECT_EQ(copy.getSize(), (FImage::Size{0, 0}));
}

}  // namespace
