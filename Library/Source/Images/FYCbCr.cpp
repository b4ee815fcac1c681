/*
 * Converts separate luma, Cb and Cr planes into bottom-up B, G, R, A pixels, using integers scaled
 * by 65536. Chroma may be subsampled by 1, 2 or 4, the same in both directions, and samples may be
 * studio or full range. Each combination has a portable form and, where available, an AVX2 form
 * with the same arithmetic. The public functions choose a conversion by factor and range; its
 * dispatcher then picks the form from a table built on first use. A change to the arithmetic has
 * to be made in both forms.
 */
#include "Images/FYCbCr.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define F_YCBCR_HAVE_AVX2 1
#endif

namespace {

// Sanitizer builds run the portable conversions, as processors without AVX2 do (the tests run
// both forms in every build).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define F_YCBCR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define F_YCBCR_SANITIZED 1
#endif
#endif

// Columns converted per pass: the chroma terms of one chroma row over this many columns live on
// the stack and serve the k rows below that chroma row.
constexpr std::int32_t k_chunk = 256;

inline std::int32_t clampSample(std::int32_t v) { return std::min(std::max(v, 0), 255); }

// Luma scaled by 65536. Studio range stretches 16-235 to nearly 0-255 by 76283 / 65536, about
// 1.164: luma 16 gives 0, and 235 gives 76283 * 219 = 16705977, which shifts down to 254. Luma
// below 16 gives a negative term that clampSample later lifts to 0.
template <bool Studio>
inline std::int32_t lumaTerm(std::int32_t y) {
    if constexpr (Studio) return 76283 * (y - 16);
    else return y << 16;
}

// N pixels from their luma samples and chroma terms; fixed counts let the compiler use vectors.
template <bool Studio, int N>
[[gnu::always_inline]] inline void convertPixels(const std::uint8_t* __restrict y, const std::int32_t* __restrict red,
                                                 const std::int32_t* __restrict green,
                                                 const std::int32_t* __restrict blue, std::uint32_t* __restrict out) {
    for (int j = 0; j < N; ++j) {
        const std::int32_t l = lumaTerm<Studio>(y[j]);
        // The shift rounds down and keeps the sign, so a negative sum stays negative and is
        // clamped to 0 instead of wrapping to a bright value.
        const std::uint32_t b = static_cast<std::uint32_t>(clampSample((l + blue[j]) >> 16));
        const std::uint32_t g = static_cast<std::uint32_t>(clampSample((l + green[j]) >> 16));
        const std::uint32_t r = static_cast<std::uint32_t>(clampSample((l + red[j]) >> 16));
        out[j] = b | g << 8 | r << 16 | 0xFF000000u;  // little-endian: bytes B, G, R, A
    }
}

// What chroma adds to each colour, scaled by 65536; u and v are already centred on 0. The
// full-range factors are about 1.402, 0.714, 0.344 and 1.772. For example, full-range luma 100
// with v = 50 and u = 0 gives red (6553600 + 4594050) >> 16 = 170, green 64 and blue 100.
template <bool Studio>
[[gnu::always_inline]] inline void chromaTerms(std::int32_t u, std::int32_t v, std::int32_t& r, std::int32_t& g,
                                               std::int32_t& b) {
    if constexpr (Studio) {
        r = 104595 * v;
        g = -53280 * v - 25624 * u;
        b = 132251 * u;
    } else {
        r = 91881 * v;
        g = -46801 * v - 22553 * u;
        b = 116129 * u;
    }
}

// The portable form. It works through the picture in vertical strips of up to 256 columns, and
// within a strip through one chroma row at a time. The chroma planes must hold width / K samples
// and height / K rows, both rounded up. A width or height of 0 writes nothing.
template <int K, bool Studio>
void convert(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* luma, const std::uint8_t* cb,
             const std::uint8_t* cr, std::int32_t lumaStride, std::int32_t chromaStride, std::int32_t width,
             std::int32_t height) {
    alignas(32) std::int32_t red[k_chunk];
    alignas(32) std::int32_t green[k_chunk];
    alignas(32) std::int32_t blue[k_chunk];
    alignas(32) std::uint32_t pixels[k_chunk];
    const std::int32_t chromaRows = (height + K - 1) / K;
    // A width of 600 is done as strips of 256, 256 and 88 columns. The strip width must stay a
    // multiple of K, or x0 / K would no longer name the chroma sample of the strip's first column.
    for (std::int32_t x0 = 0; x0 < width; x0 += k_chunk) {
        const std::int32_t columns = std::min(k_chunk, width - x0);
        // Rounded up so that a partly covered sample still counts: 5 columns with K = 2 use 3
        // samples.
        const std::int32_t chromaColumns = (columns + K - 1) / K;
        for (std::int32_t cy = 0; cy < chromaRows; ++cy) {
            // The chroma terms of this chroma row, computed once per sample and spread over its
            // K columns.
            const std::uint8_t* cbRow = cb + std::int64_t{cy} * chromaStride + x0 / K;
            const std::uint8_t* crRow = cr + std::int64_t{cy} * chromaStride + x0 / K;
            for (std::int32_t cx = 0; cx < chromaColumns; ++cx) {
                const std::int32_t u = cbRow[cx] - 128, v = crRow[cx] - 128;
                std::int32_t r, g, b;
                chromaTerms<Studio>(u, v, r, g, b);
                // The last sample may fill entries beyond `columns`: 5 columns with K = 2 write 6.
                // They are within the buffers and are not read.
                for (int k = 0; k < K && cx * K + k < k_chunk; ++k) {
                    red[cx * K + k] = r;
                    green[cx * K + k] = g;
                    blue[cx * K + k] = b;
                }
            }
            // The last chroma row may serve fewer than K rows: with height 5 and K = 2, the third
            // serves row 4 alone.
            const std::int32_t lastRow = std::min(cy * K + K, height);
            for (std::int32_t row = cy * K; row < lastRow; ++row) {
                const std::uint8_t* y = luma + std::int64_t{row} * lumaStride + x0;
                std::int32_t x = 0;
                // Full groups of eight go through the fixed-count version and the rest one by one:
                // 13 columns make one group and five single pixels.
                for (; x + 8 <= columns; x += 8)
                    convertPixels<Studio, 8>(y + x, red + x, green + x, blue + x, pixels + x);
                for (; x < columns; ++x) convertPixels<Studio, 1>(y + x, red + x, green + x, blue + x, pixels + x);
                // Rows are flipped here, so luma row 0 becomes the last output row. Copying
                // exactly four bytes per column leaves any stride padding untouched and asks no
                // alignment of the output.
                std::memcpy(output + std::int64_t{height - 1 - row} * outputStride + std::int64_t{x0} * 4, pixels,
                            static_cast<std::size_t>(columns) * 4);
            }
        }
    }
}

}  // namespace

#ifdef F_YCBCR_HAVE_AVX2
namespace {

// One colour channel of eight pixels: (luma term + chroma term) >> 16, clamped to 0..255.
__attribute__((target("avx2"))) inline __m256i sampleAvx2(__m256i l, __m256i term, __m256i zero, __m256i top) {
    // The arithmetic shift and signed comparisons match the portable clamp, including for negative
    // sums.
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(l, term), 16), zero), top);
}

// The arithmetic of the portable form, eight pixels at a time. The sums stay far inside 32
// bits, so they come out the same in any order.
template <int K, bool Studio>
__attribute__((target("avx2"))) void convertAvx2(std::uint8_t* output, std::int32_t outputStride,
                                                 const std::uint8_t* luma, const std::uint8_t* cb,
                                                 const std::uint8_t* cr, std::int32_t lumaStride,
                                                 std::int32_t chromaStride, std::int32_t width, std::int32_t height) {
    // Chroma sample of each of the eight pixels, from the 8 / K samples loaded.
    const __m256i spread = K == 1   ? _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)
                           : K == 2 ? _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)
                                    : _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i half = _mm256_set1_epi32(128), zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // These factors repeat those in chromaTerms and must stay equal to them. The pixels left over
    // at the end of a row use chromaTerms itself, so a difference would show as a seam within one
    // row.
    const __m256i redV = _mm256_set1_epi32(Studio ? 104595 : 91881);
    const __m256i greenV = _mm256_set1_epi32(Studio ? -53280 : -46801);
    const __m256i greenU = _mm256_set1_epi32(Studio ? -25624 : -22553);
    const __m256i blueU = _mm256_set1_epi32(Studio ? 132251 : 116129);
    const __m256i lumaScale = _mm256_set1_epi32(76283), lumaFloor = _mm256_set1_epi32(16);
    // Loads just the 8 / K samples that eight pixels need, 8, 4 or 2 bytes, so the read does not
    // run past the end of the chroma row. The remaining bytes are zero and `spread` does not
    // select them.
    const auto loadChroma = [](const std::uint8_t* at) {
        std::int64_t bytes = 0;
        std::memcpy(&bytes, at, 8 / K);
        return _mm_cvtsi64_si128(bytes);
    };
    // The rows that share a chroma row together: the chroma terms of eight pixels are made once
    // for all of them.
    for (std::int32_t row0 = 0; row0 < height; row0 += K) {
        // The last group is cut short when the height is not a multiple of K.
        const std::int32_t rows = std::min(K, height - row0);
        const std::uint8_t* cbRow = cb + std::int64_t{row0 / K} * chromaStride;
        const std::uint8_t* crRow = cr + std::int64_t{row0 / K} * chromaStride;
        std::int32_t x = 0;
        // Runs only while eight whole pixels remain, because each step loads 8 luma bytes and
        // stores 32 output bytes. A width of 21 takes columns 0-15 here and leaves 16-20 to the
        // loop after it.
        for (; x + 8 <= width; x += 8) {
            // Each sample is widened, repeated for its K pixels and centred on 0. With K = 2 and x
            // = 8, samples 4 to 7 are loaded and used as 4, 4, 5, 5, 6, 6, 7, 7.
            const __m256i u = _mm256_sub_epi32(
                _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(loadChroma(cbRow + x / K)), spread), half);
            const __m256i v = _mm256_sub_epi32(
                _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(loadChroma(crRow + x / K)), spread), half);
            const __m256i green = _mm256_add_epi32(_mm256_mullo_epi32(v, greenV), _mm256_mullo_epi32(u, greenU));
            const __m256i red = _mm256_mullo_epi32(v, redV), blue = _mm256_mullo_epi32(u, blueU);
            for (std::int32_t j = 0; j < rows; ++j) {
                const std::int32_t row = row0 + j;
                const std::uint8_t* y = luma + std::int64_t{row} * lumaStride;
                auto* out = reinterpret_cast<std::uint32_t*>(output + std::int64_t{height - 1 - row} * outputStride);
                const __m256i l8 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)));
                const __m256i l =
                    Studio ? _mm256_mullo_epi32(_mm256_sub_epi32(l8, lumaFloor), lumaScale) : _mm256_slli_epi32(l8, 16);
                const __m256i r = sampleAvx2(l, red, zero, top);
                const __m256i g = sampleAvx2(l, green, zero, top);
                const __m256i b = sampleAvx2(l, blue, zero, top);
                const __m256i pixels = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                                       _mm256_or_si256(_mm256_slli_epi32(r, 16), alpha));
                // The unaligned store is needed because neither the output nor its stride has to
                // be a multiple of 32.
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
            }
        }
        // Finishes the columns from x onward with the portable arithmetic, which gives the same
        // values as the vector path. Rows narrower than eight pixels are done entirely here.
        for (std::int32_t j = 0; j < rows; ++j) {
            const std::int32_t row = row0 + j;
            const std::uint8_t* y = luma + std::int64_t{row} * lumaStride;
            auto* out = reinterpret_cast<std::uint32_t*>(output + std::int64_t{height - 1 - row} * outputStride);
            for (std::int32_t xs = x; xs < width; ++xs) {
                const std::int32_t u = cbRow[xs / K] - 128, v = crRow[xs / K] - 128;
                std::int32_t red, green, blue;
                chromaTerms<Studio>(u, v, red, green, blue);
                convertPixels<Studio, 1>(y + xs, &red, &green, &blue, out + xs);
            }
        }
    }
}

}  // namespace
#endif

namespace {

// Both forms of each conversion; the AVX2 one is null where the processor or the build has none.
struct Forms {
    FYCbCrConversion scalar;
    FYCbCrConversion avx2;
};

#ifdef F_YCBCR_HAVE_AVX2
#define F_YCBCR_AVX2_FORM(k, studio) convertAvx2<k, studio>
#else
// convertAvx2 is not declared in such builds, so the table must not name it.
#define F_YCBCR_AVX2_FORM(k, studio) nullptr
#endif

template <int K, bool Studio>
Forms formsOf() {
    return {convert<K, Studio>, __builtin_cpu_supports("avx2") ? F_YCBCR_AVX2_FORM(K, Studio) : nullptr};
}

#undef F_YCBCR_AVX2_FORM

// The table is built on the first call, so the processor is asked once and later calls only index
// it. C++ makes that first initialisation safe between threads.
const Forms& formsFor(int k, bool studio) {
    static const Forms forms[2][3] = {{formsOf<1, false>(), formsOf<2, false>(), formsOf<4, false>()},
                                      {formsOf<1, true>(), formsOf<2, true>(), formsOf<4, true>()}};
    // Any k other than 1 or 2 selects the entry for 4, so callers must rule out other factors
    // first.
    return forms[studio][k == 1 ? 0 : k == 2 ? 1 : 2];
}

// Runs one conversion in the form that suits the build and processor: portable in sanitizer
// builds, otherwise AVX2 when its entry is not null.
template <int K, bool Studio>
void dispatch(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* y, const std::uint8_t* cb,
              const std::uint8_t* cr, std::int32_t lumaStride, std::int32_t chromaStride, std::int32_t width,
              std::int32_t height) {
#ifdef F_YCBCR_SANITIZED
    const FYCbCrConversion form = formsFor(K, Studio).scalar;
#else
    const Forms& forms = formsFor(K, Studio);
    const FYCbCrConversion form = forms.avx2 ? forms.avx2 : forms.scalar;
#endif
    form(output, outputStride, y, cb, cr, lumaStride, chromaStride, width, height);
}

}  // namespace

// Defines an ordinary function per factor and range, so that its address can be handed out as an
// FYCbCrConversion while the choice of form stays inside dispatch.
#define F_YCBCR_CONVERSION(name, k, studio)                                                                   \
    void name(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* y, const std::uint8_t* cb, \
              const std::uint8_t* cr, std::int32_t lumaStride, std::int32_t chromaStride, std::int32_t width, \
              std::int32_t height) {                                                                          \
        dispatch<k, studio>(output, outputStride, y, cb, cr, lumaStride, chromaStride, width, height);        \
    }

F_YCBCR_CONVERSION(ycbcrToBgraStudio1, 1, true)
F_YCBCR_CONVERSION(ycbcrToBgraStudio2, 2, true)
F_YCBCR_CONVERSION(ycbcrToBgraStudio4, 4, true)
F_YCBCR_CONVERSION(ycbcrToBgraFull1, 1, false)
F_YCBCR_CONVERSION(ycbcrToBgraFull2, 2, false)
F_YCBCR_CONVERSION(ycbcrToBgraFull4, 4, false)

#undef F_YCBCR_CONVERSION

FYCbCrConversion ycbcrConversionForm(int factor, bool studio, bool avx2) {
    // Besides unsupported factors, the answer is also null when the AVX2 form is asked for but not
    // available, so callers must test it.
    if (factor != 1 && factor != 2 && factor != 4) return nullptr;
    const Forms& forms = formsFor(factor, studio);
    return avx2 ? forms.avx2 : forms.scalar;
}

namespace {

// Hands out the public functions, which choose their form when called, unlike ycbcrConversionForm,
// which returns one particular form. Null for factors other than 1, 2 and 4.
FYCbCrConversion conversionFor(int factor, bool studio) {
    switch (factor) {
        case 1:
            return studio ? ycbcrToBgraStudio1 : ycbcrToBgraFull1;
        case 2:
            return studio ? ycbcrToBgraStudio2 : ycbcrToBgraFull2;
        case 4:
            return studio ? ycbcrToBgraStudio4 : ycbcrToBgraFull4;
        default:
            return nullptr;
    }
}

}  // namespace

// Takes Cr before Cb, whereas the conversions take Cb first; mixing them up would exchange the two
// chroma planes and give wrong colours. With an unsupported factor nothing is written and the
// caller is not told.
void convertYCbCr(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* cr, const std::uint8_t* cb,
                  int factor, std::int32_t width, std::int32_t height, std::int32_t lumaStride,
                  std::int32_t chromaStride, const std::uint8_t* y, bool studio) {
    if (FYCbCrConversion conversion = conversionFor(factor, studio))
        conversion(output, outputStride, y, cb, cr, lumaStride, chromaStride, width, height);
}

// Takes Cb before Cr, the reverse of convertYCbCr, so the two are exchanged in the call below.
void convertYCbCrFullRange(std::uint8_t* output, std::int32_t outputStride, const std::uint8_t* cb,
                           const std::uint8_t* cr, int factor, std::int32_t width, std::int32_t height,
                           std::int32_t lumaStride, std::int32_t chromaStride, const std::uint8_t* y) {
    convertYCbCr(output, outputStride, cr, cb, factor, width, height, lumaStride, chromaStride, y, false);
}

// The conversions use one factor for both directions, so chroma halved only horizontally (ratios 2
// and 1) gets null, as do equal ratios such as 3 and 3. Callers must check for null before calling
// the result.
FYCbCrConversion studioConversionFor(int horizontalRatio, int verticalRatio) {
    if (horizontalRatio != verticalRatio) return nullptr;
    return conversionFor(horizontalRatio, true);
}
