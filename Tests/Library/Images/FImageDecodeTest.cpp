/*
 * Checks the image decoders on files built in memory: the choice by extension, JPEG with a
 * placement trailer, and J32, which joins a JPEG for colour to a PNG for alpha. decodeWith covers
 * the decodes that must succeed, and damaged J32 files go straight to decodeJ32Image so that the
 * error text can be compared. Rectangles and readPixel count rows from the bottom, pixelFromTop
 * from the top.
 */
#include "Images/FImage.h"
#include "Images/FImageDecode.h"
#include "Images/FImageInput.h"
#include "Images/FJpeg32.h"

#include "Support/Engine/ImageTesting.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

FImageRef decodeWith(FImageDecoder decoder, const std::string& data) {
    FImageRef image = makeSharedPtr<FImage>();
    FMemoryImageInput input(data.data(), data.size());
    EXPECT_TRUE(decodeImage(decoder, input, *image));
    return image;
}

TEST(FImageDecode, ChoosesTheDecoderByExactExtension) {
    EXPECT_EQ(chooseImageDecoder(".png"), FImageDecoder::png);
    EXPECT_EQ(chooseImageDecoder(".jpg"), FImageDecoder::jpeg);
    EXPECT_EQ(chooseImageDecoder(".j32"), FImageDecoder::j32);
    EXPECT_EQ(chooseImageDecoder(".ppm"), FImageDecoder::ppm);
    EXPECT_EQ(chooseImageDecoder(".PNG"), FImageDecoder::none);
    EXPECT_EQ(chooseImageDecoder(".jpeg"), FImageDecoder::none);
    EXPECT_EQ(chooseImageDecoder(".png "), FImageDecoder::none);
    FImage image;
    FMemoryImageInput input("P6", 2);
    // The extension has a decoder value, but decoding with it returns false instead of raising an
    // error.
    EXPECT_FALSE(decodeImage(FImageDecoder::ppm, input, image));
}

TEST(FImageDecode, JpegPlacementTrailer) {
    const std::string jpeg = cjpeg(testPicture(50, 40), "");
    // Fifteen bytes that are not a trailer are ignored, and the picture fills its own size.
    FImageRef plain = decodeWith(FImageDecoder::jpeg, jpeg + std::string(15, 'x'));
    EXPECT_EQ(plain->getSize(), (FImage::Size{50, 40}));
    EXPECT_EQ(plain->getSourceRect(), (FImage::Rect{0, 0, 50, 40}));
    FImageRef same = decodeWith(FImageDecoder::jpeg, jpeg + trailer(0, 0, 50, 40));
    EXPECT_EQ(same->getSourceRect(), (FImage::Rect{0, 0, 50, 40}));
    FImageRef placed = decodeWith(FImageDecoder::jpeg, jpeg + trailer(10, 20, 200, 100));
    EXPECT_EQ(placed->getSize(), (FImage::Size{200, 100}));
    // The trailer puts the 50 x 40 picture 10 from the left and 20 from the top of a 200 x 100
    // area. Counted from the bottom, its rows start at 100 - 20 - 40 = 40 and end at 80.
    EXPECT_EQ(placed->getSourceRect(), (FImage::Rect{10, 40, 60, 80}));
    EXPECT_EQ(placed->readPixel(10, 40), plain->readPixel(0, 0));
    // One pixel to the left of the picture the area is empty.
    EXPECT_EQ(placed->readPixel(9, 40), 0u);
}

// A J32 file of a 50 x 40 picture whose alpha is x + y.
std::string j32(const std::string& jpeg, int width, int height, const std::string& tail) {
    // The largest sum in a 50 x 40 picture is 49 + 39 = 88, so each value fits in a byte.
    std::vector<std::uint8_t> grey;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey.push_back(static_cast<std::uint8_t>(x + y));
    return "J321" + jpeg + writePng(pngLayout(width, height, 0, 8, grey)) + tail;
}

TEST(FImageDecode, J32TakesColourFromTheJpegAndAlphaFromThePng) {
    const std::string jpeg = cjpeg(testPicture(50, 40), "");
    // JPEG loses detail, so the colours are compared with the same JPEG decoded alone and not with
    // the source picture.
    FImageRef colour = decodeWith(FImageDecoder::jpeg, jpeg);

    FImageRef plain = decodeWith(FImageDecoder::j32, j32(jpeg, 50, 40, ""));
    EXPECT_EQ(plain->getSize(), (FImage::Size{50, 40}));
    EXPECT_EQ(plain->getSourceRect(), (FImage::Rect{0, 0, 50, 40}));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const std::uint8_t* p = pixelFromTop(*plain, x, y);
            const std::uint8_t* c = pixelFromTop(*colour, x, y);
            ASSERT_EQ(p[3], x + y);
            ASSERT_EQ(p[0], c[0]);
            ASSERT_EQ(p[2], c[2]);
        }

    // The trailer follows the PNG here, yet places the joined picture just as it does for a plain
    // JPEG.
    FImageRef placed = decodeWith(FImageDecoder::j32, j32(jpeg, 50, 40, trailer(10, 20, 200, 100)));
    EXPECT_EQ(placed->getSize(), (FImage::Size{200, 100}));
    EXPECT_EQ(placed->getSourceRect(), (FImage::Rect{10, 40, 60, 80}));
    EXPECT_EQ(placed->readPixel(10, 40), plain->readPixel(0, 0));
}

TEST(FImageDecode, DamagedJ32FilesRaiseAndLeaveTheImage) {
    const std::string jpeg = cjpeg(testPicture(50, 40), "");
    const std::string good = j32(jpeg, 50, 40, "");
    auto errorOf = [](const std::string& data) {
        FImageRef image = makeSharedPtr<FImage>();
        // The image starts as a known 1 x 1 picture, so a failed decode that had already changed
        // it would show in its size.
        image->setPixels({1, 1}, 9, allocatePixels(4), 4, 1.0f);
        const std::string text = raisedText([&] {
            FMemoryImageInput input(data.data(), data.size());
            decodeJ32Image(input, *image);
        });
        EXPECT_EQ(image->getSize(), (FImage::Size{1, 1})) << text;
        return text;
    };
    // Finding the text at position 0 means that the message starts with it.
    EXPECT_EQ(errorOf("J320" + good.substr(4)).rfind(corrupted("Signature"), 0), 0u);
    EXPECT_EQ(errorOf("J3").rfind(corrupted("Signature"), 0), 0u);
    // Parts of different sizes: the alpha copy would walk past the smaller buffer.
    EXPECT_EQ(errorOf(j32(jpeg, 40, 40, "")).rfind(corrupted("alpha (40x40) == color (50x40)"), 0), 0u);
    EXPECT_EQ(errorOf(j32(jpeg, 60, 40, "")).rfind(corrupted("alpha (60x40) == color (50x40)"), 0), 0u);
    // Cuts the file at steps of 7 bytes, starting with the signature alone, so that the ends fall
    // in both the JPEG and the PNG. Any error text will do.
    for (std::size_t n = 4; n < good.size(); n += 7) EXPECT_NE(errorOf(good.substr(0, n)), "") << n;
}

}  // namespace
