/*
 * Supplies the image tests with encoded files to decode and with a way to judge the decoded
 * result. A synthetic RGB picture becomes a JPEG through the external cjpeg tool, and raw samples
 * become a PNG through libpng; djpeg gives a reference decoding of a JPEG. Pictures travel between
 * these helpers as top-down R, G, B bytes, while a decoded FImage is read as bottom-up rows of
 * four-byte pixels with blue first, so the comparison turns both the row and the channel order
 * around. When a tool or libpng fails, the helper marks the current test as failed and still
 * returns.
 */
#include "ImageTesting.h"

#include "Support/TestEnvironment.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <sstream>

namespace imagetest {

// Exceptions of other types pass through to the test, and the second reset is then not reached.
std::string raisedText(const std::function<void()>& body) {
    FErrorReporter::instance().resetForTest();
    std::string text;
    try {
        body();
    } catch (const FDebug::CordavinException& e) {
        text = e.what();
    } catch (const FDebug::TreatedException&) {
        // A fixed marker, so that this case differs from the empty text of a body that raises
        // nothing.
        text = "(treated)";
    }
    FErrorReporter::instance().resetForTest();
    return text;
}

std::string corrupted(const std::string& text) { return messageText(9).toUtf8() + "\n\n" + text; }

Rgb testPicture(int width, int height) {
    Rgb p;
    p.width = width;
    p.height = height;
    p.bytes.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p.bytes[(static_cast<std::size_t>(y) * width + x) * 3];
            // max(1, ...) avoids a division by zero for a picture one pixel wide, whose red is
            // then 0. Width 5 gives 0, 63, 127, 191, 255 from left to right.
            px[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            px[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
            // Blue is a checkerboard of 16-pixel squares: 40 at (0, 0), 200 at (16, 0), 40 again
            // at (16, 16).
            px[2] = static_cast<std::uint8_t>(((x / 16 + y / 16) % 2) ? 200 : 40);
        }
    }
    return p;
}

std::string toPpm(const Rgb& picture) {
    std::string out = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(picture.bytes.data()), picture.bytes.size());
    return out;
}

Rgb fromPpm(const std::string& ppm) {
    Rgb p;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    // The extraction stops at the whitespace after the maximum value. Exactly one byte is taken
    // here, because the next one is already a sample and may itself look like whitespace.
    in.get();
    EXPECT_EQ(magic, "P6");
    p.bytes.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    return p;
}

// The shell runs the line, so the command may carry options. The quotes keep paths with spaces
// whole.
std::string runTool(const std::string& command, const std::string& input) {
    testsupport::TempDir dir;
    const auto in = dir.write("in", input);
    const auto out = dir / "out";
    const std::string line = command + " < '" + in.string() + "' > '" + out.string() + "'";
    const int status = std::system(line.c_str());
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(status, 0) << line;
    return testsupport::readFile(out);
}

std::string cjpeg(const Rgb& picture, const std::string& options) {
    return runTool("cjpeg " + options, toPpm(picture));
}

Rgb djpeg(const std::string& jpeg) { return fromPpm(runTool("djpeg -nosmooth -dct int -ppm", jpeg)); }

// Shifting the unsigned value keeps the bit pattern of negative numbers: -2 gives FF FF FF FE. The
// braced list makes a string of exactly four characters, zero bytes included.
std::string bigEndian32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string trailer(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return bigEndian32(x) + bigEndian32(y) + bigEndian32(w) + bigEndian32(h);
}

const std::uint8_t* pixelFromTop(const FImage& image, int x, int y) {
    const FImage::Rect r = image.getSourceRect();
    // With a height of 10, y = 0 reads stored row 9 and y = 9 reads stored row 0.
    const int row = r.height() - 1 - y;
    return image.getPixels() + static_cast<std::ptrdiff_t>(row) * image.getStride() + x * 4;
}

int maxDifference(const FImage& image, const Rgb& expected) {
    int worst = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::uint8_t* got = pixelFromTop(image, x, y);
            const std::uint8_t* want = expected.at(x, y);
            // Index 2 - c pairs B, G, R with R, G, B: c = 0 compares got[2] with want[0], both
            // red. Alpha is not compared.
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{got[2 - c]} - int{want[c]}));
        }
    }
    return worst;
}

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing to flush, as the bytes are already in the string. Without a callback libpng would fall
// back to its own flush, which expects a FILE.
void noFlush(png_structp) {}

}  // namespace

PngLayout pngLayout(int width, int height, int colorType, int bitDepth, std::vector<std::uint8_t> samples,
                    std::vector<std::uint8_t> palette, std::vector<std::uint8_t> transparency,
                    std::vector<std::uint16_t> transparentColor) {
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colorType = colorType;
    layout.bitDepth = bitDepth;
    layout.samples = std::move(samples);
    layout.palette = std::move(palette);
    layout.transparency = std::move(transparency);
    layout.transparentColor = std::move(transparentColor);
    return layout;
}

std::string writePng(const PngLayout& layout) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by a longjmp to this point, where setjmp then answers a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test PNG";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                 layout.bitDepth, layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 colour{};
    if (!layout.transparentColor.empty()) {
        // libpng looks at gray for grey pictures and at red, green and blue for RGB ones, so the
        // first value goes to both.
        colour.gray = layout.transparentColor[0];
        colour.red = layout.transparentColor[0];
        if (layout.transparentColor.size() == 3) {
            colour.green = layout.transparentColor[1];
            colour.blue = layout.transparentColor[2];
        }
    }
    if (!layout.transparency.empty() || !layout.transparentColor.empty()) {
        png_set_tRNS(png, info,
                     layout.transparency.empty() ? nullptr : const_cast<png_bytep>(layout.transparency.data()),
                     static_cast<int>(layout.transparency.size()), layout.transparentColor.empty() ? nullptr : &colour);
    }
    png_write_info(png, info);
    // The row length follows from the samples: a 2 x 2 RGB picture at 8 bits has 12 bytes, thus 6
    // per row. The height must not be 0.
    const std::size_t rowBytes = layout.samples.size() / static_cast<std::size_t>(layout.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.samples.data() + rowBytes * static_cast<std::size_t>(y)));
    // Takes complete rows for interlaced pictures too; libpng makes the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace imagetest
