// The picture writers against the engine's own decoders.
#include "Writers/ImageFileWriter.h"

#include "Images/FImage.h"
#include "Images/FImageDecode.h"
#include "Images/FImageInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

using content::RgbaPicture;

namespace {

// Colour ramps with alpha rising from left to right.
RgbaPicture ramp(int width, int height) {
    RgbaPicture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            o[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            o[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            o[2] = 128;
            o[3] = static_cast<std::uint8_t>(x * 255 / (width - 1));
        }
    return p;
}

FImageRef decode(FImageDecoder decoder, const std::vector<std::uint8_t>& bytes) {
    FImageRef image = makeSharedPtr<FImage>();
    FMemoryImageInput input(bytes.data(), bytes.size());
    EXPECT_TRUE(decodeImage(decoder, input, *image));
    return image;
}

// The engine's packed 0xAARRGGBB of the picture's pixel (x, y), y counted from the top.
std::uint32_t packed(const RgbaPicture& p, int x, int y) {
    const std::uint8_t* o = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return (std::uint32_t{o[3]} << 24) | (std::uint32_t{o[0]} << 16) | (std::uint32_t{o[1]} << 8) | o[2];
}

// The image's pixel (x, y), y counted from the top of its logical size.
std::uint32_t pixelFromTop(const FImage& image, int x, int y) { return image.readPixel(x, image.getSize().h - 1 - y); }

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

TEST(ImageFileWriter, PngKeepsEveryPixelAndItsAlpha) {
    const RgbaPicture picture = ramp(37, 21);
    FImageRef image = decode(FImageDecoder::png, content::encodePng(picture));
    ASSERT_EQ(image->getSize(), (FImage::Size{37, 21}));
    for (int y = 0; y < 21; y += 5)
        for (int x = 0; x < 37; x += 6) EXPECT_EQ(pixelFromTop(*image, x, y), packed(picture, x, y)) << x << "," << y;

    FImageRef opaque = decode(FImageDecoder::png, content::encodePng(picture, true));
    EXPECT_EQ(pixelFromTop(*opaque, 0, 0) >> 24, 0xffu);
    EXPECT_EQ(pixelFromTop(*opaque, 36, 20) & 0xffffffu, packed(picture, 36, 20) & 0xffffffu);
}

TEST(ImageFileWriter, JpegWithTrailerIsPlacedInTheLargerPicture) {
    const RgbaPicture picture = ramp(50, 40);
    std::vector<std::uint8_t> bytes = content::encodeJpeg(picture, 95);
    const std::vector<std::uint8_t> trailer = content::placementTrailer({10, 20, 200, 100});
    ASSERT_EQ(trailer.size(), 16u);
    EXPECT_EQ(trailer[3], 10);
    EXPECT_EQ(trailer[7], 20);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    FImageRef image = decode(FImageDecoder::jpeg, bytes);
    EXPECT_EQ(image->getSize(), (FImage::Size{200, 100}));
    EXPECT_EQ(image->getSourceRect(), (FImage::Rect{10, 40, 60, 80}));
    EXPECT_TRUE(near(image->readPixel(10, 79), packed(picture, 0, 0) | 0xff000000u, 12));
}

TEST(ImageFileWriter, J32CarriesJpegColourAndPngAlphaWithOptionalPlacement) {
    const RgbaPicture picture = ramp(48, 32);
    FImageRef image = decode(FImageDecoder::j32, content::encodeJ32(picture, nullptr, 95));
    ASSERT_EQ(image->getSize(), (FImage::Size{48, 32}));
    for (int x : {0, 20, 47}) {
        const std::uint32_t got = pixelFromTop(*image, x, 10);
        EXPECT_EQ(got >> 24, packed(picture, x, 10) >> 24) << x;  // alpha exact
        EXPECT_TRUE(near(got & 0xffffffu, packed(picture, x, 10) & 0xffffffu, 12)) << x;
    }
    const content::Placement placement{10, 20, 200, 100};
    FImageRef placed = decode(FImageDecoder::j32, content::encodeJ32(picture, &placement, 95));
    EXPECT_EQ(placed->getSize(), (FImage::Size{200, 100}));
    EXPECT_EQ(placed->getSourceRect(), (FImage::Rect{10, 48, 58, 80}));
}

TEST(ImageFileWriter, RefusesAPictureWhoseBufferDoesNotMatchItsSize) {
    RgbaPicture bad(4, 4);
    bad.pixels.resize(10);
    EXPECT_THROW(content::encodePng(bad), std::invalid_argument);
    EXPECT_THROW(content::encodeJpeg(RgbaPicture()), std::invalid_argument);
    EXPECT_THROW(content::encodeGreyPng(3, 3, {1, 2}), std::invalid_argument);
}

}  // namespace
