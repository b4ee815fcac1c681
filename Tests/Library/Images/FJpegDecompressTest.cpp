/*
 * Checks a JPEG decoder on three levels: decoded pixels, error texts and the inverse transform by
 * itself. Most files come from the cjpeg helper or from a small encoder in this code, are patched
 * by byte offset where a test wants damage, and then go through decodeInto, or through decodeError
 * when the text of the raise is what counts. Pixels are compared with djpeg's output, with values
 * computed from the encoder's own samples, or with those of an unpadded file. Transforms are
 * compared byte for byte with a plain reference or a portable form. Random input uses fixed seeds,
 * so a failing trial repeats.
 */
#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FJpegDecompress.h"

#include "Support/Engine/ImageTesting.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FDebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace imagetest;

namespace {

// Makes a new input and a new decoder per call, so no tables or positions carry over from one file
// to the next. A raise passes through to the caller, which decodeError relies on.
void decodeInto(FImage& image, const std::string& jpeg) {
    FMemoryImageInput input(jpeg.data(), jpeg.size());
    FJpegDecompress decoder(input);
    decoder.decode(image);
}

// Decodes into a throwaway image and returns the text of the raise, or an empty string if the
// decode succeeds. Callers test it with rfind(expected, 0), which looks at position 0 alone: the
// result is 0 when the text starts with the expected message and npos otherwise, so whatever
// follows the message doesn't matter.
std::string decodeError(const std::string& jpeg) {
    return raisedText([&] {
        FImage image;
        decodeInto(image, jpeg);
    });
}

// Offset of the first marker segment `code` (at its 0xff), walking the segments from SOI.
std::size_t segmentAt(const std::string& jpeg, int code) {
    // SOI is two bytes without a length, so the first segment starts at 2.
    std::size_t at = 2;
    // The marker and its length field take four bytes; both must be inside the string before they
    // are read.
    while (at + 4 <= jpeg.size()) {
        const int marker = static_cast<std::uint8_t>(jpeg[at + 1]);
        if (marker == code) return at;
        // Entropy-coded data follows the scan header and has no length to step over, so the walk
        // can't go on past it.
        if (marker == 0xDA) break;
        // The length field counts itself but not the marker, hence the extra 2: a length of 17
        // moves on by 19 bytes.
        at += 2 + (static_cast<std::uint8_t>(jpeg[at + 2]) << 8 | static_cast<std::uint8_t>(jpeg[at + 3]));
    }
    // A non-fatal failure: the calling test is marked as failed but goes on with offset 0.
    ADD_FAILURE() << "no segment " << code;
    return 0;
}

// Takes the file by value, so the caller's string stays as it was and calls can be nested to patch
// several bytes.
std::string withByte(std::string jpeg, std::size_t at, int value) {
    jpeg[at] = static_cast<char>(value);
    return jpeg;
}

// Before the end-of-image marker, which cjpeg writes last.
std::string beforeEnd(const std::string& jpeg, const std::string& bytes) {
    return jpeg.substr(0, jpeg.size() - 2) + bytes + jpeg.substr(jpeg.size() - 2);
}

// One encoder setup; the options go to cjpeg as they are and also become part of the test's name.
struct Layout {
    const char* options;
    int width;
    int height;
};

class JpegMatchesReference : public ::testing::TestWithParam<Layout> {};

TEST_P(JpegMatchesReference, DecodesLikeTheReferenceDecoder) {
    const Layout& layout = GetParam();
    // Both decoders get the same encoded bytes, so what the encoder lost affects both sides alike
    // and the tolerance covers decoding differences alone.
    const std::string jpeg = cjpeg(testPicture(layout.width, layout.height), layout.options);
    const Rgb reference = djpeg(jpeg);
    FImage image;
    decodeInto(image, jpeg);
    // Must stop the test on a mismatch, because the pixel loops below index by the expected size.
    ASSERT_EQ(image.getSize(), (FImage::Size{layout.width, layout.height}));
    EXPECT_EQ(image.getSourceRect(), (FImage::Rect{0, 0, layout.width, layout.height}));
    EXPECT_EQ(image.getFormat(), 9);
    EXPECT_EQ(image.getStride(), layout.width * 4);
    EXPECT_FLOAT_EQ(image.getScale(), 1.0f);
    // Negative values round down and the colour conversion truncates, so samples sit a little
    // below the reference decoder's.
    EXPECT_LE(maxDifference(image, reference), 6);
    // The file carries no alpha, so the decoder has to fill the fourth byte of each pixel with 255
    // itself.
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) ASSERT_EQ(pixelFromTop(image, x, y)[3], 255);
}

// Most sizes are no multiple of the MCU, so the last column and row are partly filled: 33 x 17 at
// 2x2 needs 3 x 2 MCUs of 16 x 16 pixels. For cjpeg, a restart number with B counts MCUs and one
// without it counts MCU rows.
INSTANTIATE_TEST_SUITE_P(Cjpeg, JpegMatchesReference,
                         ::testing::Values(Layout{"-sample 1x1", 64, 48}, Layout{"-sample 1x1 -quality 100", 19, 7},
                                           Layout{"-sample 2x2", 33, 17}, Layout{"-sample 2x2 -optimize", 80, 61},
                                           Layout{"-sample 2x2", 1, 1}, Layout{"-sample 2x2 -restart 1", 45, 40},
                                           Layout{"-sample 1x1 -restart 3B", 37, 29},
                                           Layout{"-sample 2x2 -restart 2B", 70, 33}),
                         // Named after the options and the size: "sample_1x1_quality_100_19x7".
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             // Test names may hold only letters, digits and underscores, so a run
                             // of other characters becomes one underscore, and a leading run is
                             // dropped because the name is still empty there.
                             std::string name;
                             for (const char* c = info.param.options; *c; ++c) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 } else if (!name.empty() && name.back() != '_') {
                                     name += '_';
                                 }
                             }
                             // The size keeps names unique: "-sample 2x2" appears with both 33 x
                             // 17 and 1 x 1.
                             return name + "_" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(FJpegDecompress, KeepsTheDecodedPictureRightSideUp) {
    // Rows are stored bottom-up: the first buffer row is the picture's lowest row.
    Rgb picture = testPicture(16, 16);
    // Paints the upper eight rows white and the lower eight black. The edge falls on a block
    // boundary, so with 1x1 sampling each 8 x 8 block is flat, no ringing crosses the edge and the
    // limits 8 and 247 can be tight.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) {
            std::uint8_t* px = &picture.bytes[(static_cast<std::size_t>(y) * 16 + x) * 3];
            px[0] = px[1] = px[2] = y < 8 ? 255 : 0;
        }
    FImage image;
    decodeInto(image, cjpeg(picture, "-sample 1x1 -quality 100"));
    EXPECT_LT(image.getPixels()[0], 8);  // lowest row: black
    EXPECT_GT(image.getPixels()[15 * image.getStride()], 247);  // top row: white
}

// However far the decoder reads ahead, the input has to stand right behind the end-of-image marker
// afterwards, so that a caller can read on from there. The 16 appended bytes give a read-ahead
// something to run into.
TEST(FJpegDecompress, LeavesTheInputAfterTheEndOfImage) {
    const std::string jpeg = cjpeg(testPicture(40, 30), "");
    const std::string data = jpeg + "0123456789ABCDEF";
    FMemoryImageInput input(data.data(), data.size());
    FImage image;
    // The decoder is a temporary and is gone by the end of this statement, before the position is
    // checked.
    FJpegDecompress(input).decode(image);
    EXPECT_EQ(input.position(), jpeg.size());
}

TEST(FJpegDecompress, RejectsWhatItDoesNotDecode) {
    const Rgb picture = testPicture(24, 16);
    const std::string baseline = cjpeg(picture, "-sample 2x2");
    // Offsets from the frame header's 0xff: 1 marker, 4 precision, 5-6 height, 7-8 width, 9
    // component count, then three bytes per component (id, sampling, quantization table), so 12 is
    // the first component's table.
    const std::size_t sof = segmentAt(baseline, 0xC0);
    // Each case pairs a file with the start of its error. The compression number is the low nibble
    // of the frame marker (0xC2 gives 2, 0xC9 gives 9), while highMarker is the high nibble left
    // in place: 0x21 gives 0x20, which is 32.
    struct Case {
        std::string jpeg;
        std::string error;
    } cases[] = {
        {cjpeg(picture, "-progressive"), corrupted("Unsupported compression (2)")},
        {cjpeg(picture, "-arithmetic"), corrupted("Unsupported compression (9)")},
        {withByte(baseline, sof + 1, 0xC3), corrupted("Unsupported compression (3)")},
        {cjpeg(picture, "-grayscale"), corrupted("SOF: m_globalNumberComponents (1) != 3")},
        // The precision error is the one without the corrupted-file header.
        {withByte(baseline, sof + 4, 12), "SOF: m_dataPrecision (12) != 8"},
        {cjpeg(picture, "-sample 2x1"), corrupted("SOF: sampling (2x1, 1x1, 1x1)")},
        {cjpeg(picture, "-sample 1x2"), corrupted("SOF: sampling (1x2, 1x1, 1x1)")},
        {cjpeg(picture, "-sample 4x1"), corrupted("SOF: sampling (4x1, 1x1, 1x1)")},
        {withByte(baseline, sof + 12, 16), corrupted("SOF: quantizationTable (16) < 16")},
        {withByte(withByte(withByte(withByte(baseline, sof + 5, 0xFF), sof + 6, 0xFF), sof + 7, 0xFF), sof + 8, 0xFF),
         corrupted("SOF: size (65535x65535) <= (16384x16384, 33554432 pixels)")},
        {withByte(baseline, segmentAt(baseline, 0xC4) + 1, 0x21), corrupted("Invalid highMarker (32)")},
    };
    for (const Case& c : cases) {
        const std::string text = decodeError(c.jpeg);
        // The blank line is part of the match, so the message has to end exactly where the
        // expected one does.
        EXPECT_EQ(text.rfind(c.error + "\n\n", 0), 0u) << c.error << " / " << text;
    }
}

TEST(FJpegDecompress, RejectsScansOfSingleComponents) {
    testsupport::TempDir dir;
    // A scan script that puts each component into a scan of its own; the decoder requires the scan
    // to hold as many components as the frame.
    const auto scans = dir.write("scans", "0;\n1;\n2;\n");
    const std::string jpeg = cjpeg(testPicture(16, 16), "-scans '" + scans.string() + "'");
    EXPECT_EQ(decodeError(jpeg).rfind(corrupted("SOS: m_numberComponents (1) == m_globalNumberComponents (3)"), 0), 0u);
}

TEST(FJpegDecompress, ChecksTheTablesAScanSelects) {
    const std::string jpeg = cjpeg(testPicture(16, 16), "");
    // From the scan header's 0xff, byte 4 is the component count, 5 the first component's id and 6
    // its table selectors. Each patch leaves the other nibble at 0, a table that exists, so just
    // one of the two checks can fire.
    const std::size_t sos = segmentAt(jpeg, 0xDA);
    // Selector bytes of the scan's three components: Td in the high nibble, Ta in the low one.
    EXPECT_EQ(decodeError(withByte(jpeg, sos + 6, 0x30)).rfind(corrupted("DC: index (3) < m_numberDCTables (2)"), 0),
              0u);
    EXPECT_EQ(decodeError(withByte(jpeg, sos + 6, 0x05)).rfind(corrupted("AC: index (5) < m_numberACTables (2)"), 0),
              0u);
}

TEST(FJpegDecompress, SkipsApplicationAndCommentSegments) {
    const std::string jpeg = cjpeg(testPicture(20, 20), "");
    // Three segments with lengths 5, 2 and 4, that is 3, 0 and 2 bytes of payload. The explicit
    // string sizes are needed because the bytes include zeros, where a plain literal would end.
    // "abc" is a separate literal because its letters are hex digits and would otherwise join the
    // \x05 escape.
    const std::string extra = std::string(
                                  "\xFF\xFE\x00\x05"
                                  "abc",
                                  7) +
                              std::string("\xFF\xDE\x00\x02", 4) + std::string("\xFF\xEF\x00\x04zz", 6);
    FImage plain, padded;
    decodeInto(plain, jpeg);
    decodeInto(padded, jpeg.substr(0, 2) + extra + jpeg.substr(2));
    ASSERT_EQ(padded.getSize(), plain.getSize());
    EXPECT_EQ(std::memcmp(plain.getPixels(), padded.getPixels(), 20 * 20 * 4), 0);
    // A segment length below 2 would move backwards.
    EXPECT_EQ(decodeError(jpeg.substr(0, 2) + std::string("\xFF\xFE\x00\x01", 4) + jpeg.substr(2))
                  .rfind(corrupted("markerLength (1) >= 2"), 0),
              0u);
}

TEST(FJpegDecompress, AcceptsTheNumberOfLinesSegment) {
    const std::string jpeg = cjpeg(testPicture(32, 24), "");
    FImage plain;
    decodeInto(plain, jpeg);
    // Both segments give 0x0018 = 24 lines, the height already in the frame header, so the pixels
    // must not change. The second one has two more bytes of payload, which are accepted too.
    for (const std::string& dnl :
         {std::string("\xFF\xDC\x00\x04\x00\x18", 6), std::string("\xFF\xDC\x00\x06\x00\x18\x00\x00", 8)}) {
        FImage image;
        decodeInto(image, beforeEnd(jpeg, dnl));
        EXPECT_EQ(image.getSize(), (FImage::Size{32, 24}));
        EXPECT_EQ(std::memcmp(plain.getPixels(), image.getPixels(), 32 * 24 * 4), 0);
    }
    // The 3 in the message is the segment's length of 5 less the two bytes of the length field.
    EXPECT_EQ(decodeError(beforeEnd(jpeg, std::string("\xFF\xDC\x00\x05\x00\x18\x00", 7)))
                  .rfind(corrupted("DNL: markerLength (3) == 4"), 0),
              0u);
    // More lines than the planes were made for.
    EXPECT_EQ(decodeError(beforeEnd(jpeg, std::string("\xFF\xDC\x00\x04\x00\x40", 6)))
                  .rfind(corrupted("DNL: numberLines (64) <= m_globalHeight (24)"), 0),
              0u);
}

TEST(FJpegDecompress, RaisesOnDataTheScanDoesNotAccountFor) {
    // 4:2:0, 33 x 17: 3 x 2 MCUs.
    const std::string jpeg = cjpeg(testPicture(33, 17), "-sample 2x2");
    // By now the six MCUs are decoded, so a byte 0x12 (18) is neither the start of a marker nor
    // data that an MCU still needs.
    EXPECT_EQ(decodeError(beforeEnd(jpeg, "\x12"))
                  .rfind(corrupted("marker (18) == k_markerMarker || m_numberMDU (6) > m_currentMDU (6)"), 0),
              0u);
    // A scan header with no data before the end of the image.
    const std::size_t sos = segmentAt(jpeg, 0xDA);
    // The scan header is 14 bytes long: 2 for the marker and 12 for the length field, the count,
    // three component pairs and three closing bytes.
    const std::string empty = jpeg.substr(0, sos + 14) + "\xFF\xD9";
    EXPECT_EQ(decodeError(empty).rfind(corrupted("EOI: m_currentMDU (0) == m_numberMDU (6)"), 0), 0u);
    // With the scan header cut off too, the end of the image is reached while m_yOut is still
    // null, which gives a different error.
    EXPECT_EQ(decodeError(jpeg.substr(0, sos) + "\xFF\xD9").rfind(corrupted("m_yOut (NULL)"), 0), 0u);
}

TEST(FJpegDecompress, ChecksRestartMarkers) {
    // 64 x 16 at 1x1 makes 16 MCUs with a restart after each one, so the first restart marker has
    // to be 0xD0 (208); the patch turns it into 0xD3 (211).
    const std::string jpeg = cjpeg(testPicture(64, 16), "-sample 1x1 -restart 1B");
    // Starts at the scan header, so an equal byte pair in an earlier table can't be taken for the
    // marker. In the entropy-coded data a 0xff that is data is followed by zero.
    const std::size_t rst = jpeg.find("\xFF\xD0", segmentAt(jpeg, 0xDA));
    ASSERT_NE(rst, std::string::npos);
    EXPECT_EQ(decodeError(withByte(jpeg, rst + 1, 0xD3)).rfind(corrupted("RST: marker (211) == k_markerRST (208)"), 0),
              0u);
}

TEST(FJpegDecompress, TruncatedOrDamagedFilesRaiseAndNeverCrash) {
    // A frame header after the scan header: the planes laid out for the first frame are dropped.
    EXPECT_NE(decodeError(testsupport::readFile(testsupport::fixture("Images/frame-after-scan.jpg"))), "");
    const std::string jpeg = cjpeg(testPicture(40, 24), "-sample 2x2 -restart 1B");
    // Runs over each proper prefix, from the empty file to the one that lacks just its last byte;
    // not one of them may decode silently.
    for (std::size_t n = 0; n < jpeg.size(); ++n) {
        const std::string text = decodeError(jpeg.substr(0, n));
        EXPECT_FALSE(text.empty()) << "prefix " << n;
    }
    EXPECT_EQ(decodeError(jpeg.substr(0, 1)).rfind(corrupted("val != eof"), 0), 0u);
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        // Starts again from the intact file, so damage doesn't add up over the rounds.
        std::string damaged = jpeg;
        for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
        const std::string text = decodeError(damaged);
        // A damaged file may still decode: a changed byte can be harmless or even get its old
        // value back. Only a raise has its text checked.
        if (!text.empty()) {
            // Three openings are accepted: the corrupted-file header, the precision error, which
            // comes without that header, and running out of input.
            EXPECT_TRUE(text.rfind(messageText(9).toUtf8(), 0) == 0 || text.rfind("SOF: m_dataPrecision", 0) == 0 ||
                        text.rfind("No more bytes", 0) == 0)
                << text;
        }
    }
}

// A baseline JPEG whose blocks hold only their DC term (quantizer 1): every 8 x 8 block of a
// plane is one flat sample. Luma is sampled (f, f), both chroma components (1, 1), so layouts the
// reference tools refuse (4 x 4) can be made too.
struct FlatPicture {
    int width;
    int height;
    // Luma samples per chroma sample in both directions; an MCU covers 8 * factor pixels each way.
    // It is written into both nibbles of the sampling byte.
    int factor;
    // Sample values by block position, made to differ between neighbours so that a misplaced block
    // shows: luma(0, 0) is 40, luma(1, 0) is 77 and luma(0, 1) is 93. The ranges (40-219 here,
    // 60-199 and 70-189 below) stay within 8 bits and keep DC differences within category 11: 8 *
    // 179 = 1432 is below 2048.
    static int luma(int bx, int by) { return 40 + (bx * 37 + by * 53) % 180; }
    static int cb(int bx, int by) { return 60 + (bx * 71 + by * 29) % 140; }
    static int cr(int bx, int by) { return 70 + (bx * 13 + by * 91) % 120; }

    // Writes the segments in the order a decoder needs them: quantization table, frame header,
    // Huffman tables and scan header, then the coded blocks and the end marker.
    std::string encode() const {
        std::string out("\xFF\xD8", 2);
        auto u16 = [&](int v) { out += static_cast<char>(v >> 8), out += static_cast<char>(v & 255); };
        out += "\xFF\xDB";
        // 67 is 2 bytes of length, 1 of table id and 64 entries.
        u16(67);
        out += '\0';
        out += std::string(64, '\1');
        out += "\xFF\xC0";
        u16(17);
        out += '\x08';
        u16(height);
        u16(width);
        out += '\x03';
        out += {'\x01', static_cast<char>(factor << 4 | factor), '\0', '\x02', '\x11', '\0', '\x03', '\x11', '\0'};
        // DC: categories 0-11, four bits each; AC: the end of block alone, one bit.
        out += "\xFF\xC4";
        // The length field, then id, 16 counts and 12 values for DC, then id, 16 counts and one
        // value for AC.
        u16(2 + 17 + 12 + 17 + 1);
        out += '\x00';
        // Twelve codes of four bits are assigned in order from 0000 to 1011, so each category's
        // code is its own number. That is why block can put the size directly.
        for (int l = 1; l <= 16; ++l) out += static_cast<char>(l == 4 ? 12 : 0);
        for (int v = 0; v < 12; ++v) out += static_cast<char>(v);
        out += '\x10';
        for (int l = 1; l <= 16; ++l) out += static_cast<char>(l == 1 ? 1 : 0);
        out += '\0';
        out += "\xFF\xDA";
        u16(12);
        out += {'\x03', '\x01', '\0', '\x02', '\0', '\x03', '\0', '\0', '\x3F', '\0'};

        std::uint32_t bits = 0;
        int count = 0;
        // Appends the low n bits of value, highest first, and writes a byte whenever eight have
        // gathered.
        auto put = [&](std::uint32_t value, int n) {
            for (int i = n - 1; i >= 0; --i) {
                bits = bits << 1 | ((value >> i) & 1);
                if (++count == 8) {
                    out += static_cast<char>(bits);
                    // A zero after 0xff keeps the decoder from reading the data byte as a marker.
                    if (bits == 0xFF) out += '\0';
                    bits = 0;
                    count = 0;
                }
            }
        };
        int predictors[3] = {};
        auto block = [&](int component, int level) {
            // With quantizer 1, a flat block's DC is eight times its level-shifted sample, so
            // level 130 gives 16. What gets coded is the difference from the component's previous
            // DC, and the first one is taken against 0.
            const int diff = 8 * (level - 128) - predictors[component];
            predictors[component] = 8 * (level - 128);
            int size = 0;
            while ((std::abs(diff) >> size) != 0) ++size;
            put(static_cast<std::uint32_t>(size), 4);
            // Negative differences are stored as diff + 2^size - 1, which clears their top bit: -5
            // has size 3 and becomes 2, or 010. A difference of 0 has size 0 and no extra bits.
            if (size) put(static_cast<std::uint32_t>(diff >= 0 ? diff : diff + (1 << size) - 1), size);
            put(0, 1);  // end of block
        };
        // Rounds up, so 70 x 45 at factor 4 (MCUs of 32 pixels) gives 3 x 2 MCUs.
        const int mcuWide = (width + 8 * factor - 1) / (8 * factor);
        const int mcuHigh = (height + 8 * factor - 1) / (8 * factor);
        for (int my = 0; my < mcuHigh; ++my)
            for (int mx = 0; mx < mcuWide; ++mx) {
                // An MCU holds factor * factor luma blocks row by row, then one block of each
                // chroma component; the scan header lists the components in the same order.
                for (int v = 0; v < factor; ++v)
                    for (int h = 0; h < factor; ++h) block(0, luma(mx * factor + h, my * factor + v));
                block(1, cb(mx, my));
                block(2, cr(mx, my));
            }
        // Fills the last byte with one bits, as the format asks; without this the bits still
        // gathered would be lost.
        if (count) put(0xFF, 8 - count);
        out += "\xFF\xD9";
        return out;
    }

    // The colour of a picture pixel (from the top) from its blocks' samples.
    std::array<int, 3> rgb(int x, int y) const {
        // Chroma blocks cover factor times as many pixels each way: at factor 2, x = 17 lies in
        // luma block 2 but chroma block 1. Each chroma sample is expected to be repeated, not
        // interpolated.
        const double l = luma(x / 8, y / 8);
        const double u = cb(x / factor / 8, y / factor / 8) - 128.0;
        const double v = cr(x / factor / 8, y / factor / 8) - 128.0;
        auto clamp = [](double c) { return static_cast<int>(std::clamp(c, 0.0, 255.0)); };
        return {clamp(l + 1.402 * v), clamp(l - 0.34414 * u - 0.71414 * v), clamp(l + 1.772 * u)};
    }
};

TEST(FJpegDecompress, ChromaSubsampledByOneTwoAndFour) {
    // No size is a multiple of its MCU, and 5 x 3 at factor 4 is smaller than a single one.
    for (const FlatPicture picture :
         {FlatPicture{70, 45, 1}, FlatPicture{70, 45, 2}, FlatPicture{70, 45, 4}, FlatPicture{5, 3, 4}}) {
        FImage image;
        decodeInto(image, picture.encode());
        ASSERT_EQ(image.getSize(), (FImage::Size{picture.width, picture.height}));
        int worst = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::uint8_t* p = pixelFromTop(image, x, y);
                const auto want = picture.rgb(x, y);
                // The image stores B, G, R, A while want is R, G, B, hence 2 - c.
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[2 - c] - want[c]));
            }
        EXPECT_LE(worst, 3) << "factor " << picture.factor << ", " << picture.width << " x " << picture.height;
    }
}

// A photograph-like picture with noise (as the decoder's benchmark draws it) makes long runs of
// entropy-coded data with many escaped 0xff bytes: the bit reader refills byte by byte around
// each escape and by whole words between, from every fill level.
TEST(FJpegDecompress, NoisyPicturesDecodeLikeTheReferenceDecoder) {
    Rgb picture;
    picture.width = 800;
    picture.height = 600;
    picture.bytes.resize(800 * 600 * 3);
    std::mt19937 random(5);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* p = &picture.bytes[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            const int noise = static_cast<int>(random() % 24);
            // The mask makes values wrap near the far edge: 254 + 23 = 277 becomes 21, which adds
            // hard jumps to the gradient.
            p[0] = static_cast<std::uint8_t>((x * 255 / picture.width + noise) & 255);
            p[1] = static_cast<std::uint8_t>((y * 255 / picture.height + noise) & 255);
            p[2] = static_cast<std::uint8_t>((((x / 37) ^ (y / 23)) & 1 ? 210 : 30) + noise);
        }
    for (const char* options : {"-sample 1x1 -quality 100", "-sample 1x1 -quality 50 -restart 3B"}) {
        const std::string jpeg = cjpeg(picture, options);
        FImage image;
        // Stops with the decoder's message if it raises, so an incomplete image never reaches the
        // comparison.
        ASSERT_EQ(raisedText([&] { decodeInto(image, jpeg); }), "") << options;
        EXPECT_LE(maxDifference(image, djpeg(jpeg)), 6) << options;
    }
}

// The transform as written: out[x] = (sum over u of v[u] K(u, x)) >> 12 on rows, then columns.
void referenceInverseDct(const std::int32_t in[64], std::uint8_t out[64]) {
    // c[m] is 2048 * cos(m * pi / 16), cut to a whole number. Entry 0 is never read: for u from 1
    // to 7 the folded angle is no multiple of 8, so the index stays within 1 to 7.
    const std::int32_t c[8] = {0, 2008, 1892, 1702, 1448, 1137, 783, 399};
    auto k = [&](int u, int x) -> std::int32_t {
        if (u == 0) return 1448;
        // Folds the angle into half a turn, then takes the sign from the quadrant. For x = 7, u =
        // 3 it is 45 % 32 = 13, which gives -c[3] = -1702.
        int m = ((2 * x + 1) * u) % 32;
        if (m > 16) m = 32 - m;
        return m <= 8 ? c[m] : -c[16 - m];
    };
    std::int32_t rows[64], cols[64];
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) {
            std::int64_t sum = 0;
            for (int u = 0; u < 8; ++u) sum += std::int64_t{in[r * 8 + u]} * k(u, x);
            // The shift drops fraction bits after each pass, so swapping rows and columns could
            // change the result. The sum is 64 bits wide so that it doesn't wrap before the shift.
            rows[r * 8 + x] = static_cast<std::int32_t>(sum >> 12);
        }
    for (int col = 0; col < 8; ++col)
        for (int y = 0; y < 8; ++y) {
            std::int64_t sum = 0;
            for (int v = 0; v < 8; ++v) sum += std::int64_t{rows[v * 8 + col]} * k(v, y);
            cols[y * 8 + col] = static_cast<std::int32_t>(sum >> 12);
        }
    for (int i = 0; i < 64; ++i) {
        const std::int32_t v = cols[i];
        // Takes out the factor 256 that the coefficients carry and adds the level shift. Rounding
        // is not symmetric: 127 goes to 0 and gives 128, while -127 goes to -1 and gives 127.
        const std::int32_t s = (v >= 0 ? (v + 128) >> 8 : (v - 129) >> 8) + 128;
        out[i] = static_cast<std::uint8_t>(std::clamp(s, 0, 255));
    }
}

TEST(FJpegDecompress, InverseTransformIsExact) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 2000; ++trial) {
        std::int32_t block[64] = {};
        const int count = 1 + static_cast<int>(random() % 64);
        // Alternates small coefficients with ones large enough to clamp: a DC of 1024 alone adds
        // 128 to the level shift of 128 and so passes 255.
        const int range = trial % 2 ? 64 : 1024;
        for (int i = 0; i < count; ++i)
            block[random() % 64] = (static_cast<std::int32_t>(random() % (2 * range + 1)) - range) * 256;
        std::uint8_t fast[64], slow[64];
        FJpegDecompress::inverseDct(block, fast, 8);
        referenceInverseDct(block, slow);
        ASSERT_EQ(0, std::memcmp(fast, slow, 64)) << "trial " << trial;
    }
    // Rounding of the scaled-back value: -256 gives -2 and -1 gives -1 before the level shift.
    std::int32_t dcOnly[64] = {};
    // Undoes the two passes for a DC-only block: this is -2048, which the first pass turns into
    // -724 and the second into -256.
    dcOnly[0] = -256 * 4096 / 1448 * 4096 / 1448;
    std::uint8_t out[64];
    FJpegDecompress::inverseDct(dcOnly, out, 8);
    std::uint8_t reference[64];
    referenceInverseDct(dcOnly, reference);
    EXPECT_EQ(0, std::memcmp(out, reference, 64));
}

// The vector forms give the portable one's samples on any input, wrapped products included:
// the full form, and those for blocks whose lower rows, right columns or both are zero, for
// blocks stored row by row and column by column.
TEST(FJpegDecompress, VectorTransformMatchesThePortableOne) {
    // Without arguments the lookup serves as the check for processor support; a null result skips
    // the test.
    if (!FJpegDecompress::inverseDctAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(12);
    for (const bool transposed : {false, true}) {
        for (const bool topRows : {false, true}) {
            for (const bool leftColumns : {false, true}) {
                SCOPED_TRACE(testing::Message() << "top rows " << topRows << ", left columns " << leftColumns
                                                << ", transposed " << transposed);
                FJpegDecompress::InverseDctFunction* const vector =
                    FJpegDecompress::inverseDctAvx2(topRows, leftColumns, transposed);
                ASSERT_NE(vector, nullptr);
                for (int trial = 0; trial < 20000; ++trial) {
                    std::int32_t block[64] = {};
                    const int count = trial % 3 == 0 ? 64 : 1 + static_cast<int>(random() % 8);
                    for (int i = 0; i < count; ++i) {
                        const auto raw = static_cast<std::int32_t>(random());
                        // Keeps coefficients inside the area that the chosen form may assume to be
                        // non-zero; anything outside would break its precondition.
                        const int row = static_cast<int>(random() % (topRows ? 4 : 8));
                        const int column = static_cast<int>(random() % (leftColumns ? 4 : 8));
                        // Every third trial uses raw 32-bit values so that products wrap; the
                        // others use values below 2048 in size, scaled by 256.
                        block[row * 8 + column] = trial % 3 == 2 ? raw : (raw % 2048) * 256;
                    }
                    // Rows are 12 bytes apart but a block is 8 wide. The four bytes between keep
                    // their 0xAA, and since the whole buffer is compared, a write past a row's end
                    // shows up.
                    std::uint8_t fast[8 * 12], portable[8 * 12];
                    std::memset(fast, 0xAA, sizeof fast);
                    std::memset(portable, 0xAA, sizeof portable);
                    std::int32_t stored[64];
                    // For the transposed forms, row and column swap places: n = 10 (row 1, column
                    // 2) is stored at 17.
                    for (int n = 0; n < 64; ++n) stored[transposed ? (n % 8) * 8 + n / 8 : n] = block[n];
                    vector(stored, fast, 12);
                    FJpegDecompress::inverseDctScalar(block, portable, 12);
                    ASSERT_EQ(0, std::memcmp(fast, portable, sizeof fast)) << "trial " << trial;
                    if (transposed) {
                        FJpegDecompress::inverseDctTransposedScalar(stored, portable, 12);
                        ASSERT_EQ(0, std::memcmp(fast, portable, sizeof fast)) << "trial " << trial;
                    }
                }
            }
        }
    }
}

// The transform that dequantizes on the way in gives the portable one's samples: quantized
// values and tables of every size (wrapped products included), blocks at the extremes, and
// samples driven past 0 and 255.
TEST(FJpegDecompress, DequantizingTransformMatchesThePortableOne) {
    if (!FJpegDecompress::inverseDctDequantizingAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(13);
    std::vector<std::array<std::int32_t, 64>> values, tables;
    // Flat blocks at the extremes: the largest DC differences and AC values the coding carries,
    // and the bounds of 32 bits.
    for (const std::int32_t value : {0, 1, -1, 2047, -2048, 32767, -32768, 65535, INT32_MAX, INT32_MIN}) {
        std::array<std::int32_t, 64> flat;
        flat.fill(value);
        values.push_back(flat);
        std::array<std::int32_t, 64> dcOnly{};
        dcOnly[0] = value;
        values.push_back(dcOnly);
    }
    for (int i = 0; i < 2000; ++i) {
        std::array<std::int32_t, 64> block{};
        const int count = i % 4 == 0 ? 64 : 1 + static_cast<int>(random() % 10);
        for (int j = 0; j < count; ++j) {
            const auto raw = static_cast<std::int32_t>(random());
            // A third of the blocks take raw 32-bit values, the rest stay within 1023 either way.
            // Positions may repeat, so count is an upper limit on the non-zero values.
            block[random() % 64] = i % 3 == 0 ? raw : raw % 1024;
        }
        values.push_back(block);
    }
    // Tables of ones, of the largest 8- and 16-bit entries, random ones, all scaled by 256 as
    // the decoder keeps them (the largest wrap).
    for (const std::int32_t entry : {1, 255, 65535}) {
        std::array<std::int32_t, 64> table;
        table.fill(entry * 256);
        tables.push_back(table);
    }
    for (int i = 0; i < 4; ++i) {
        std::array<std::int32_t, 64> table;
        // Adding 1 keeps each entry from being zero; the first two tables stay in the 8-bit range
        // and the last two use the 16-bit one.
        for (auto& entry : table) entry = (1 + static_cast<std::int32_t>(random() % (i < 2 ? 255 : 65535))) * 256;
        tables.push_back(table);
    }
    // Count clamped samples to check the test itself: if either stayed at 0, the inputs would
    // never have reached that limit.
    int saturatedLow = 0, saturatedHigh = 0;
    for (const bool topRows : {false, true}) {
        for (const bool leftColumns : {false, true}) {
            SCOPED_TRACE(testing::Message() << "top rows " << topRows << ", left columns " << leftColumns);
            FJpegDecompress::DequantizingInverseDctFunction* const vector =
                FJpegDecompress::inverseDctDequantizingAvx2(topRows, leftColumns);
            ASSERT_NE(vector, nullptr);
            for (std::size_t t = 0; t < tables.size(); ++t) {
                for (std::size_t v = 0; v < values.size(); ++v) {
                    // The form's promise: stored positions (8 column + row) outside its rows and
                    // columns hold zero.
                    std::array<std::int32_t, 64> block = values[v];
                    // Values are stored column by column, so n % 8 is the row and n >= 32 means
                    // columns 4 to 7. The clearing works on a copy, which leaves the block whole
                    // for the other forms.
                    for (int n = 0; n < 64; ++n)
                        if ((topRows && n % 8 >= 4) || (leftColumns && n >= 32)) block[n] = 0;
                    std::uint8_t fast[8 * 12], portable[8 * 12];
                    std::memset(fast, 0xAA, sizeof fast);
                    std::memset(portable, 0xAA, sizeof portable);
                    vector(block.data(), tables[t].data(), fast, 12);
                    FJpegDecompress::inverseDctDequantizingScalar(block.data(), tables[t].data(), portable, 12);
                    ASSERT_EQ(0, std::memcmp(fast, portable, sizeof fast)) << "table " << t << ", block " << v;
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) {
                            saturatedLow += portable[y * 12 + x] == 0;
                            saturatedHigh += portable[y * 12 + x] == 255;
                        }
                }
            }
        }
    }
    EXPECT_GT(saturatedLow, 0);
    EXPECT_GT(saturatedHigh, 0);
}

}  // namespace
