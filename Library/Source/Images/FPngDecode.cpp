/*
 * Decodes PNG data from an engine input by driving the C reader through a struct of callbacks.
 * Both entry points follow the same order: read the header, check the size, allocate pixels, build
 * one pointer per PNG row, then read the image. The C reader reports failure as a return code, and
 * only then is a C++ exception raised, so no exception crosses libpng's frames. One entry point
 * fills an image bottom-up and looks for a placement trailer; the other returns rows top-down,
 * optionally as palette indices.
 */
#include "Images/FPngDecode.h"

#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FPngRead.h"
#include "Utilities/FDebug.h"

#include <cstring>
#include <exception>
#include <vector>

namespace {

struct Source {
    FImageInput* input;
    std::exception_ptr failure;  // what the input raised, re-raised once libpng has been left
};

// An exception must not travel through libpng, so it is parked in the source and answered as 0
// bytes. The reader takes that as a short read and stops; raise() then rethrows the parked
// exception.
std::size_t readSource(void* user, unsigned char* buffer, std::size_t count) {
    auto* source = static_cast<Source*>(user);
    try {
        return source->input->readMany(buffer, count);
    } catch (...) {
        source->failure = std::current_exception();
        return 0;
    }
}

void* allocateForPng(std::size_t size) { return FHeapRegistry::allocate(size); }
void freeForPng(void* block) { FHeapRegistry::free(block); }

class PngRead {
public:
    explicit PngRead(Source& source) {
        // Zeroed libpng pointers let the destructor run even if the header read never created
        // them. It also leaves grayToAlpha and keepIndices off until a caller sets them.
        std::memset(&m_read, 0, sizeof m_read);
        m_read.read = readSource;
        m_read.user = &source;
        m_read.allocate = allocateForPng;
        m_read.release = freeForPng;
        m_read.maximumSide = static_cast<unsigned>(k_maximumImageSide);
    }
    ~PngRead() { fPngReadDestroy(&m_read); }
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;

    FPngRead* operator->() { return &m_read; }
    FPngRead* get() { return &m_read; }

    // The order of the tests matters. An input that threw also counts as a short read, so its own
    // exception is checked first; a short read also leaves a libpng message, so its byte counts
    // are reported before that text.
    [[noreturn]] void raise(const Source& source) const {
        if (source.failure) std::rethrow_exception(source.failure);
        if (m_read.shortRead) {
            F_RAISE(9, "sizeRead (" << static_cast<unsigned long long>(m_read.sizeRead) << ") == sizeToRead ("
                                    << static_cast<unsigned long long>(m_read.sizeToRead) << ")");
        }
        if (!m_read.png || !m_read.info) F_RAISE(9, m_read.message);
        F_RAISE(9, "user_error_fn (" << m_read.message << ")");
    }

private:
    FPngRead m_read;
};

}  // namespace

void decodePngImage(FImageInput& input, FImage& image) {
    Source source{&input, nullptr};
    PngRead png(source);
    png->grayToAlpha = image.getFormat() != 5;
    if (fPngReadHeader(png.get()) != k_pngOk) png.raise(source);

    const std::int32_t width = static_cast<std::int32_t>(png->width);
    const std::int32_t height = static_cast<std::int32_t>(png->height);
    checkImageSize(width, height, "IHDR");
    const std::int32_t stride = width * 4;
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(stride) * height);
    std::vector<unsigned char*> rows(static_cast<std::size_t>(height));
    // The first PNG row goes to the end of the buffer: with height 3, row 0 starts at 2 * stride
    // and row 2 at 0.
    for (std::int32_t i = 0; i < height; ++i) rows[i] = pixels.get() + std::int64_t{height - 1 - i} * stride;
    if (fPngReadImage(png.get(), rows.data()) != k_pngOk) png.raise(source);

    if (png->grayBecomesAlpha) {
        std::uint8_t* p = pixels.get();
        for (std::int64_t i = 0, n = std::int64_t{width} * height; i < n; ++i, p += 4) {
            // The grey level now sits equally in B, G and R, and must be copied to alpha before
            // those become white: grey 200 ends as 255, 255, 255, 200. Any alpha the file's
            // transparency gave is replaced.
            p[3] = p[2];
            p[0] = p[1] = p[2] = 255;
        }
    }

    FImage::Size full{width, height};
    FImage::Point offset{0, 0};
    // The trailer is four 32-bit integers, 16 bytes. With less left, the image keeps its own size
    // and offset 0, 0. For format 2 the values are read past but not used.
    if (input.remaining() > 15) {
        if (image.getFormat() == 2) {
            for (int i = 0; i < 4; ++i) readInt32(input);
        } else if (input.remaining() > 15) {
            offset.x = readInt32(input);
            offset.y = readInt32(input);
            full.w = readInt32(input);
            full.h = readInt32(input);
        }
    }
    image.setPixelsInRect(full, std::move(pixels), {width, height}, offset, k_pixelFormatBGRA, stride, 1.0f);
}

void decodePngRows(FImageInput& input, bool keepIndices, FPngRows& out) {
    Source source{&input, nullptr};
    PngRead png(source);
    png->keepIndices = keepIndices ? 1 : 0;
    if (fPngReadHeader(png.get()) != k_pngOk) png.raise(source);
    const std::int32_t width = static_cast<std::int32_t>(png->width);
    const std::int32_t height = static_cast<std::int32_t>(png->height);
    checkImageSize(width, height, "IHDR");
    // An indexed row needs one byte per pixel even at low bit depths, because the reader unpacks
    // the indices.
    const std::size_t stride = static_cast<std::size_t>(width) * (png->indexed ? 1 : 4);
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    std::vector<unsigned char*> rows(static_cast<std::size_t>(height));
    for (std::int32_t i = 0; i < height; ++i) rows[i] = pixels.data() + stride * static_cast<std::size_t>(i);
    if (fPngReadImage(png.get(), rows.data()) != k_pngOk) png.raise(source);
    // The result is filled only after the whole image was read, so a failure leaves it unchanged.
    out.width = png->width;
    out.height = png->height;
    out.colorType = png->colorType;
    out.bitDepth = png->bitDepth;
    out.indexed = png->indexed != 0;
    out.palette.clear();
    for (int i = 0; i < png->paletteSize; ++i)
        out.palette.push_back({png->palette[i][0], png->palette[i][1], png->palette[i][2]});
    out.pixels = std::move(pixels);
}
