/*
 * Checks the conversion of planar YCbCr pictures to BGRA against a plain per-pixel formula. There
 * are two matrices, studio and full range, and chroma planes reduced by a factor of 1, 2 or 4 in
 * both directions. Output rows are stored bottom-up while the source planes run top-down, and
 * strides may exceed the width. The vector forms are then held to the portable ones byte for byte.
 */
#include "Images/FYCbCr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bgr = std::array<int, 3>;

int clamp255(std::int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// The two matrices written out per pixel, as the conversion is defined.
Bgr reference(int y, int cb, int cr, bool studio) {
    // Coefficients are scaled by 65536, so 91881 stands for 1.402, and chroma is centred on 128.
    // The sum is shifted once, at the end, which rounds down; shifting the terms one by one would
    // give other results. Channels are returned as blue, green, red.
    const std::int64_t u = cb - 128, v = cr - 128;
    if (studio) {
        // Studio luma starts at 16. White at 235 gives 76283 * 219 >> 16 = 254, not 255.
        const std::int64_t l = 76283 * std::int64_t{y - 16};
        return {clamp255((l + 132251 * u) >> 16), clamp255((l - 53280 * v - 25624 * u) >> 16),
                clamp255((l + 104595 * v) >> 16)};
    }
    const std::int64_t l = 65536 * std::int64_t{y};
    return {clamp255((l + 116129 * u) >> 16), clamp255((l - 46801 * v - 22553 * u) >> 16),
            clamp255((l + 91881 * v) >> 16)};
}

Bgr convertOne(int y, int cb, int cr, bool studio) {
    const std::uint8_t Y = static_cast<std::uint8_t>(y), Cb = static_cast<std::uint8_t>(cb),
                       Cr = static_cast<std::uint8_t>(cr);
    std::uint8_t out[4] = {};
    // convertYCbCr takes the Cr plane before the Cb plane. The picture is a single pixel, with
    // strides and factor 1.
    convertYCbCr(out, 4, &Cr, &Cb, 1, 1, 1, 1, 1, &Y, studio);
    EXPECT_EQ(out[3], 255);
    return {out[0], out[1], out[2]};
}

TEST(YCbCr, MatricesGiveTheirKnownColours) {
    const struct {
        int y, cb, cr;
        bool studio;
        Bgr bgr;
    } cases[] = {
        {128, 128, 128, false, {128, 128, 128}}, {255, 255, 128, false, {255, 211, 255}},  // blue clamps
        {0, 0, 255, false, {0, 0, 178}},  // green and blue clamp at 0
        {16, 128, 128, true, {0, 0, 0}},         {235, 128, 128, true, {254, 254, 254}},
        {0, 128, 128, true, {0, 0, 0}},  // below black clamps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "," << c.cb << "," << c.cr << (c.studio ? " studio" : " full"));
        const Bgr got = convertOne(c.y, c.cb, c.cr, c.studio);
        // The literal colours guard the reference formula too: a mistake shared by it and the
        // conversion would otherwise pass.
        EXPECT_EQ(got, reference(c.y, c.cb, c.cr, c.studio));
        EXPECT_EQ(got, c.bgr);
    }
}

// Random planes with strides wider than the picture, converted by every entry point and checked
// pixel by pixel: bottom-up rows, chroma (x div k, y div k) counted from the top.
TEST(YCbCr, EveryLayoutConvertsEveryPixelBottomUp) {
    // A fixed seed gives the same planes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const struct { int w, h; } sizes[] = {{1, 1}, {3, 3}, {7, 5}, {16, 16}, {34, 18}, {600, 5}, {257, 9}};
    for (const auto& size : sizes) {
        for (const int k : {1, 2, 4}) {
            for (const bool studio : {false, true}) {
                SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " k=" << k << (studio ? " studio" : ""));
                const int lumaStride = size.w + 3;
                // Rounded up, because a partial block at the right or bottom edge still has its
                // own chroma sample: a width of 7 with k = 4 needs 2.
                const int chromaWidth = (size.w + k - 1) / k, chromaHeight = (size.h + k - 1) / k;
                const int chromaStride = chromaWidth + 5;
                std::vector<std::uint8_t> y(static_cast<std::size_t>(lumaStride) * size.h);
                std::vector<std::uint8_t> cb(static_cast<std::size_t>(chromaStride) * chromaHeight);
                std::vector<std::uint8_t> cr(cb.size());
                for (auto* plane : {&y, &cb, &cr})
                    for (auto& b : *plane) b = static_cast<std::uint8_t>(random());
                const int outputStride = size.w * 4 + 8;
                // The fill value marks the 8 spare bytes of each output row, which the conversion
                // must not touch.
                std::vector<std::uint8_t> out(static_cast<std::size_t>(outputStride) * size.h, 0xAB);
                // The two entry points take the chroma planes in opposite order: Cr, Cb here and
                // Cb, Cr in the full-range one.
                if (studio)
                    convertYCbCr(out.data(), outputStride, cr.data(), cb.data(), k, size.w, size.h, lumaStride,
                                 chromaStride, y.data(), true);
                else
                    convertYCbCrFullRange(out.data(), outputStride, cb.data(), cr.data(), k, size.w, size.h, lumaStride,
                                          chromaStride, y.data());
                // Mismatches are counted and checked once per layout, so a broken conversion does
                // not print one failure per pixel.
                int wrong = 0;
                for (int row = 0; row < size.h; ++row) {
                    const std::uint8_t* line = out.data() + static_cast<std::size_t>(size.h - 1 - row) * outputStride;
                    for (int x = 0; x < size.w; ++x) {
                        // With k = 2, the pixel at row 3, column 5 takes chroma row 1, column 2.
                        const std::size_t c = static_cast<std::size_t>(row / k) * chromaStride + x / k;
                        const Bgr want =
                            reference(y[static_cast<std::size_t>(row) * lumaStride + x], cb[c], cr[c], studio);
                        const std::uint8_t* p = line + x * 4;
                        if (Bgr{p[0], p[1], p[2]} != want || p[3] != 255) ++wrong;
                    }
                    for (int pad = size.w * 4; pad < outputStride; ++pad) wrong += line[pad] != 0xAB;
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// In a 3 x 3 picture with factor 2, chroma row 0 serves source rows 0 and 1 and chroma row 1 the
// partial row 2; chroma column 0 serves columns 0 and 1, column 1 the partial column 2.
TEST(YCbCr, PartialBlocksTakeTheirOneChromaSample) {
    // Luma and Cb are constant, so red alone tells which Cr sample a pixel used.
    const std::uint8_t y[9] = {128, 128, 128, 128, 128, 128, 128, 128, 128};
    const std::uint8_t cb[4] = {128, 128, 128, 128};
    const std::uint8_t cr[4] = {100, 120, 140, 160};  // red differs per chroma sample
    std::uint8_t out[9 * 4];
    ycbcrToBgraFull2(out, 12, y, cb, cr, 3, 2, 3, 3);
    // The four reds are 88, 116, 144 and 172; for Cr 100, 128 - 28 * 1.402 = 88.7 is cut to 88.
    const int redOf[4] = {reference(128, 128, 100, false)[2], reference(128, 128, 120, false)[2],
                          reference(128, 128, 140, false)[2], reference(128, 128, 160, false)[2]};
    const int expected[3][3] = {
        {redOf[0], redOf[0], redOf[1]}, {redOf[0], redOf[0], redOf[1]}, {redOf[2], redOf[2], redOf[3]}};
    // 2 - row undoes the bottom-up order, and the last + 2 picks red out of the BGRA bytes.
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(out[(2 - row) * 12 + x * 4 + 2], expected[row][x]) << row << "," << x;
}

TEST(YCbCr, UnknownFactorsAndLayoutsConvertNothing) {
    const std::uint8_t plane[16] = {};
    std::uint8_t out[16 * 4];
    std::fill(std::begin(out), std::end(out), 0x5A);
    // A factor other than 1, 2 or 4 returns without writing, so the fill must survive all three
    // calls.
    for (const int factor : {0, 3, 8}) convertYCbCr(out, 16, plane, plane, factor, 4, 4, 4, 4, plane, true);
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](std::uint8_t b) { return b == 0x5A; }));

    for (const int k : {1, 2, 4}) EXPECT_NE(studioConversionFor(k, k), nullptr);
    EXPECT_EQ(studioConversionFor(2, 1), nullptr);  // 4:2:2
    // Equal factors are not enough; callers have to test the returned pointer for null.
    EXPECT_EQ(studioConversionFor(3, 3), nullptr);
}

// The AVX2 forms give the portable forms' pixels for every layout and matrix, on widths with
// and without a partial group of eight and on strides wider than the picture.
TEST(YCbCr, VectorFormsMatchThePortableOnes) {
    // One lookup decides for all layouts: the calls below use the returned pointers without
    // testing them.
    if (!ycbcrConversionForm(1, false, true)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(21);
    // 1 and 7 stay below a group of eight, 8 and 64 consist of whole groups, and 19 and 803 leave
    // 3 pixels over.
    for (const int factor : {1, 2, 4})
        for (const bool studio : {false, true})
            for (const std::int32_t width : {1, 7, 8, 19, 64, 803}) {
                SCOPED_TRACE(testing::Message() << factor << (studio ? " studio " : " full ") << width);
                // 13 rows leave a partial last chroma row for factors 2 and 4.
                const std::int32_t height = 13, lumaStride = width + 5;
                const std::int32_t chromaWidth = (width + factor - 1) / factor, chromaStride = chromaWidth + 3;
                const std::int32_t chromaRows = (height + factor - 1) / factor;
                std::vector<std::uint8_t> y(static_cast<std::size_t>(lumaStride) * height);
                std::vector<std::uint8_t> cb(static_cast<std::size_t>(chromaStride) * chromaRows), cr(cb.size());
                for (auto* plane : {&y, &cb, &cr})
                    for (std::uint8_t& sample : *plane) sample = static_cast<std::uint8_t>(random());
                const std::int32_t outputStride = width * 4 + 8;
                std::vector<std::uint8_t> vector(static_cast<std::size_t>(outputStride) * height, 0x5A);
                // Both buffers start with the same fill and are compared whole, so a form that
                // writes into the spare bytes at the row ends differs as well.
                std::vector<std::uint8_t> portable(vector);
                ycbcrConversionForm(factor, studio, true)(vector.data(), outputStride, y.data(), cb.data(), cr.data(),
                                                          lumaStride, chromaStride, width, height);
                ycbcrConversionForm(factor, studio, false)(portable.data(), outputStride, y.data(), cb.data(),
                                                           cr.data(), lumaStride, chromaStride, width, height);
                EXPECT_EQ(vector, portable);
            }
}

}  // namespace
