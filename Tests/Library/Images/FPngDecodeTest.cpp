/*
 * Checks decodePngImage on PNG data built in memory from a PngLayout. The good files are decoded
 * and compared pixel by pixel as BGRA, top row first; the damaged ones, and an input that fails
 * while being read, must raise an error whose text starts as expected. The format the image
 * already has before decoding matters: it decides how grey is stored and whether a placement
 * trailer counts.
 */
#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FPngDecode.h"

#include "Support/Engine/ImageTesting.h"
#include "Utilities/FDebug.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace imagetest;

namespace {

using Bgra = std::array<std::uint8_t, 4>;

// Rows are fetched through pixelFromTop, so the expected lists do not depend on the order in which
// the image stores them.
std::vector<Bgra> decodedTopDown(const FImage& image) {
    std::vector<Bgra> out;
    const FImage::Rect r = image.getSourceRect();
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const std::uint8_t* p = pixelFromTop(image, x, y);
            out.push_back({p[0], p[1], p[2], p[3]});
        }
    return out;
}

std::vector<Bgra> decodePng(const std::string& png, int startFormat = 0) {
    FImage image;
    // The decoder looks at the format the image already has, so a nonzero startFormat first gives
    // it one pixel of that format.
    if (startFormat) image.setPixels({1, 1}, startFormat, allocatePixels(4), 4, 1.0f);
    FMemoryImageInput input(png.data(), png.size());
    decodePngImage(input, image);
    // The result has format 9 and rows without padding, whatever the start format was.
    EXPECT_EQ(image.getFormat(), 9);
    EXPECT_EQ(image.getStride(), image.getSourceRect().width() * 4);
    return decodedTopDown(image);
}

struct Case {
    const char* name;
    PngLayout layout;
    std::vector<Bgra> expected;  // rows top-down
};

// Plain grey becomes white with the grey value as alpha, so 77 gives {255, 255, 255, 77}; grey
// that comes with its own alpha stays in the colour channels.
TEST(FPngDecode, EveryColourTypeBecomesBgra) {
    // 16-bit samples keep their high byte: 0xC0FF gives 0xC0. Small grey samples are scaled to
    // 255: 0x80 starts with the 2-bit sample 2, and 2 * 85 = 170. A palette index beyond the tRNS
    // list is opaque, and an RGB tRNS colour clears alpha just where all three samples match.
    const Case cases[] = {
        {"rgb 8", pngLayout(2, 1, 2, 8, {10, 20, 30, 200, 100, 50}), {{30, 20, 10, 255}, {50, 100, 200, 255}}},
        {"rgb 16", pngLayout(1, 1, 2, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}), {{0xFF, 0xAB, 0x12, 255}}},
        {"rgba 16",
         pngLayout(1, 1, 6, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00}),
         {{0xFF, 0xAB, 0x12, 0x80}}},
        {"rgba 8 rows", pngLayout(1, 2, 6, 8, {1, 2, 3, 4, 5, 6, 7, 8}), {{3, 2, 1, 4}, {7, 6, 5, 8}}},
        {"grey 1",
         pngLayout(4, 1, 0, 1, {0xA0}),
         {{255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 0}}},
        {"grey 2", pngLayout(1, 1, 0, 2, {0x80}), {{255, 255, 255, 170}}},
        {"grey 8", pngLayout(1, 1, 0, 8, {77}), {{255, 255, 255, 77}}},
        {"grey 16", pngLayout(1, 1, 0, 16, {0xC0, 0xFF}), {{255, 255, 255, 0xC0}}},
        {"grey alpha 8", pngLayout(1, 1, 4, 8, {40, 200}), {{40, 40, 40, 200}}},
        {"grey alpha 16", pngLayout(1, 1, 4, 16, {0x40, 0, 0x80, 0}), {{0x40, 0x40, 0x40, 0x80}}},
        {"palette tRNS",
         pngLayout(2, 1, 3, 8, {0, 1}, {255, 0, 0, 0, 255, 0}, {128}),
         {{0, 0, 255, 128}, {0, 255, 0, 255}}},
        {"palette 4", pngLayout(2, 1, 3, 4, {0x10}, {1, 2, 3, 4, 5, 6}), {{6, 5, 4, 255}, {3, 2, 1, 255}}},
        {"rgb tRNS",
         pngLayout(2, 1, 2, 8, {10, 20, 30, 11, 20, 30}, {}, {}, {10, 20, 30}),
         {{30, 20, 10, 0}, {30, 20, 11, 255}}},
    };
    for (const Case& c : cases) EXPECT_EQ(decodePng(writePng(c.layout)), c.expected) << c.name;
}

TEST(FPngDecode, GreyStaysGreyWhenTheImageAsksForFormat5) {
    EXPECT_EQ(decodePng(writePng(pngLayout(1, 1, 0, 8, {77})), 5), (std::vector<Bgra>{{77, 77, 77, 255}}));
}

TEST(FPngDecode, InterlacedImagesDecodeLikePlainOnes) {
    PngLayout layout = pngLayout(9, 7, 2, 8, {});
    // The 189 samples are all different, because i * 7 modulo 256 first repeats after 256 steps,
    // so a pixel put in the wrong place cannot go unnoticed. At 9 x 7, all seven interlace passes
    // hold pixels.
    for (int i = 0; i < 9 * 7 * 3; ++i) layout.samples.push_back(static_cast<std::uint8_t>(i * 7));
    const auto plain = decodePng(writePng(layout));
    layout.interlaced = true;
    EXPECT_EQ(decodePng(writePng(layout)), plain);
}

TEST(FPngDecode, PlacementTrailer) {
    const std::string png = writePng(pngLayout(50, 40, 0, 8, std::vector<std::uint8_t>(50 * 40, 9)));
    auto decode = [](const std::string& data, int startFormat) {
        FImageRef image = makeSharedPtr<FImage>();
        if (startFormat) image->setPixels({1, 1}, startFormat, allocatePixels(4), 4, 1.0f);
        FMemoryImageInput input(data.data(), data.size());
        decodePngImage(input, *image);
        return image;
    };
    // Trailing bytes that are no trailer leave the picture at its own size.
    FImageRef own = decode(png + std::string(15, 'x'), 0);
    EXPECT_EQ(own->getSize(), (FImage::Size{50, 40}));
    EXPECT_EQ(own->getSourceRect(), (FImage::Rect{0, 0, 50, 40}));
    FImageRef placed = decode(png + trailer(10, 20, 200, 100), 0);
    EXPECT_EQ(placed->getSize(), (FImage::Size{200, 100}));
    // The trailer's 20 counts from the top and the rectangle from the bottom: 100 - 20 - 40 = 40
    // is the lower edge, and 40 + 40 = 80 the upper.
    EXPECT_EQ(placed->getSourceRect(), (FImage::Rect{10, 40, 60, 80}));
    // An image of format 2 reads the trailer and ignores it.
    FImageRef ignored = decode(png + trailer(10, 20, 200, 100), 2);
    EXPECT_EQ(ignored->getSourceRect(), (FImage::Rect{0, 0, 50, 40}));
}

// An empty result means that nothing was raised; the loop over truncated files relies on this.
std::string pngError(const std::string& png) {
    return raisedText([&] {
        FImage image;
        FMemoryImageInput input(png.data(), png.size());
        decodePngImage(input, image);
    });
}

TEST(FPngDecode, DamagedFilesRaiseTheCorruptedFileError) {
    const std::string png = writePng(pngLayout(3, 2, 2, 8, std::vector<std::uint8_t>(18, 5)));
    // rfind(prefix, 0) == 0 tests the start of the text, so whatever follows the prefix may change
    // freely.
    EXPECT_EQ(pngError("GIF89a" + png.substr(6)).rfind(corrupted("user_error_fn (Not a PNG file)"), 0), 0u);
    std::string badCrc = png;
    // 8 signature bytes, 4 of length, 4 of chunk type and 13 of data come first, so byte 29 is the
    // first of the checksum.
    badCrc[29] ^= 1;  // inside the IHDR checksum
    EXPECT_EQ(pngError(badCrc).rfind(corrupted("user_error_fn (IHDR: CRC error)"), 0), 0u);
    // 20 bytes end 4 bytes into the 13 bytes of IHDR data.
    EXPECT_EQ(pngError(png.substr(0, 20)).rfind(corrupted("sizeRead (4) == sizeToRead (13)"), 0), 0u);
    // No proper prefix may pass as a picture, not even one that lacks just the last byte.
    for (std::size_t n = 0; n < png.size(); ++n) EXPECT_NE(pngError(png.substr(0, n)), "") << n;
    // Larger than the decoders accept: refused before anything is allocated for the pixels.
    EXPECT_EQ(pngError(writePng(pngLayout(20000, 1, 0, 1, std::vector<std::uint8_t>(2500, 0))))
                  .rfind(corrupted("user_error_fn (Invalid IHDR data)"), 0),
              0u);
    // Both sides are within 16384 here, but 8192 * 8192 = 67108864 pixels exceed the limit on the
    // total.
    EXPECT_EQ(pngError(writePng(pngLayout(8192, 8192, 0, 1, std::vector<std::uint8_t>(8192 * 1024, 0))))
                  .rfind(corrupted("IHDR: size (8192x8192) <= (16384x16384, 33554432 pixels)"), 0),
              0u);
}

// An input whose reads raise an engine error after a number of calls.
class FailingInput : public FImageInput {
public:
    FailingInput(const std::string& data, int goodReads) : m_inner(data.data(), data.size()), m_goodReads(goodReads) {}
    std::size_t readMany(void* buffer, std::size_t count) override {
        // With goodReads 2 the third call raises. The counter then goes negative, so later calls
        // would read normally again.
        if (m_goodReads-- == 0) F_RAISE(9, "input failed");
        return m_inner.readMany(buffer, count);
    }
    void seekFromCurrent(std::int64_t offset) override { m_inner.seekFromCurrent(offset); }
    std::uint64_t remaining() const override { return m_inner.remaining(); }

private:
    FMemoryImageInput m_inner;
    int m_goodReads;
};

TEST(FPngDecode, InputErrorsLeaveLibpngAndRaiseAfterIt) {
    const std::string png = writePng(pngLayout(3, 2, 2, 8, std::vector<std::uint8_t>(18, 5)));
    // The failure comes at the very first read and at two later points.
    for (int goodReads : {0, 2, 5}) {
        FImageRef before = makeSharedPtr<FImage>();
        // The image starts as 1 x 1, so a delivered 3 x 2 picture would show in its size.
        before->setPixels({1, 1}, 9, allocatePixels(4), 4, 1.0f);
        const std::string text = raisedText([&] {
            FailingInput input(png, goodReads);
            decodePngImage(input, *before);
        });
        EXPECT_EQ(text.rfind(corrupted("input failed"), 0), 0u) << goodReads;
        EXPECT_EQ(before->getSize(), (FImage::Size{1, 1}));  // nothing delivered
    }
}

}  // namespace
