#include "Images/FYCbCr.h"

#include <algorithm>
#include <cstring>

namespace {

// The conversions are built twice, for AVX2 and for the baseline instruction set; the loader
// picks the one the processor runs. Sanitizer runtimes are not ready when the loader resolves
// the clones, so those builds skip them.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define F_YCBCR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define F_YCBCR_VECTOR_CLONES
#endif

// Columns converted per pass: the chroma terms of one chroma row over this many columns live on
// the stack and serve the k rows below that chroma row.
constexpr std::int32_t k_chunk = 256;

inline std::int32_t clampSample(std::int32_t v) { return std::min(std::max(v, 0), 255); }

template <bool Studio>
inline std::int32_t lumaTerm(std::int32_t y) {
    if constexpr (Studio)
        return 76283 * (y - 16);
    else
        return y << 16;
}

// N pixels from their luma samples and chroma terms; fixed counts let the compiler use vectors.
template <bool Studio, int N>
[[gnu::always_inline]] inline void convertPixels(const std::uint8_t* __restrict y, const std::int32_t* __restrict red,
                                                 const std::int32_t* __restrict green,
                                                 const std::int32_t* __restrict blue, std::uint32_t* __restrict out) {
    for (int j = 0; j < N; ++j) {
        const std::int32_t l = lumaTerm<Studio>(y[j]);
        const std::uint32_t b = static_cast<std::uint32_t>(clampSample((l + blue[j]) >> 16));
        const std::uint32_t g = static_cast<std::uint32_t>(clampSample((l + green[j]) >> 16));
        const std::uint32_t r = static_cast<std::uint32_t>(clampSample((l + red[j]) >> 16));
        out[j] = b | g << 8 | r << 16 | 0xFF000000u;  // little-endian: bytes B, G, R, A
    }
}

template <int K, bool Studio>
[[gnu::always_inline]] inline void convert(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* luma,
                                           const std::uint8_t* cb, const std::uint8_t* cr, std::int32_t lumaStride,
                                           std::int32_t chromaStride, std::int32_t width, std::int32_t height) {
    alignas(32) std::int32_t red[k_chunk];
    alignas(32) std::int32_t green[k_chunk];
    alignas(32) std::int32_t blue[k_chunk];
    alignas(32) std::uint32_t pixels[k_chunk];
    const std::int32_t chromaRows = (height + K - 1) / K;
    for (std::int32_t x0 = 0; x0 < width; x0 += k_chunk) {
        const std::int32_t columns = std::min(k_chunk, width - x0);
        const std::int32_t chromaColumns = (columns + K - 1) / K;
        for (std::int32_t cy = 0; cy < chromaRows; ++cy) {
            // The chroma terms of this chroma row, computed once per sample and spread over its
            // K columns.
            const std::uint8_t* cbRow = cb + std::int64_t{cy} * chromaStride + x0 / K;
            const std::uint8_t* crRow = cr + std::int64_t{cy} * chromaStride + x0 / K;
            for (std::int32_t cx = 0; cx < chromaColumns; ++cx) {
                const std::int32_t u = cbRow[cx] - 128, v = crRow[cx] - 128;
                std::int32_t r, g, b;
                if constexpr (Studio) {
                    r = 104595 * v;
                    g = -53280 * v - 25624 * u;
                    b = 132251 * u;
                } else {
                    r = 91881 * v;
                    g = -46801 * v - 22553 * u;
                    b = 116129 * u;
                }
                for (int k = 0; k < K && cx * K + k < k_chunk; ++k) {
                    red[cx * K + k] = r;
                    green[cx * K + k] = g;
                    blue[cx * K + k] = b;
                }
            }
            const std::int32_t lastRow = std::min(cy * K + K, height);
            for (std::int32_t row = cy * K; row < lastRow; ++row) {
                const std::uint8_t* y = luma + std::int64_t{row} * lumaStride + x0;
                std::int32_t x = 0;
                for (; x + 8 <= columns; x += 8)
                    convertPixels<Studio, 8>(y + x, red + x, green + x, blue + x, pixels + x);
                for (; x < columns; ++x) convertPixels<Studio, 1>(y + x, red + x, green + x, blue + x, pixels + x);
                std::memcpy(output + std::int64_t{height - 1 - row} * outputStride + std::int64_t{x0} * 4, pixels,
                            static_cast<std::size_t>(columns) * 4);
            }
        }
    }
}

}  // namespace

#define F_YCBCR_CONVERSION(name, k, studio)                                                                        \
    F_YCBCR_VECTOR_CLONES void name(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* y,         \
                                    const std::uint8_t* cb, const std::uint8_t* cr, std::int32_t lumaStride,       \
                                    std::int32_t chromaStride, std::int32_t width, std::int32_t height) {          \
        convert<k, studio>(output, outputStride, y, cb, cr, lumaStride, chromaStride, width, height);             \
    }

F_YCBCR_CONVERSION(ycbcrToBgraStudio1, 1, true)
F_YCBCR_CONVERSION(ycbcrToBgraStudio2, 2, true)
F_YCBCR_CONVERSION(ycbcrToBgraStudio4, 4, true)
F_YCBCR_CONVERSION(ycbcrToBgraFull1, 1, false)
F_YCBCR_CONVERSION(ycbcrToBgraFull2, 2, false)
F_YCBCR_CONVERSION(ycbcrToBgraFull4, 4, false)

#undef F_YCBCR_CONVERSION

namespace {

FYCbCrConversion conversionFor(int factor, bool studio) {
    switch (factor) {
    case 1: return studio ? ycbcrToBgraStudio1 : ycbcrToBgraFull1;
    case 2: return studio ? ycbcrToBgraStudio2 : ycbcrToBgraFull2;
    case 4: return studio ? ycbcrToBgraStudio4 : ycbcrToBgraFull4;
    default: return nullptr;
    }
}

}  // namespace

void convertYCbCr(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* cr, const std::uint8_t* cb,
                  int factor, std::int32_t width, std::int32_t height, std::int32_t lumaStride,
                  std::int32_t chromaStride, const std::uint8_t* y, bool studio) {
    if (FYCbCrConversion conversion = conversionFor(factor, studio))
        conversion(output, outputStride, y, cb, cr, lumaStride, chromaStride, width, height);
}

void convertYCbCrFullRange(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* cb,
                           const std::uint8_t* cr, int factor, std::int32_t width, std::int32_t height,
                           std::int32_t lumaStride, std::int32_t chromaStride, const std::uint8_t* y) {
    convertYCbCr(output, outputStride, cr, cb, factor, width, height, lumaStride, chromaStride, y, false);
}

FYCbCrConversion studioConversionFor(int horizontalRatio, int verticalRatio) {
    if (horizontalRatio != verticalRatio) return nullptr;
    return conversionFor(horizontalRatio, true);
}
