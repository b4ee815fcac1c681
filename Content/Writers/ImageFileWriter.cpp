/*
 * Encodes 8-bit pixels in memory as PNG, JPEG or J32, which joins a JPEG of the colours and a grey
 * PNG of the alpha. The public encoders check the sizes and repack the pixels, then pass bare
 * pointers to writePng or compressJpeg, which cannot check the buffer length themselves. Bad
 * arguments raise std::invalid_argument and library failures std::runtime_error. The two libraries
 * report errors differently: the libpng handler throws, while the libjpeg handler jumps back into
 * compressJpeg, which returns false.
 */
#include "ImageFileWriter.h"

#include <png.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace content {
namespace {

// libpng calls this repeatedly with pieces of the file; the io pointer is the output vector that
// writePng registered.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector needs no flushing, but a null callback would make libpng use its default one, which
// takes the io pointer for a FILE*.
void flushNothing(png_structp) {}

// An error handler must not return to libpng. The exception leaves through libpng's own frames and
// reaches the catch in writePng, so libpng has to be built in a way that allows unwinding.
void pngFailed(png_structp, png_const_charp message) {
    throw std::runtime_error(std::string("PNG writer: ") + message);
}

// Rows must be packed from top to bottom, width * channels bytes each, without padding. The
// palette goes with the palette colour type, where a pixel is a one-byte index.
std::vector<std::uint8_t> writePng(int width, int height, int colourType, int channels, const std::uint8_t* rows,
                                   const std::vector<std::array<std::uint8_t, 3>>* palette = nullptr) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers a failure of either creation call; the destroy call accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("PNG writer: out of memory");
    }
    try {
        png_set_write_fn(png, &out, appendBytes, flushNothing);
        png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> entries;
        // The palette has to be set before png_write_info, which writes it out ahead of the image
        // data.
        if (palette) {
            for (const auto& e : *palette) entries.push_back({e[0], e[1], e[2]});
            png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
        }
        png_set_compression_level(png, 6);
        png_write_info(png, info);
        // The cast makes the row offset a std::size_t product, so large pictures do not overflow
        // int.
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(rows + static_cast<std::size_t>(y) * width * channels));
        png_write_end(png, nullptr);
    } catch (...) {
        // Frees libpng's structures before passing the error on; the partial output goes with the
        // vector.
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

struct JpegFailure {
    // Must stay the first member: jpegFailed gets a pointer to base and casts it back to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

// Runs the libjpeg compressor in a frame of its own: its errors jump back here, never past C++ frames.
bool compressJpeg(const std::uint8_t* rgb, int width, int height, int quality, unsigned char** buffer,
                  unsigned long* size) {
    // Keep objects with destructors out of this function, since longjmp would skip their cleanup.
    jpeg_compress_struct cinfo;
    JpegFailure failure;
    // The standard handlers are filled in first, then error_exit is replaced; the other order
    // would lose the replacement. Both it and setjmp must be in place before jpeg_create_compress,
    // which can already fail.
    cinfo.err = jpeg_std_error(&failure.base);
    failure.base.error_exit = jpegFailed;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Starting from a null buffer, libjpeg allocates the memory itself and hands it to the caller.
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so that must be set before; it also resets the parameters, so quality
    // and the options below must come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    cinfo.write_JFIF_header = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::int32_t value) {
    // Shifting the unsigned form gives two's complement bytes for negative values: -2 becomes FF
    // FF FF FE.
    const auto v = static_cast<std::uint32_t>(value);
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void checkPicture(const RgbaPicture& picture) {
    // The sign tests come first, so no negative size reaches the conversion to std::size_t. A 2 x
    // 2 picture needs exactly 16 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        throw std::invalid_argument("image writer: picture size and pixel buffer disagree");
}

}  // namespace

// Only the dimensions and channel count can be checked here; the caller must supply width * height
// * channels bytes.
std::vector<std::uint8_t> encodePngPixels(int width, int height, int channels, const std::uint8_t* pixels) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("PNG writer: empty picture");
    // Indexed by channels - 1, so 3 channels pick RGB; the range check below has to precede the
    // lookup.
    static constexpr int k_colourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                            PNG_COLOR_TYPE_RGBA};
    if (channels < 1 || channels > 4) throw std::invalid_argument("PNG writer: 1 to 4 channels");
    return writePng(width, height, k_colourTypes[channels - 1], channels, pixels);
}

std::vector<std::uint8_t> encodePalettePng(int width, int height,
                                           const std::vector<std::array<std::uint8_t, 3>>& palette,
                                           const std::vector<std::uint8_t>& indices) {
    if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument("image writer: index count and size disagree");
    // An index is one byte, so more than 256 entries could not be addressed.
    if (palette.empty() || palette.size() > 256) throw std::invalid_argument("image writer: 1 to 256 palette entries");
    return writePng(width, height, PNG_COLOR_TYPE_PALETTE, 1, indices.data(), &palette);
}

std::vector<std::uint8_t> encodePng(const RgbaPicture& picture, bool opaque) {
    checkPicture(picture);
    if (!opaque) return encodePngPixels(picture.width, picture.height, 4, picture.pixels.data());
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
    // Here i counts pixels: pixel 1 is read from bytes 4 to 6 and written to bytes 3 to 5.
    for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = picture.pixels[i * 4 + c];
    return encodePngPixels(picture.width, picture.height, 3, rgb.data());
}

std::vector<std::uint8_t> encodeGreyPng(int width, int height, const std::vector<std::uint8_t>& grey) {
    if (width <= 0 || height <= 0 || grey.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument("image writer: grey size and buffer disagree");
    return encodePngPixels(width, height, 1, grey.data());
}

// Alpha is dropped, not blended, so a transparent pixel keeps its stored colour in the JPEG.
std::vector<std::uint8_t> encodeJpeg(const RgbaPicture& picture, int quality) {
    checkPicture(picture);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = picture.pixels[i * 4 + c];
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = compressJpeg(rgb.data(), picture.width, picture.height, quality, &buffer, &size);
    std::vector<std::uint8_t> out;
    if (done) out.assign(buffer, buffer + size);
    // The memory came from libjpeg's malloc, so it needs free and not delete.
    std::free(buffer);
    if (!done) throw std::runtime_error("JPEG writer: the compressor failed");
    return out;
}

// Four values of four bytes, 16 in all, in the order x, y, full width, full height.
std::vector<std::uint8_t> placementTrailer(const Placement& placement) {
    std::vector<std::uint8_t> out;
    appendBigEndian(out, placement.x);
    appendBigEndian(out, placement.y);
    appendBigEndian(out, placement.fullWidth);
    appendBigEndian(out, placement.fullHeight);
    return out;
}

// No lengths are stored between the parts, so a reader must find the end of the JPEG, and then of
// the PNG, from the streams themselves. A null placement leaves the trailer out.
std::vector<std::uint8_t> encodeJ32(const RgbaPicture& picture, const Placement* placement, int quality) {
    checkPicture(picture);
    std::vector<std::uint8_t> out = {'J', '3', '2', '1'};
    const std::vector<std::uint8_t> colour = encodeJpeg(picture, quality);
    out.insert(out.end(), colour.begin(), colour.end());
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(picture.width) * picture.height);
    // Alpha is the fourth byte of each pixel: pixel 1 has it at byte 7.
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = picture.pixels[i * 4 + 3];
    const std::vector<std::uint8_t> alphaPng = encodeGreyPng(picture.width, picture.height, alpha);
    out.insert(out.end(), alphaPng.begin(), alphaPng.end());
    if (placement) {
        const std::vector<std::uint8_t> trailer = placementTrailer(*placement);
        out.insert(out.end(), trailer.begin(), trailer.end());
    }
    return out;
}

}  // namespace content
