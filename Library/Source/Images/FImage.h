// The engine's image: a pixel buffer in one of the pixel formats, placed in a logical image.
//
// Buffers store rows bottom-up: the first row in memory is the picture's lowest row. The image's
// own coordinates follow the buffer: x counts columns from the left edge, y counts rows from the
// lowest row upward. m_rect is the part of the logical image (m_width x m_height) that the buffer
// covers; its top value is the covered part's lowest row. Offsets handed in by callers
// (setPixelsInRect, copyPixelsTo) count from the picture's upper-left corner, y downward.
//
// An image may share the pixels of another image (its source) instead of owning any: queries
// then answer from the source, and every change first takes a private copy.
//
// An image is an asset: supplying a buffer marks it loaded; releasing its data releases the
// pixels.
//
// Threads: an image is changed by the thread that owns the scene graph; a decoder on a loader
// thread may deliver its buffer with setPixels / setPixelsInRect.
#pragma once

#include "Images/FAsset.h"
#include "Images/FPixelFormat.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <memory>

class FImage;
class FMaterial;
using FImageRef = FSharedPtr<FImage>;
using FMaterialRef = FSharedPtr<FMaterial>;

// Pixel storage owned by an image: a block of the engine heap.
struct FPixelBufferFree {
    void operator()(std::uint8_t* pixels) const noexcept { FHeapRegistry::free(pixels); }
};
using FPixelBuffer = std::unique_ptr<std::uint8_t[], FPixelBufferFree>;

// Sizes that every decoder refuses before allocating: each side at most k_maximumImageSide
// pixels and the whole image at most k_maximumImagePixels.
constexpr std::int64_t k_maximumImageSide = 16384;
constexpr std::int64_t k_maximumImagePixels = std::int64_t{1} << 25;
bool isSupportedImageSize(std::int64_t width, std::int64_t height);
// Raises the corrupted-file error "<what>: size (WxH) <= (...)" for a size beyond those limits.
void checkImageSize(std::int64_t width, std::int64_t height, const char* what);

// A pixel buffer of the given size in bytes from the engine heap, zero-filled unless the caller
// writes every byte itself; throws std::bad_alloc when the heap has no memory.
FPixelBuffer allocatePixels(std::size_t bytes, bool zeroed = true);

class FImage : public FAsset {
public:
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Point&) const = default;
    };
    struct Size {
        std::int32_t w = 0;
        std::int32_t h = 0;
        bool operator==(const Size&) const = default;
    };
    struct Rect {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        std::int32_t width() const { return right - left; }
        std::int32_t height() const { return bottom - top; }
        bool operator==(const Rect&) const = default;
    };
    struct Pivot {
        float x = 0.0f;
        float y = 0.0f;
        bool operator==(const Pivot&) const = default;
    };

    // Any thread; reported to the debug link as a new asset of its own type.
    FImage();
    ~FImage() override;
    FImage(const FImage&) = delete;
    FImage& operator=(const FImage&) = delete;

    // Releases the pixels.
    void releaseData(bool full) override;
    // A numbered file picks its loader by its extension, compared exactly: ".png", ".jpg" and
    // ".j32" give the PNG, JPEG and J32 loaders; any other (".ppm" too: nothing decodes it)
    // leaves the image without a loader, so it loads empty (a warning is logged). Nothing for an
    // image without file id or with a loader.
    void resolveLoader() override;
    // The image's part of a screen-file record: the pixel-hit-test flag, a second flag and the
    // pivot, which the image keeps across every decode.
    void readRecordData(FInStreambuf& in) override;
    // The asset's decode, then the pivot of the screen-file record when there is one.
    void decode() override;

    // Takes the buffer, which covers the whole size-sized image; the pivot becomes the centre.
    void setPixels(Size size, int format, FPixelBuffer buffer, std::int32_t stride, float scale);
    // The same for a buffer covering `covered` pixels at `offset` (from the picture's upper-left
    // corner) of a `size` image. Raises the corrupted-file error when the placement does not fit
    // 32-bit coordinates.
    void setPixelsInRect(Size size, FPixelBuffer buffer, Size covered, Point offset, int format, std::int32_t stride,
                         float scale);
    // Moves the pixels it owns: the logical size becomes `size` and the covered rectangle keeps its
    // size at `offset` from the picture's upper-left corner (a placement trailer's values).
    void placePixels(Size size, Point offset);
    // Sets the logical size and moves the covered rectangle, which keeps the buffer's dimensions,
    // to `rectPosition` (left, top) in own coordinates.
    void setPlacement(Size size, Point rectPosition);

    // Moves the other image's pixels with their placement, format, scale and pivot into this one;
    // the other is left empty. Flags of this image stay.
    void takePixels(FImage& other);
    // Shares the pixels of another image (null: stops sharing). Own pixels are released first.
    void shareFrom(const FImageRef& source);
    // Replaces the own pixels and settings with a private copy of the other image's (loaded first).
    void copyFrom(const FImageRef& other);
    // The image is loaded first (and takes a private copy when it shares pixels).
    void setPivot(Point pivot);
    void setScale(float scale);
    void setPixelHitTest(bool on) { m_pixelHitTest = on; }
    // The pixel format kind a decoder is asked for (set before decoding), kept on the image that
    // owns the pixels.
    void setPixelFormatKind(int kind);
    // Copies byte 3 of every 4-byte pixel of the other image onto the same pixel of this one
    // (as many pixels as both buffers hold). This image is loaded first, as by replaceWhereAlpha.
    void copyAlphaFrom(const FImageRef& other);
    // Over the overlap of both rectangles, replaces every pixel whose byte 3 equals `key` by the
    // other image's pixel at the same position (4-byte formats).
    void replaceWhereAlpha(const FImageRef& other, std::uint8_t key);

    // The pixel at (x, y) of the image's own coordinates in representation 5; 0 outside m_rect.
    std::uint32_t readPixel(std::int32_t x, std::int32_t y) const;
    // Copies `sourceRect` (picture coordinates: from the upper-left corner, y downward) into a
    // destination buffer of destSize pixels in destFormat, rows bottom-up: destination row
    // position.y receives the rectangle's lowest row. The copy is clipped to the destination.
    void copyPixelsTo(void* destination, Size destSize, int destFormat, Rect sourceRect, Point position) const;

    // Whether hit tests read the pixels' alpha: the source image's answer when sharing.
    virtual bool usesPixelHitTest() const;
    // Releases the pixels; the material is unlinked (its texture goes back to the graphics
    // module) and dropped.
    void releasePixels();

    // The render material built from the pixels (graphics module, any thread). An image that
    // shares another image's pixels keeps it on that image.
    void setMaterial(const FMaterialRef& material);
    const FMaterialRef& getMaterial() const;

    // Accessors answer from the image that owns the pixels.
    Size getSize() const;
    Rect getSourceRect() const;
    int getFormat() const;
    float getScale() const;
    Pivot getPivot() const { return m_pivot; }
    std::int32_t getStride() const;
    const std::uint8_t* getPixels() const;
    const FPixelFormatInfo* getFormatInfo() const;
    bool hasPixels() const { return getPixels() != nullptr; }
    const FImageRef& getSource() const { return m_source; }

private:
    const FImage& owner() const;
    void makePrivate();
    // Takes a private copy; answers the image owning the other's pixels when both hold 4-byte pixels.
    const FImage* prepareFourByteChange(const FImage& other);
    void adopt(Size size, int format, FPixelBuffer buffer, std::int32_t stride, float scale, Rect rect);

    FPixelBuffer m_pixels;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    Rect m_rect;
    std::int32_t m_format = 0;
    float m_scale = 1.0f;
    const FPixelFormatInfo* m_formatInfo = nullptr;
    Pivot m_pivot;
    std::int32_t m_stride = 0;
    FImageRef m_source;
    bool m_pixelHitTest = false;
    FMaterialRef m_material;
    bool m_screenFlag2 = false;
    bool m_hasRecordPivot = false;
    Point m_recordPivot;
};
