/*
 * Keeps a picture either as its own pixel buffer or as a link to another image, and reads through
 * the chain of links to the image that owns the pixels. New pixels enter through adopt, which
 * first clears what was there. Most changes call makePrivate first, so a sharing image gets its
 * own copy; the format kind and the material are written to the owner instead. The covered
 * rectangle may be smaller than the picture, and its rows count from the bottom.
 */
#include "Images/FImage.h"

#include "Images/FImageDecode.h"
#include "Images/FMaterial.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FServiceSlots.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

bool isSupportedImageSize(std::int64_t width, std::int64_t height) {
    // Both sides are bounded before they are multiplied, so the pixel count is formed from limited
    // values only.
    return width > 0 && height > 0 && width <= k_maximumImageSide && height <= k_maximumImageSide &&
           width * height <= k_maximumImagePixels;
}

void checkImageSize(std::int64_t width, std::int64_t height, const char* what) {
    if (isSupportedImageSize(width, height)) return;
    F_RAISE(9, what << ": size (" << static_cast<long long>(width) << "x" << static_cast<long long>(height) << ") <= ("
                    << static_cast<long long>(k_maximumImageSide) << "x" << static_cast<long long>(k_maximumImageSide)
                    << ", " << static_cast<long long>(k_maximumImagePixels) << " pixels)");
}

FPixelBuffer allocatePixels(std::size_t bytes, bool zeroed) {
    // Zero bytes still allocate one, so a successful call gives a non-null buffer.
    auto* block = static_cast<std::uint8_t*>(FHeapRegistry::allocate(bytes ? bytes : 1));
    if (!block) throw std::bad_alloc();
    if (zeroed) std::memset(block, 0, bytes);
    return FPixelBuffer(block);
}

namespace {

bool fitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The covered rectangle in own coordinates for a buffer placed at `offset` from the picture's
// upper-left corner.
FImage::Rect placedRect(FImage::Size size, FImage::Size covered, FImage::Point offset) {
    // The offset counts down from the top while rows count up from the bottom. In a picture 100
    // high, a 20x30 buffer at offset (5, 10) gets bottom 100 - 10 = 90, top 60, left 5 and right
    // 25. The sums are 64-bit so that the range check sees the true values.
    const std::int64_t left = offset.x;
    const std::int64_t bottom = std::int64_t{size.h} - offset.y;
    const std::int64_t top = bottom - covered.h;
    const std::int64_t right = left + covered.w;
    if (!fitsInt32(top) || !fitsInt32(bottom) || !fitsInt32(right)) {
        F_RAISE(9, "placement (" << offset.x << ", " << offset.y << ", " << size.w << ", " << size.h << ")");
    }
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
            static_cast<std::int32_t>(bottom)};
}

}  // namespace

FImage::FImage() {
    // The base constructor has already announced the asset; this adds its type.
    if (auto link = debugLink()) link->assetType(this);
}

FImage::~FImage() { releasePixels(); }

void FImage::releaseData(bool) { releasePixels(); }

void FImage::resolveLoader() {
    // A loader that is already set stays. With file id 0 there is no numbered file whose extension
    // could choose one.
    if (fileId() == 0 || loader()) return;
    const FString name = fileName();
    // The extension as the file system lists it, compared exactly.
    switch (chooseImageDecoder(fileExtensionOf(name).toUtf8().c_str())) {
        case FImageDecoder::png:
            setLoaderFromSlot(FServiceSlots::k_slotLoaderPng);
            return;
        case FImageDecoder::jpeg:
            setLoaderFromSlot(FServiceSlots::k_slotLoaderJpeg);
            return;
        case FImageDecoder::j32:
            setLoaderFromSlot(FServiceSlots::k_slotLoaderJ32);
            return;
        case FImageDecoder::ppm:  // no module decodes PPM images
        case FImageDecoder::none:
            break;
    }
    // Without a loader the image loads empty and draws nothing.
    F_LOG(Warn) << "image " << name << " has no decoder: it stays empty";
}

void FImage::readRecordData(FInStreambuf& in) {
    // Only the value 1 switches a flag on; any other byte leaves it off.
    m_pixelHitTest = in.readU8() == 1;
    m_screenFlag2 = in.readU8() == 1;
    m_recordPivot.x = in.readS16();
    m_recordPivot.y = in.readS16();
    m_hasRecordPivot = true;
    // Known from the record at once; every decode sets it again over the loader's centre.
    if (hasPixels()) setPivot(m_recordPivot);
    else m_pivot = {static_cast<float>(m_recordPivot.x), static_cast<float>(m_recordPivot.y)};
}

void FImage::decode() {
    FAsset::decode();
    // The state is already loaded here, so the ensureLoaded inside setPivot returns without
    // decoding again. An image left without pixels is skipped.
    if (m_hasRecordPivot && hasPixels()) setPivot(m_recordPivot);
}

const FImage& FImage::owner() const {
    // A sharing image has no pixels or size of its own. The walk ends because shareFrom refuses a
    // link to itself; links must not form a longer ring either.
    const FImage* image = this;
    while (image->m_source) image = image->m_source.get();
    return *image;
}

void FImage::adopt(Size size, int format, FPixelBuffer buffer, std::int32_t stride, float scale, Rect rect) {
    // Clears the old link, material and buffer first, so the image never has both a source and its
    // own pixels.
    releasePixels();
    m_pixels = std::move(buffer);
    m_width = size.w;
    m_height = size.h;
    m_rect = rect;
    m_format = format;
    m_formatInfo = pixelFormatInfo(format);
    m_scale = scale;
    m_stride = stride;
    // Each new set of pixels puts the pivot at the centre, (2.5, 2) for a 5x4 picture. Callers
    // that want another pivot set it after this.
    m_pivot = {static_cast<float>(size.w) * 0.5f, static_cast<float>(size.h) * 0.5f};
    FScopedLock guard(assetLock());
    // Pixels given directly count as loaded: a later ensureLoaded finds this state and does not
    // run decode over them.
    setLoadState(k_stateLoaded);
}

void FImage::setPixels(Size size, int format, FPixelBuffer buffer, std::int32_t stride, float scale) {
    adopt(size, format, std::move(buffer), stride, scale, {0, 0, size.w, size.h});
}

void FImage::setPixelsInRect(Size size, FPixelBuffer buffer, Size covered, Point offset, int format,
                             std::int32_t stride, float scale) {
    // Worked out before adopt, so a placement that raises leaves the present picture as it was.
    const Rect rect = placedRect(size, covered, offset);
    adopt(size, format, std::move(buffer), stride, scale, rect);
}

void FImage::placePixels(Size size, Point offset) {
    // A sharing image has an empty rectangle of its own, so the copy must come before its width
    // and height are read.
    makePrivate();
    const Rect rect = placedRect(size, {m_rect.width(), m_rect.height()}, offset);
    m_width = size.w;
    m_height = size.h;
    m_rect = rect;
}

void FImage::setPlacement(Size size, Point rectPosition) {
    makePrivate();
    // Here the position is the rectangle's left and top in own coordinates, not an offset from the
    // picture's upper edge as in placePixels. A 20x30 rectangle put at (5, 60) ends at (25, 90).
    const std::int64_t right = std::int64_t{rectPosition.x} + m_rect.width();
    const std::int64_t bottom = std::int64_t{rectPosition.y} + m_rect.height();
    if (!fitsInt32(right) || !fitsInt32(bottom)) {
        F_RAISE(9,
                "placement (" << rectPosition.x << ", " << rectPosition.y << ", " << size.w << ", " << size.h << ")");
    }
    m_width = size.w;
    m_height = size.h;
    m_rect = {rectPosition.x, rectPosition.y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
}

void FImage::takePixels(FImage& other) {
    if (&other == this) return;
    // If the other image only shares its pixels, it copies them first; otherwise there would be no
    // buffer to move.
    other.makePrivate();
    const Pivot pivot = other.m_pivot;
    adopt({other.m_width, other.m_height}, other.m_format, std::move(other.m_pixels), other.m_stride, other.m_scale,
          other.m_rect);
    // adopt has centred the pivot, so the saved one is put back.
    m_pivot = pivot;
    other.releasePixels();
}

void FImage::shareFrom(const FImageRef& source) {
    // `source` may refer to this image's own link, which releasePixels empties; the local handle
    // keeps it alive.
    FImageRef keep = source;
    releasePixels();
    // Sharing from itself leaves the image empty, as a link to itself would make owner() loop
    // forever.
    if (keep.get() != this) m_source = std::move(keep);
}

void FImage::copyFrom(const FImageRef& other) {
    const FImageRef keep = other;  // `other` may be the source released below
    if (!keep || keep.get() == this) return;
    keep->ensureLoaded();
    // Size and bytes come from the image that owns them, but the pivot below comes from `keep`,
    // because a sharing image has its own.
    const FImage& from = keep->owner();
    const Size size = from.getSize();
    const Rect rect = from.m_rect;
    const std::int32_t stride = from.m_stride;
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, stride)) * std::max(0, rect.height());
    FPixelBuffer copy;
    if (from.m_pixels) {
        // The bytes are copied before adopt clears this image, which matters when the other
        // image's chain ends here. A stride of 80 with 30 rows copies 2400 bytes.
        copy = allocatePixels(bytes);
        std::memcpy(copy.get(), from.m_pixels.get(), bytes);
    }
    const Pivot pivot = keep->m_pivot;
    const bool hitTest = keep->usesPixelHitTest();
    adopt(size, from.m_format, std::move(copy), stride, from.m_scale, rect);
    m_pivot = pivot;
    m_pixelHitTest = hitTest;
}

void FImage::makePrivate() {
    // The copy goes through adopt, which drops the link, so later changes do not reach the image
    // that was shared. The material is not copied.
    if (m_source) copyFrom(m_source);
}

void FImage::setPivot(Point pivot) {
    // Loaded first: a decode that came later would put the pivot back to the centre.
    ensureLoaded();
    makePrivate();
    // Written last because makePrivate takes over the source's pivot.
    m_pivot = {static_cast<float>(pivot.x), static_cast<float>(pivot.y)};
}

void FImage::setPixelFormatKind(int kind) {
    FImage* owner = this;
    while (owner->m_source) owner = owner->m_source.get();
    // Changes the owner's format number alone: the pixels are not converted and the format details
    // stay. It is overwritten by the next adopt.
    owner->m_format = kind;
}

void FImage::setScale(float scale) {
    makePrivate();
    m_scale = scale;
}

const FImage* FImage::prepareFourByteChange(const FImage& other) {
    // Must come first, as it can replace this image's buffer and format. The pointer returned is
    // good only while the caller holds a handle on `other`.
    makePrivate();
    const FImage& from = other.owner();
    if (!m_pixels || !from.m_pixels || !m_formatInfo || !from.m_formatInfo) return nullptr;
    if (m_formatInfo->bitsPerPixel != 32 || from.m_formatInfo->bitsPerPixel != 32) return nullptr;
    return &from;
}

void FImage::copyAlphaFrom(const FImageRef& other) {
    const FImageRef keep = other;  // `other` may be the source that makePrivate releases
    ensureLoaded();
    const FImage* owner = keep ? prepareFourByteChange(*keep) : nullptr;
    if (!owner) return;
    const FImage& from = *owner;
    const auto pixelsIn = [](const FImage& image) {
        // Counts four-byte units over whole rows, padding included: a stride of 80 and 30 rows
        // give 600.
        return std::int64_t{std::max(0, image.m_stride)} * std::max(0, image.m_rect.height()) / 4;
    };
    // Pixels are paired by their place in the buffers, not by coordinates, and the shorter buffer
    // sets the limit.
    const std::int64_t n = std::min(pixelsIn(from), pixelsIn(*this));
    std::uint8_t* to = m_pixels.get();
    const std::uint8_t* alpha = from.m_pixels.get();
    for (std::int64_t i = 0; i < n; ++i) to[4 * i + 3] = alpha[4 * i + 3];
}

void FImage::replaceWhereAlpha(const FImageRef& other, std::uint8_t key) {
    const FImageRef keep = other;  // `other` may be the source that makePrivate releases
    ensureLoaded();
    const FImage* owner = keep ? prepareFourByteChange(*keep) : nullptr;
    if (!owner) return;
    const FImage& from = *owner;
    // Unlike copyAlphaFrom, this pairs pixels by coordinates, so only the overlap is visited.
    // Columns 0 to 20 and 10 to 30 share 10 to 19; without an overlap the loops do not run.
    const std::int32_t left = std::max(m_rect.left, from.m_rect.left);
    const std::int32_t right = std::min(m_rect.right, from.m_rect.right);
    const std::int32_t top = std::max(m_rect.top, from.m_rect.top);
    const std::int32_t bottom = std::min(m_rect.bottom, from.m_rect.bottom);
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint8_t* row = m_pixels.get() + std::int64_t{y - m_rect.top} * m_stride;
        const std::uint8_t* fromRow = from.m_pixels.get() + std::int64_t{y - from.m_rect.top} * from.m_stride;
        for (std::int32_t x = left; x < right; ++x) {
            std::uint8_t* pixel = row + std::int64_t{x - m_rect.left} * 4;
            // The key is compared with this image's alpha, and a match takes all four bytes from
            // the other, alpha included.
            if (pixel[3] == key) std::memcpy(pixel, fromRow + std::int64_t{x - from.m_rect.left} * 4, 4);
        }
    }
}

std::uint32_t FImage::readPixel(std::int32_t x, std::int32_t y) const {
    const FImage& image = owner();
    const Rect& r = image.m_rect;
    // Coordinates outside the covered rectangle read as 0, which copyPixelsTo relies on for the
    // uncovered parts.
    if (!image.m_pixels || !image.m_formatInfo || x < r.left || x >= r.right || y < r.top || y >= r.bottom) return 0;
    return image.m_formatInfo->readPacked(image.m_pixels.get() + std::int64_t{y - r.top} * image.m_stride, x - r.left);
}

void FImage::copyPixelsTo(void* destination, Size destSize, int destFormat, Rect sourceRect, Point position) const {
    if (m_source) {
        m_source->copyPixelsTo(destination, destSize, destFormat, sourceRect, position);
        return;
    }
    const FPixelFormatInfo* to = pixelFormatInfo(destFormat);
    if (!destination || !to) return;

    // Own coordinates (rows from the bottom), clipped to the destination; a negative position
    // drops the columns and rows that would fall before the destination's start.
    std::int64_t left = sourceRect.left;
    // Turns the rectangle over to rows from the bottom: in a picture 100 high, rows 10 to 40 from
    // the top start at own row 60.
    std::int64_t top = std::int64_t{m_height} - sourceRect.bottom;
    std::int64_t width = std::int64_t{sourceRect.right} - sourceRect.left;
    std::int64_t height = std::int64_t{sourceRect.bottom} - sourceRect.top;
    std::int64_t x = position.x;
    std::int64_t y = position.y;
    // With x = -3 and width 10, the source starts three columns further on, seven columns remain
    // and writing begins at 0.
    if (x < 0) {
        left -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        height += y;
        y = 0;
    }
    width = std::min(width, std::int64_t{destSize.w} - x);
    height = std::min(height, std::int64_t{destSize.h} - y);
    if (width <= 0 || height <= 0) return;

    auto* out = static_cast<std::uint8_t*>(destination);
    // Destination rows lie exactly this far apart, so the caller's buffer must hold destSize.h
    // rows of that length.
    const std::int64_t pitch = to->bytesFor(destSize.w);
    // The quick copy does not check single pixels, so the whole clipped area must lie in the
    // covered rectangle.
    const bool inside =
        left >= m_rect.left && top >= m_rect.top && left + width <= m_rect.right && top + height <= m_rect.bottom;
    // Rows are copied whole only for formats of whole bytes per pixel: a row of a 1-bit or 4-bit
    // format that starts or ends inside a byte would take or overwrite its neighbours' bits.
    if (inside && m_pixels && destFormat == m_format && to->bitsPerPixel % 8 == 0) {
        const std::int64_t rowBytes = to->bytesFor(width);
        for (std::int64_t row = 0; row < height; ++row) {
            std::memcpy(out + (y + row) * pitch + to->bytesFor(x),
                        m_pixels.get() + (top + row - m_rect.top) * m_stride + to->bytesFor(left - m_rect.left),
                        static_cast<std::size_t>(rowBytes));
        }
        return;
    }
    // The slow path passes each packed value from one format to the other. Places without pixels
    // are written as 0, not left as they were.
    for (std::int64_t row = 0; row < height; ++row) {
        std::uint8_t* line = out + (y + row) * pitch;
        for (std::int64_t col = 0; col < width; ++col) {
            const std::uint32_t value =
                readPixel(static_cast<std::int32_t>(left + col), static_cast<std::int32_t>(top + row));
            to->writePacked(line, static_cast<int>(x + col), value);
        }
    }
}

bool FImage::usesPixelHitTest() const { return m_source ? m_source->usesPixelHitTest() : m_pixelHitTest; }

void FImage::setMaterial(const FMaterialRef& material) {
    if (m_source) {
        // Passed down to the owner, so all images that share its pixels see the same material.
        m_source->setMaterial(material);
        return;
    }
    m_material = material;
}

const FMaterialRef& FImage::getMaterial() const { return owner().m_material; }

// Scale, pivot and the hit-test flag keep their values, and the load state is left to the caller:
// adopt sets it to loaded, unloadNow to what remains.
void FImage::releasePixels() {
    if (m_material) m_material->unlink();
    m_material.release();
    m_source.release();
    m_pixels.reset();
    m_width = m_height = 0;
    m_rect = {};
    m_format = 0;
    m_formatInfo = nullptr;
    m_stride = 0;
}

FImage::Size FImage::getSize() const {
    const FImage& image = owner();
    return {image.m_width, image.m_height};
}
FImage::Rect FImage::getSourceRect() const { return owner().m_rect; }
int FImage::getFormat() const { return owner().m_format; }
float FImage::getScale() const { return owner().m_scale; }
std::int32_t FImage::getStride() const { return owner().m_stride; }
// The pointer belongs to the owner and is valid only until its pixels are replaced or released; it
// is null when there are none.
const std::uint8_t* FImage::getPixels() const { return owner().m_pixels.get(); }
const FPixelFormatInfo* FImage::getFormatInfo() const { return owner().m_formatInfo; }
