#include "Direct3D9/PixelSpans.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#define D3D9_VECTOR_PATHS 1
#endif

namespace d3d9 {

namespace {

bool passes(std::uint8_t func, std::uint32_t a, std::uint32_t ref) { return alphaPasses(func, a, ref); }

// d + s * alpha per channel (alpha included), saturated.
inline std::uint32_t blendAdditive(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const std::uint32_t v = ((d >> shift) & 0xFF) + mul255((s >> shift) & 0xFF, a);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

void blendAddScalar(const std::uint32_t* src, std::uint32_t* dst, const std::uint8_t* live, int n,
                    std::uint32_t forced) {
    for (int i = 0; i < n; ++i) {
        if (live[i]) dst[i] = blendAdditive(src[i], dst[i] | forced) | forced;
    }
}

void blendAlphaScalar(const std::uint32_t* src, std::uint32_t* dst, const std::uint8_t* live, int n,
                      std::uint32_t forced, std::uint8_t func, std::uint32_t ref) {
    for (int i = 0; i < n; ++i) {
        if (live[i] && passes(func, src[i] >> 24, ref)) dst[i] = blendAlpha(src[i], dst[i] | forced) | forced;
    }
}

// Which of alpha < ref, alpha == ref and alpha > ref pass an alpha test.
struct AlphaOutcomes {
    bool less, equal, greater;
    explicit AlphaOutcomes(std::uint8_t func)
        : less(passes(func, 0, 1)), equal(passes(func, 1, 1)), greater(passes(func, 1, 0)) {}
    bool all() const { return less && equal && greater; }
};

// Positions of pixels first .. first+n-1 of the row, for a sampler that takes them one by one.
void sampleRowOneByOne(const Rasterizer::TexelView& view, std::int64_t bu, std::int64_t su, std::int64_t bv,
                       std::int64_t sv, std::uint32_t* out, int first, int n, Rasterizer::SampleFn sample) {
    std::int64_t qu[Rasterizer::kChunk], qv[Rasterizer::kChunk];
    for (int i = 0; i < n; ++i) {
        qu[i] = bu + su * (first + i);
        qv[i] = bv + sv * (first + i);
    }
    sample(view, qu, qv, out + first, n);
}

void fillScalar(std::uint32_t* dst, std::size_t n, std::uint32_t value) { std::fill(dst, dst + n, value); }

void fillDepthScalar(float* dst, std::size_t n, float value) { std::fill(dst, dst + n, value); }

void writeLiveScalar(const std::uint32_t* src, std::uint32_t forced, std::uint32_t* dst, const std::uint8_t* live,
                     int n) {
    for (int i = 0; i < n; ++i) {
        if (live[i]) dst[i] = src[i] | forced;
    }
}

void texelPositionsFrom(double t0, double dt, const float* w, double scale, std::int64_t offset, std::int64_t* q,
                        int first, int n) {
    for (int i = first; i < n; ++i) q[i] = floorToInt((t0 + dt * i) * w[i] * scale + 0.5) + offset;
}

void texelPositionsScalar(double t0, double dt, const float* w, double scale, std::int64_t offset, std::int64_t* q,
                          int n) {
    texelPositionsFrom(t0, dt, w, scale, offset, q, 0, n);
}

void writeLiveDepthScalar(const float* z, float* depth, const std::uint8_t* live, int n) {
    for (int i = 0; i < n; ++i) {
        if (live[i]) depth[i] = z[i];
    }
}

// Depth tests with the comparison chosen once a row, from pixel `first` of the row on.
template <class Passes>
int depthTestWith(double z0, double dz, const float* depth, float* z, std::uint8_t* live, int first, int n,
                  Passes passes) {
    int alive = 0;
    for (int i = first; i < n; ++i) {
        z[i] = static_cast<float>(z0 + dz * i);
        live[i] = passes(z[i], depth[i]) ? 1 : 0;
        alive += live[i];
    }
    return alive;
}

int depthTestFrom(double z0, double dz, const float* depth, std::uint8_t func, float* z, std::uint8_t* live, int first,
                  int n) {
    switch (func) {
        case D3DCMP_NEVER:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float, float) { return false; });
        case D3DCMP_LESS:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float a, float b) { return a < b; });
        case D3DCMP_EQUAL:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float a, float b) { return a == b; });
        case D3DCMP_LESSEQUAL:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float a, float b) { return a <= b; });
        case D3DCMP_GREATER:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float a, float b) { return a > b; });
        case D3DCMP_NOTEQUAL:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float a, float b) { return a != b; });
        case D3DCMP_GREATEREQUAL:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float a, float b) { return a >= b; });
        default:
            return depthTestWith(z0, dz, depth, z, live, first, n, [](float, float) { return true; });
    }
}

int depthTestScalar(double z0, double dz, const float* depth, std::uint8_t func, float* z, std::uint8_t* live, int n) {
    return depthTestFrom(z0, dz, depth, func, z, live, 0, n);
}

int depthTestWriteScalar(double z0, double dz, float* depth, std::uint8_t func, float* z, std::uint8_t* live, int n) {
    const int alive = depthTestFrom(z0, dz, depth, func, z, live, 0, n);
    writeLiveDepthScalar(z, depth, live, n);
    return alive;
}

void reciprocalsFrom(double q0, double dq, float* w, int first, int n) {
    for (int i = first; i < n; ++i) {
        const double q = q0 + dq * i;
        w[i] = q != 0.0 ? static_cast<float>(1.0 / q) : 0.0f;
    }
}

void reciprocalsScalar(double q0, double dq, float* w, int n) { reciprocalsFrom(q0, dq, w, 0, n); }

void perspectiveColoursFrom(const double* c, const double* dc, const float* w, std::uint32_t* out, int first, int n) {
    static const int kShift[4] = {16, 8, 0, 24};
    for (int i = first; i < n; ++i) {
        std::uint32_t pixel = 0;
        for (int k = 0; k < 4; ++k) {
            const double value = (c[k] + dc[k] * i) * w[i];
            const double clamped = value >= -1.0 ? (value <= 256.0 ? value : 256.0) : -1.0;
            const auto rounded = static_cast<std::int32_t>(clamped + 0.5);
            pixel |= static_cast<std::uint32_t>(rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded)) << kShift[k];
        }
        out[i] = pixel;
    }
}

void perspectiveColoursScalar(const double* c, const double* dc, const float* w, std::uint32_t* out, int n) {
    perspectiveColoursFrom(c, dc, w, out, 0, n);
}

void modulateByScalar(const std::uint32_t* src, std::uint32_t colour, std::uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t result = 0;
        for (int shift = 0; shift <= 24; shift += 8)
            result |= mul255((src[i] >> shift) & 0xFF, (colour >> shift) & 0xFF) << shift;
        out[i] = result;
    }
}

// A texel index of a level `size` texels long, wrapped (by `mask` when the size is a power of
// two) or clamped.
inline int addressed64(std::int64_t i, int size, int mask, bool clamp) {
    if (clamp) return static_cast<int>(i < 0 ? 0 : (i >= size ? size - 1 : i));
    if (mask >= 0) return static_cast<int>(i & mask);
    const std::int64_t m = i % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

template <bool ClampU, bool ClampV>
void samplePointsWith(const Rasterizer::TexelView& t, const std::int64_t* qu, const std::int64_t* qv,
                      std::uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        const int u = addressed64(qu[i] >> 16, t.width, t.maskU, ClampU);
        const int v = addressed64(qv[i] >> 16, t.height, t.maskV, ClampV);
        out[i] = t.texels[static_cast<std::ptrdiff_t>(v) * t.pitch + u];
    }
}

void samplePointsScalar(const Rasterizer::TexelView& t, const std::int64_t* qu, const std::int64_t* qv,
                        std::uint32_t* out, int n) {
    if (t.clampU) {
        if (t.clampV) samplePointsWith<true, true>(t, qu, qv, out, n);
        else samplePointsWith<true, false>(t, qu, qv, out, n);
    } else {
        if (t.clampV) samplePointsWith<false, true>(t, qu, qv, out, n);
        else samplePointsWith<false, false>(t, qu, qv, out, n);
    }
}

void modulateScalar(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t result = 0;
        for (int shift = 0; shift <= 24; shift += 8)
            result |= mul255((a[i] >> shift) & 0xFF, (b[i] >> shift) & 0xFF) << shift;
        out[i] = result;
    }
}

void mergeAlphaScalar(const std::uint32_t* colour, const std::uint32_t* alpha, std::uint32_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = (colour[i] & 0x00FFFFFFu) | (alpha[i] & 0xFF000000u);
}

void sampleLinearRowScalar(const Rasterizer::TexelView& view, std::int64_t bu, std::int64_t su, std::int64_t bv,
                           std::int64_t sv, std::uint32_t* out, int n, Rasterizer::SampleFn edges) {
    sampleRowOneByOne(view, bu, su, bv, sv, out, 0, n, edges);
}

void sampleLinearScalar(const Rasterizer::TexelView& view, const std::int64_t* qu, const std::int64_t* qv,
                        std::uint32_t* out, int n, Rasterizer::SampleFn edges) {
    edges(view, qu, qv, out, n);
}

using SampleRowFn = void (*)(const Rasterizer::TexelView&, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                             std::uint32_t*, int, Rasterizer::SampleFn);
using ModulateByFn = void (*)(const std::uint32_t*, std::uint32_t, std::uint32_t*, int);
using BlendAlphaFn = void (*)(const std::uint32_t*, std::uint32_t*, const std::uint8_t*, int, std::uint32_t,
                              std::uint8_t, std::uint32_t);

constexpr std::array<std::uint8_t, Rasterizer::kChunk> kAllLive = [] {
    std::array<std::uint8_t, Rasterizer::kChunk> live{};
    live.fill(1);
    return live;
}();

// textureLinearRow as its three steps, one pass over the row each.
template <SampleRowFn Sample, ModulateByFn Modulate, BlendAlphaFn Blend>
void textureLinearRowInSteps(const Rasterizer::TexelView& view, std::int64_t bu, std::int64_t su, std::int64_t bv,
                             std::int64_t sv, std::uint32_t colour, std::uint32_t* dst, int n, std::uint32_t forced,
                             bool blendOver, std::uint8_t func, std::uint32_t ref, Rasterizer::SampleFn edges) {
    std::uint32_t texels[Rasterizer::kChunk];
    Sample(view, bu, su, bv, sv, texels, n, edges);
    if (colour != 0xFFFFFFFFu) Modulate(texels, colour, texels, n);
    if (blendOver) {
        Blend(texels, dst, kAllLive.data(), n, forced, func, ref);
    } else {
        for (int i = 0; i < n; ++i) dst[i] = texels[i] | forced;
    }
}

template <SampleRowFn Sample, ModulateByFn Modulate, BlendAlphaFn Blend>
void textureLinearRowsInSteps(const Rasterizer::TexelView& view, std::int64_t bu, std::int64_t su,
                              const std::int64_t* bv, std::int64_t sv, int rows, std::uint32_t colour,
                              std::uint32_t* dst, std::ptrdiff_t pitch, int n, std::uint32_t forced, bool blendOver,
                              std::uint8_t func, std::uint32_t ref, Rasterizer::SampleFn edges) {
    for (int k = 0; k < rows; ++k) {
        textureLinearRowInSteps<Sample, Modulate, Blend>(view, bu, su, bv[k], sv, colour, dst + k * pitch, n, forced,
                                                         blendOver, func, ref, edges);
    }
}

#if defined(D3D9_VECTOR_PATHS)

// --- SSE2 ------------------------------------------------------------------------------------

// (t + (t >> 8)) >> 8 per 16-bit lane, which is (t * 257) >> 16 for every t below 65536: with
// t = x + 128, x / 255 rounded to nearest.
inline __m128i div255(__m128i t) { return _mm_mulhi_epu16(t, _mm_set1_epi16(257)); }

// blendAlpha of four pixels: channels widened to 16 bits, where every step stays below 65536.
inline __m128i blendAlpha4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    auto half = [&](__m128i s16, __m128i d16) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m128i t =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_xor_si128(a, k255))), k128);
        return div255(t);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                            half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}

// The last m (< N) pixels of a blend, done as one vector of N with the lanes past the end not
// live.
template <int N, class Blend>
void blendTail(Blend blend, const std::uint32_t* src, std::uint32_t* dst, const std::uint8_t* live, int m,
               std::uint32_t forced, std::uint8_t func, std::uint32_t ref) {
    std::uint32_t s[N] = {}, d[N] = {};
    std::uint8_t l[N] = {};
    std::memcpy(s, src, sizeof(std::uint32_t) * m);
    std::memcpy(d, dst, sizeof(std::uint32_t) * m);
    std::memcpy(l, live, static_cast<std::size_t>(m));
    blend(s, d, l, N, forced, func, ref);
    std::memcpy(dst, d, sizeof(std::uint32_t) * m);
}

// The lanes of four pixels whose alpha passes the test.
inline __m128i alphaPasses(__m128i s, const AlphaOutcomes& outcomes, __m128i ref) {
    const __m128i a = _mm_srli_epi32(s, 24);
    __m128i mask = _mm_setzero_si128();
    if (outcomes.less) mask = _mm_or_si128(mask, _mm_cmplt_epi32(a, ref));
    if (outcomes.equal) mask = _mm_or_si128(mask, _mm_cmpeq_epi32(a, ref));
    if (outcomes.greater) mask = _mm_or_si128(mask, _mm_cmpgt_epi32(a, ref));
    return mask;
}

void blendAlphaSse2(const std::uint32_t* src, std::uint32_t* dst, const std::uint8_t* live, int n, std::uint32_t forced,
                    std::uint8_t func, std::uint32_t ref) {
    const __m128i f = _mm_set1_epi32(static_cast<int>(forced));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128(), r = _mm_set1_epi32(static_cast<int>(ref));
    const AlphaOutcomes outcomes(func);
    const bool tested = !outcomes.all();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t lives;
        std::memcpy(&lives, live + i, 4);
        if (lives == 0) continue;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i mask = _mm_cmpgt_epi32(
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(lives)), zero), zero), zero);
        if (tested) mask = _mm_and_si128(mask, alphaPasses(s, outcomes, r));
        const int written = _mm_movemask_epi8(mask);
        if (written == 0) continue;
        __m128i out;
        if (written == 0xFFFF && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha)) == 0xFFFF) {
            out = _mm_or_si128(s, f);  // opaque: the source itself
        } else {
            out = _mm_or_si128(blendAlpha4(s, _mm_or_si128(d, f)), f);
            if (written != 0xFFFF) out = _mm_or_si128(_mm_and_si128(mask, out), _mm_andnot_si128(mask, d));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    if (i < n) blendTail<4>(blendAlphaSse2, src + i, dst + i, live + i, n - i, forced, func, ref);
}

// Each 16-bit weight of `w` (four pixels' weights, 0..256, in 32-bit lanes) spread over the
// four channels of its pixel: pixels 0 and 1 in `lo`, 2 and 3 in `hi`.
inline void spreadWeights(__m128i w, __m128i& lo, __m128i& hi) {
    const __m128i pairs = _mm_unpacklo_epi16(_mm_packs_epi32(w, w), _mm_packs_epi32(w, w));  // w0 w0 w1 w1 ...
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

// (a * (256 - f) + b * f) >> 8 per 16-bit channel, as the scalar bilinear filter truncates.
inline __m128i lerp16(__m128i a, __m128i b, __m128i f, __m128i g) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), 8);
}

// Bilinear filtering of four pixels, first down by fv, then across by fu: `left[row]` and
// `right[row]` hold the texels at u0 and u1 of rows v0 and v1; q and r the 16.16 positions.
inline __m128i bilinear4(const __m128i left[2], const __m128i right[2], __m128i qs, __m128i rs) {
    const __m128i byte = _mm_set1_epi32(0xFF), k256 = _mm_set1_epi16(256), zero = _mm_setzero_si128();
    __m128i fu[2], fv[2];
    spreadWeights(_mm_and_si128(_mm_srli_epi32(qs, 8), byte), fu[0], fu[1]);
    spreadWeights(_mm_and_si128(_mm_srli_epi32(rs, 8), byte), fv[0], fv[1]);
    __m128i result[2];
    for (int h = 0; h < 2; ++h) {
        auto widen = [&](__m128i v) { return h == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero); };
        const __m128i gv = _mm_sub_epi16(k256, fv[h]), gu = _mm_sub_epi16(k256, fu[h]);
        const __m128i downLeft = lerp16(widen(left[0]), widen(left[1]), fv[h], gv);
        const __m128i downRight = lerp16(widen(right[0]), widen(right[1]), fv[h], gv);
        result[h] = lerp16(downLeft, downRight, fu[h], gu);
    }
    return _mm_packus_epi16(result[0], result[1]);
}

// The texels of four pixels at 16.16 positions q, r whose pairs lie inside the level: `left` and
// `right` of rows v0 and v1.
inline void texelPairs(const Rasterizer::TexelView& t, const std::int32_t* q, const std::int32_t* r, __m128i left[2],
                       __m128i right[2]) {
    __m128i pair[2][4];  // [row][pixel]: the texels at u0 and u0 + 1
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t* row0 = t.texels + static_cast<std::ptrdiff_t>(r[k] >> 16) * t.pitch + (q[k] >> 16);
        pair[0][k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0));
        pair[1][k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + t.pitch));
    }
    for (int row = 0; row < 2; ++row) {
        const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(pair[row][0], pair[row][1]));
        const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(pair[row][2], pair[row][3]));
        left[row] = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        right[row] = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
}

// A texel index of a level `size` texels long, wrapped or clamped as the scalar sampler does.
inline int addressed(int i, int size, int mask, bool clamp) {
    if (clamp) return i < 0 ? 0 : (i >= size ? size - 1 : i);
    if (mask >= 0) return i & mask;
    const int m = i % size;
    return m < 0 ? m + size : m;
}

// Texel columns a row along the level's u axis may cover: a row of 64 pixels shrinking the level
// by up to two.
constexpr int kMaxColumns = 2 * Rasterizer::kChunk + 2;

// The four channels of `count` texel columns filtered down by fv (out of 256), as the bilinear
// filter's first step does: column k from texels a[k] (row v0) and b[k] (row v1), four 16-bit
// channels each.
inline void filterColumnsDown(const std::uint32_t* a, const std::uint32_t* b, int count, std::uint32_t fv,
                              std::uint16_t* down) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_set1_epi16(static_cast<short>(fv)), g = _mm_set1_epi16(static_cast<short>(256 - fv));
    auto four = [&](__m128i top, __m128i bottom, std::uint16_t* to) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         lerp16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), f, g));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8),
                         lerp16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero), f, g));
    };
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)), down + 4 * k);
    }
    if (k < count) {
        alignas(16) std::uint32_t lastA[4] = {}, lastB[4] = {};
        for (int j = 0; k + j < count; ++j) {
            lastA[j] = a[k + j];
            lastB[j] = b[k + j];
        }
        four(_mm_load_si128(reinterpret_cast<const __m128i*>(lastA)),
             _mm_load_si128(reinterpret_cast<const __m128i*>(lastB)), down + 4 * k);
    }
}

// Linear filtering along a row that keeps to one texel row (no step in v), within kMaxColumns
// texel columns: each column is filtered down once, then each pixel across between its two
// columns. The arithmetic is the bilinear filter's, step for step. False when the row does not
// qualify.
bool sampleLinearAcross(const Rasterizer::TexelView& t, std::int64_t bu, std::int64_t su, std::int64_t bv,
                        std::uint32_t* out, int n) {
    const std::int64_t uLast = bu + su * (n - 1);
    const std::int64_t first = std::min(bu, uLast) >> 16, last = (std::max(bu, uLast) >> 16) + 1;
    if (n < 4 || last - first + 1 > kMaxColumns) return false;
    const int count = static_cast<int>(last - first + 1);

    // The texels of both rows, straight from the level when every column is inside it.
    const std::int64_t iv = bv >> 16;
    const std::uint32_t* rows[2] = {
        t.texels + static_cast<std::ptrdiff_t>(addressed64(iv, t.height, t.maskV, t.clampV)) * t.pitch,
        t.texels + static_cast<std::ptrdiff_t>(addressed64(iv + 1, t.height, t.maskV, t.clampV)) * t.pitch};
    std::uint32_t gathered[2][kMaxColumns];
    const std::uint32_t *a = rows[0] + first, *b = rows[1] + first;
    if (first < 0 || last >= t.width) {
        for (int k = 0; k < count; ++k) {
            const int u = addressed64(first + k, t.width, t.maskU, t.clampU);
            gathered[0][k] = rows[0][u];
            gathered[1][k] = rows[1][u];
        }
        a = gathered[0];
        b = gathered[1];
    }
    alignas(16) std::uint16_t down[4 * (kMaxColumns + 4)];
    filterColumnsDown(a, b, count, static_cast<std::uint32_t>((bv >> 8) & 0xFF), down);

    // Across: positions relative to the first column fit in 32 bits.
    const auto base = static_cast<std::int32_t>(bu - first * 65536), step = static_cast<std::int32_t>(su);
    const __m128i byte = _mm_set1_epi32(0xFF), k256 = _mm_set1_epi16(256);
    __m128i qs = _mm_add_epi32(_mm_set1_epi32(base), _mm_setr_epi32(0, step, 2 * step, 3 * step));
    const __m128i qStep = _mm_set1_epi32(4 * step);
    auto pair = [&](std::int32_t q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(down + 4 * (q >> 16))); };
    // Four pixels at positions qs.
    auto across = [&](__m128i positions) {
        alignas(16) std::int32_t q[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(q), positions);
        const __m128i p0 = pair(q[0]), p1 = pair(q[1]), p2 = pair(q[2]), p3 = pair(q[3]);
        __m128i fLo, fHi;
        spreadWeights(_mm_and_si128(_mm_srli_epi32(positions, 8), byte), fLo, fHi);
        const __m128i lo =
            lerp16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1), fLo, _mm_sub_epi16(k256, fLo));
        const __m128i hi =
            lerp16(_mm_unpacklo_epi64(p2, p3), _mm_unpackhi_epi64(p2, p3), fHi, _mm_sub_epi16(k256, fHi));
        return _mm_packus_epi16(lo, hi);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), across(qs));
        qs = _mm_add_epi32(qs, qStep);
    }
    if (i < n) {
        // The last pixels, lanes past the end repeating the last one.
        const int m = n - i;
        auto at = [&](int k) { return base + step * (i + std::min(k, m - 1)); };
        alignas(16) std::uint32_t last[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), across(_mm_setr_epi32(at(0), at(1), at(2), at(3))));
        for (int k = 0; k < m; ++k) out[i + k] = last[k];
    }
    return true;
}

// A row drawn texel for pixel: one texel a pixel along a texel row, every position at a texel's
// centre (both weights zero), where the filter gives each texel as it is. False otherwise.
bool copyTexelRow(const Rasterizer::TexelView& t, std::int64_t bu, std::int64_t su, std::int64_t bv, std::int64_t sv,
                  std::uint32_t* out, int n) {
    if (sv != 0 || su != 65536 || ((bu >> 8) & 0xFF) != 0 || ((bv >> 8) & 0xFF) != 0) return false;
    const std::uint32_t* row =
        t.texels + static_cast<std::ptrdiff_t>(addressed64(bv >> 16, t.height, t.maskV, t.clampV)) * t.pitch;
    const std::int64_t first = bu >> 16;
    if (first >= 0 && first + n <= t.width) {
        std::memcpy(out, row + first, sizeof(std::uint32_t) * static_cast<std::size_t>(n));
        return true;
    }
    for (int i = 0; i < n; ++i) out[i] = row[addressed64(first + i, t.width, t.maskU, t.clampU)];
    return true;
}

void sampleLinearRowSse2(const Rasterizer::TexelView& t, std::int64_t bu, std::int64_t su, std::int64_t bv,
                         std::int64_t sv, std::uint32_t* out, int n, Rasterizer::SampleFn edges) {
    if (copyTexelRow(t, bu, su, bv, sv, out, n)) return;
    if (sv == 0 && sampleLinearAcross(t, bu, su, bv, out, n)) return;
    // Positions within +-2^30 are done four at a time in 32 bits; their integer parts then stay
    // within +-2^14, the texel after one included.
    constexpr std::int64_t kRange = std::int64_t{1} << 30;
    auto small = [&](std::int64_t p0, std::int64_t p1) {
        return p0 > -kRange && p0 < kRange && p1 > -kRange && p1 < kRange;
    };
    int i = 0;
    // A row wholly inside the level: positions stepped in vectors, texel pairs read directly.
    const std::int64_t uLast = bu + su * (n - 1), vLast = bv + sv * (n - 1);
    if (small(bu, uLast) && small(bv, vLast) && std::min(bu, uLast) >= 0 && (std::max(bu, uLast) >> 16) + 1 < t.width &&
        std::min(bv, vLast) >= 0 && (std::max(bv, vLast) >> 16) + 1 < t.height) {
        const auto su32 = static_cast<std::int32_t>(su), sv32 = static_cast<std::int32_t>(sv);
        __m128i qs =
            _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(bu)), _mm_setr_epi32(0, su32, 2 * su32, 3 * su32));
        __m128i rs =
            _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(bv)), _mm_setr_epi32(0, sv32, 2 * sv32, 3 * sv32));
        const __m128i qStep = _mm_set1_epi32(4 * su32), rStep = _mm_set1_epi32(4 * sv32);
        for (; i + 4 <= n; i += 4) {
            alignas(16) std::int32_t q[4], r[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(q), qs);
            _mm_store_si128(reinterpret_cast<__m128i*>(r), rs);
            __m128i left[2], right[2];
            texelPairs(t, q, r, left, right);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bilinear4(left, right, qs, rs));
            qs = _mm_add_epi32(qs, qStep);
            rs = _mm_add_epi32(rs, rStep);
        }
    }
    while (i < n) {
        const int m = std::min(4, n - i);
        const std::int64_t u0 = bu + su * i, u1 = bu + su * (i + m - 1);
        const std::int64_t v0 = bv + sv * i, v1 = bv + sv * (i + m - 1);
        if (!small(u0, u1) || !small(v0, v1)) {
            sampleRowOneByOne(t, bu, su, bv, sv, out, i, m, edges);
            i += m;
            continue;
        }
        // Lanes past the row's end repeat its last pixel.
        alignas(16) std::int32_t q[4], r[4];
        for (int k = 0; k < 4; ++k) {
            q[k] = static_cast<std::int32_t>(u0 + su * std::min(k, m - 1));
            r[k] = static_cast<std::int32_t>(v0 + sv * std::min(k, m - 1));
        }
        const bool inside = std::min(u0, u1) >= 0 && (std::max(u0, u1) >> 16) + 1 < t.width && std::min(v0, v1) >= 0 &&
                            (std::max(v0, v1) >> 16) + 1 < t.height;
        __m128i left[2], right[2];
        if (inside) {
            texelPairs(t, q, r, left, right);
        } else {
            // Across an edge: each texel addressed on its own.
            alignas(16) std::uint32_t texel[2][2][4];  // [row][u0 or u1][pixel]
            for (int k = 0; k < 4; ++k) {
                const int iu = q[k] >> 16, iv = r[k] >> 16;
                const int a0 = addressed(iu, t.width, t.maskU, t.clampU),
                          a1 = addressed(iu + 1, t.width, t.maskU, t.clampU);
                const int b0 = addressed(iv, t.height, t.maskV, t.clampV),
                          b1 = addressed(iv + 1, t.height, t.maskV, t.clampV);
                const std::uint32_t* row0 = t.texels + static_cast<std::ptrdiff_t>(b0) * t.pitch;
                const std::uint32_t* row1 = t.texels + static_cast<std::ptrdiff_t>(b1) * t.pitch;
                texel[0][0][k] = row0[a0];
                texel[0][1][k] = row0[a1];
                texel[1][0][k] = row1[a0];
                texel[1][1][k] = row1[a1];
            }
            for (int row = 0; row < 2; ++row) {
                left[row] = _mm_load_si128(reinterpret_cast<const __m128i*>(texel[row][0]));
                right[row] = _mm_load_si128(reinterpret_cast<const __m128i*>(texel[row][1]));
            }
        }
        const __m128i result = bilinear4(left, right, _mm_load_si128(reinterpret_cast<const __m128i*>(q)),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(r)));
        if (m == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
        } else {
            alignas(16) std::uint32_t last[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(last), result);
            std::memcpy(out + i, last, sizeof(std::uint32_t) * m);
        }
        i += m;
    }
}

void sampleLinearSse2(const Rasterizer::TexelView& t, const std::int64_t* qu, const std::int64_t* qv,
                      std::uint32_t* out, int n, Rasterizer::SampleFn edges) {
    // Four pixels at a time where all four have their texel pairs inside the level; their
    // positions then fit in 32 bits.
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        alignas(16) std::int32_t q[4], r[4];
        bool inside = true;
        for (int k = 0; k < 4; ++k) {
            const std::int64_t u = qu[i + k], v = qv[i + k];
            inside &= u >= 0 && v >= 0 && (u >> 16) + 1 < t.width && (v >> 16) + 1 < t.height;
            q[k] = static_cast<std::int32_t>(u);
            r[k] = static_cast<std::int32_t>(v);
        }
        if (!inside) {
            edges(t, qu + i, qv + i, out + i, 4);
            continue;
        }
        __m128i left[2], right[2];
        texelPairs(t, q, r, left, right);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         bilinear4(left, right, _mm_load_si128(reinterpret_cast<const __m128i*>(q)),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(r))));
    }
    if (i < n) edges(t, qu + i, qv + i, out + i, n - i);
}

void alphaTestSse2(const std::uint32_t* src, std::uint8_t* live, int n, std::uint8_t func, std::uint32_t ref) {
    const __m128i r = _mm_set1_epi32(static_cast<int>(ref)), one = _mm_set1_epi8(1);
    const AlphaOutcomes outcomes(func);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i m = _mm_packs_epi16(
            _mm_packs_epi32(alphaPasses(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), outcomes, r),
                            alphaPasses(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4)), outcomes, r)),
            _mm_packs_epi32(alphaPasses(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8)), outcomes, r),
                            alphaPasses(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12)), outcomes, r)));
        __m128i* l = reinterpret_cast<__m128i*>(live + i);
        _mm_storeu_si128(l, _mm_and_si128(_mm_loadu_si128(l), _mm_and_si128(m, one)));
    }
    alphaTestScalar(src + i, live + i, n - i, func, ref);
}

void fillSse2(std::uint32_t* dst, std::size_t n, std::uint32_t value) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    for (; i < n; ++i) dst[i] = value;
}

void fillDepthSse2(float* dst, std::size_t n, float value) {
    const __m128 v = _mm_set1_ps(value);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(dst + i, v);
    for (; i < n; ++i) dst[i] = value;
}

void modulateBySse2(const std::uint32_t* src, std::uint32_t colour, std::uint32_t* out, int n) {
    const __m128i zero = _mm_setzero_si128(), k128 = _mm_set1_epi16(128);
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    auto half = [&](__m128i s16) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s16, c), k128);
        return div255(t);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero)), half(_mm_unpackhi_epi8(s, zero))));
    }
    if (i < n) {
        std::uint32_t s4[4] = {}, o4[4];
        std::memcpy(s4, src + i, sizeof(std::uint32_t) * (n - i));
        modulateBySse2(s4, colour, o4, 4);
        std::memcpy(out + i, o4, sizeof(std::uint32_t) * (n - i));
    }
}

// --- AVX2 ------------------------------------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i div255(__m256i t) {
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// The alpha of each pixel of four, widened to 16 bits, in all four channels of the pixel.
__attribute__((target("avx2"))) inline __m256i alphaOf(__m256i s16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
}

__attribute__((target("avx2"))) inline __m256i blendAlphaWide(__m256i s16, __m256i d16) {
    const __m256i a = alphaOf(s16);
    const __m256i t =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s16, a),
                                          _mm256_mullo_epi16(d16, _mm256_xor_si256(a, _mm256_set1_epi16(255)))),
                         _mm256_set1_epi16(128));
    return div255(t);
}

__attribute__((target("avx2"))) inline __m256i blendAlpha8(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(blendAlphaWide(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)),
                               blendAlphaWide(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)));
}

// The alpha test and blend of eight pixels whose live flags are `lives` (bytes); `written` gets
// the lanes that change (a byte mask). Lanes not written keep d.
struct BlendAlpha8 {
    __m256i forced, ref;
    AlphaOutcomes outcomes;
    bool tested, noForced;

    __attribute__((target("avx2"))) BlendAlpha8(std::uint32_t forcedAlpha, std::uint8_t func, std::uint32_t alphaRef)
        : forced(_mm256_set1_epi32(static_cast<int>(forcedAlpha))),
          ref(_mm256_set1_epi32(static_cast<int>(alphaRef))),
          outcomes(func),
          tested(!outcomes.all()),
          noForced(forcedAlpha == 0) {}

    __attribute__((target("avx2"))) __m256i operator()(__m256i s, __m256i d, std::uint64_t lives, int& written) const {
        const __m256i zero = _mm256_setzero_si256(), alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        __m256i mask = _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(lives))), zero);
        if (tested) {
            const __m256i a = _mm256_srli_epi32(s, 24);
            __m256i pass = zero;
            if (outcomes.less) pass = _mm256_or_si256(pass, _mm256_cmpgt_epi32(ref, a));
            if (outcomes.equal) pass = _mm256_or_si256(pass, _mm256_cmpeq_epi32(a, ref));
            if (outcomes.greater) pass = _mm256_or_si256(pass, _mm256_cmpgt_epi32(a, ref));
            mask = _mm256_and_si256(mask, pass);
        }
        written = _mm256_movemask_epi8(mask);
        if (written == 0) return d;
        if (written == -1 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alpha), alpha)) == -1)
            return _mm256_or_si256(s, forced);  // opaque: the source itself
        if (noForced && _mm256_testz_si256(s, alpha)) {
            written = 0;  // clear: the blend gives back d exactly
            return d;
        }
        const __m256i out = _mm256_or_si256(blendAlpha8(s, _mm256_or_si256(d, forced)), forced);
        return written == -1 ? out : _mm256_blendv_epi8(d, out, mask);
    }
};

// The first m of eight lanes (m <= 8).
__attribute__((target("avx2"))) inline __m256i firstLanes(int m) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(m), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

__attribute__((target("avx2"))) void blendAlphaAvx2(const std::uint32_t* src, std::uint32_t* dst,
                                                    const std::uint8_t* live, int n, std::uint32_t forced,
                                                    std::uint8_t func, std::uint32_t ref) {
    const BlendAlpha8 blend(forced, func, ref);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t lives;
        std::memcpy(&lives, live + i, 8);
        if (lives == 0) continue;
        int written;
        const __m256i out = blend(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i)), lives, written);
        if (written != 0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    if (i < n) {
        // The last pixels as one vector whose lanes past the end are neither read nor written.
        std::uint64_t lives = 0;
        std::memcpy(&lives, live + i, static_cast<std::size_t>(n - i));
        if (lives == 0) return;
        const __m256i lanes = firstLanes(n - i);
        int written;
        const __m256i out = blend(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes),
                                  _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), lanes), lives, written);
        if (written != 0) _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), lanes, out);
    }
}

// Products of 16-bit channels, rounded as mul255.
__attribute__((target("avx2"))) inline __m256i modulateWide(__m256i a16, __m256i b16) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a16, b16), _mm256_set1_epi16(128));
    return div255(t);
}

// Eight pixels times eight others, channel by channel, as modulate and modulateBy.
__attribute__((target("avx2"))) inline __m256i modulate8(__m256i a, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(modulateWide(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                               modulateWide(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)));
}

// modulateBy eight pixels at a time; the last ones as one vector whose lanes past the end are
// neither read nor written.
__attribute__((target("avx2"))) void modulateByAvx2(const std::uint32_t* src, std::uint32_t colour, std::uint32_t* out,
                                                    int n) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            modulate8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), c));
    }
    if (i < n) {
        const __m256i lanes = firstLanes(n - i);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), lanes,
                               modulate8(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes), c));
    }
}

__attribute__((target("avx2"))) void modulateAvx2(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out,
                                                  int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            modulate8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i))));
    }
    if (i < n) {
        const __m256i lanes = firstLanes(n - i);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), lanes,
                               modulate8(_mm256_maskload_epi32(reinterpret_cast<const int*>(a + i), lanes),
                                         _mm256_maskload_epi32(reinterpret_cast<const int*>(b + i), lanes)));
    }
}

// d + s * alpha per channel of eight pixels, saturated.
__attribute__((target("avx2"))) inline __m256i blendAdd8(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_unpacklo_epi8(s, zero), high = _mm256_unpackhi_epi8(s, zero);
    const __m256i added = _mm256_packus_epi16(modulateWide(low, alphaOf(low)), modulateWide(high, alphaOf(high)));
    return _mm256_adds_epu8(d, added);
}

// blendAddScalar eight pixels at a time; the last ones as one vector whose lanes past the end
// are neither read nor written.
__attribute__((target("avx2"))) void blendAddAvx2(const std::uint32_t* src, std::uint32_t* dst,
                                                  const std::uint8_t* live, int n, std::uint32_t forced) {
    const __m256i f = _mm256_set1_epi32(static_cast<int>(forced)), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t lives;
        std::memcpy(&lives, live + i, 8);
        if (lives == 0) continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i out = _mm256_or_si256(
            blendAdd8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), _mm256_or_si256(d, f)), f);
        if (lives != 0x0101010101010101ull) {
            const __m256i mask =
                _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(lives))), zero);
            out = _mm256_blendv_epi8(d, out, mask);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    if (i < n) {
        std::uint64_t lives = 0;
        std::memcpy(&lives, live + i, static_cast<std::size_t>(n - i));
        if (lives == 0) return;
        const __m256i lanes = firstLanes(n - i);
        const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), lanes);
        const __m256i out = _mm256_or_si256(
            blendAdd8(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), lanes), _mm256_or_si256(d, f)), f);
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(lives))), zero);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), lanes, _mm256_blendv_epi8(d, out, mask));
    }
}

__attribute__((target("avx2"))) void mergeAlphaAvx2(const std::uint32_t* colour, const std::uint32_t* alpha,
                                                    std::uint32_t* out, int n) {
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_or_si256(_mm256_andnot_si256(alphaBits, c), _mm256_and_si256(alphaBits, a)));
    }
    mergeAlphaScalar(colour + i, alpha + i, out + i, n - i);
}

// Texel indices along one axis of four 16.16 positions, as addressed64 gives them: wrapped by
// the mask of a power of two's size, or clamped to 0 .. size - 1.
struct PointAxis {
    __m256i mask, limit, last;  // size - 1; size in 16.16; size - 1
    bool clamp;

    __attribute__((target("avx2"))) PointAxis(int size, int sizeMask, bool clamped)
        : mask(_mm256_set1_epi64x(sizeMask)),
          limit(_mm256_set1_epi64x(static_cast<std::int64_t>(size) << 16)),
          last(_mm256_set1_epi64x(size - 1)),
          clamp(clamped) {}

    __attribute__((target("avx2"))) __m256i operator()(__m256i q) const {
        // The shift is logical: the bits it leaves wrong lie above the mask, and clamped
        // positions are compared before it.
        const __m256i whole = _mm256_srli_epi64(q, 16);
        if (!clamp) return _mm256_and_si256(whole, mask);
        const __m256i below = _mm256_cmpgt_epi64(_mm256_setzero_si256(), q);
        const __m256i within = _mm256_cmpgt_epi64(limit, q);
        return _mm256_andnot_si256(below, _mm256_blendv_epi8(last, whole, within));
    }
};

// The texel offsets (v * pitch + u) of four positions.
__attribute__((target("avx2"))) inline __m128i pointOffsets(const PointAxis& u, const PointAxis& v, __m256i pitch,
                                                            const std::int64_t* qu, const std::int64_t* qv) {
    const __m256i iu = u(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qu)));
    const __m256i iv = v(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qv)));
    const __m256i offsets = _mm256_add_epi64(_mm256_mul_epu32(iv, pitch), iu);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(offsets, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// Eight pixels at a time, their texels gathered; levels that wrap at a size that is not a power
// of two, or too large for 32-bit offsets, go the scalar way.
__attribute__((target("avx2"))) void samplePointsAvx2(const Rasterizer::TexelView& t, const std::int64_t* qu,
                                                      const std::int64_t* qv, std::uint32_t* out, int n) {
    const bool wrapsSlowly = (!t.clampU && t.maskU < 0) || (!t.clampV && t.maskV < 0);
    if (wrapsSlowly || static_cast<std::int64_t>(t.height) * t.pitch > (std::int64_t{1} << 30)) {
        samplePointsScalar(t, qu, qv, out, n);
        return;
    }
    const PointAxis u(t.width, t.maskU, t.clampU), v(t.height, t.maskV, t.clampV);
    const __m256i pitch = _mm256_set1_epi64x(t.pitch);
    const auto* texels = reinterpret_cast<const int*>(t.texels);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i offsets =
            _mm256_inserti128_si256(_mm256_castsi128_si256(pointOffsets(u, v, pitch, qu + i, qv + i)),
                                    pointOffsets(u, v, pitch, qu + i + 4, qv + i + 4), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_i32gather_epi32(texels, offsets, 4));
    }
    if (i + 4 <= n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_i32gather_epi32(texels, pointOffsets(u, v, pitch, qu + i, qv + i), 4));
        i += 4;
    }
    samplePointsScalar(t, qu + i, qv + i, out + i, n - i);
}

// The two texel indices along one axis of eight pixels' bilinear footprints, and the weight of
// the second, as the scalar filter takes them: wrapped by the mask of a power of two's size, or
// clamped to 0 .. size - 1. Positions come as two vectors of four 16.16 values.
struct LinearAxis {
    __m256i mask, last;  // size - 1 (a power of two's mask when wrapped)
    __m256i below, top;  // clamped: the positions past which both texels are the edge's, -1 and (size - 1) << 16
    bool clamp;

    __attribute__((target("avx2"))) LinearAxis(int size, int sizeMask, bool clamped)
        : mask(_mm256_set1_epi32(sizeMask)),
          last(_mm256_set1_epi32(size - 1)),
          below(_mm256_set1_epi64x(-1)),
          top(_mm256_set1_epi64x(static_cast<std::int64_t>(size - 1) << 16)),
          clamp(clamped) {}

    // Whether a level `size` texels long, addressed so, fits: indices and positions in 32 bits.
    static bool fits(int size, int sizeMask, bool clamped) {
        return clamped ? size <= (1 << 14) : (sizeMask >= 0 && size <= (1 << 16));
    }

    // Past either edge both texels are the edge's, whatever the weight: clamped positions there
    // are moved to the edge, where they fit in 32 bits.
    __attribute__((target("avx2"))) __m256i within(__m256i q) const {
        q = _mm256_blendv_epi8(q, below, _mm256_cmpgt_epi64(below, q));
        return _mm256_blendv_epi8(q, top, _mm256_cmpgt_epi64(q, top));
    }

    __attribute__((target("avx2"))) void operator()(__m256i qa, __m256i qb, __m256i& i0, __m256i& i1,
                                                    __m256i& weight) const {
        if (clamp) {
            qa = within(qa);
            qb = within(qb);
        }
        // The low halves of the eight positions, in order. Wrapping by the mask needs only the
        // low bits of the whole part.
        const __m256i low = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(qa), _mm256_castsi256_ps(qb), 0x88)), 0xD8);
        weight = _mm256_and_si256(_mm256_srli_epi32(low, 8), _mm256_set1_epi32(0xFF));
        if (clamp) {
            const __m256i whole = _mm256_srai_epi32(low, 16);  // -1 .. size - 1
            i0 = _mm256_max_epi32(whole, _mm256_setzero_si256());
            i1 = _mm256_min_epi32(_mm256_add_epi32(whole, _mm256_set1_epi32(1)), last);
        } else {
            i0 = _mm256_and_si256(_mm256_srli_epi32(low, 16), mask);
            i1 = _mm256_and_si256(_mm256_add_epi32(i0, _mm256_set1_epi32(1)), mask);
        }
    }
};

// (a * (256 - f) + b * f) >> 8 per 16-bit channel, as the scalar bilinear filter truncates.
__attribute__((target("avx2"))) inline __m256i lerp16(__m256i a, __m256i b, __m256i f, __m256i g) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
}

// Bilinear filtering of eight pixels from their four texels (t[row][column]), first down by fv,
// then across by fu (weights 0..255 in 32-bit lanes), step for step as the scalar filter.
__attribute__((target("avx2"))) inline __m256i bilinear8(const __m256i t[2][2], __m256i fu, __m256i fv) {
    const __m256i zero = _mm256_setzero_si256(), k256 = _mm256_set1_epi16(256);
    // A pixel's weight in each of its four channels, for the pixels that unpacking the low and
    // the high halves of each 128-bit lane widens.
    const __m256i spreadLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1,
                                               4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i spreadHigh = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9, 8,
                                                9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    __m256i result[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i spread = h == 0 ? spreadLow : spreadHigh;
        __m256i wide[2][2];
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                wide[row][column] =
                    h == 0 ? _mm256_unpacklo_epi8(t[row][column], zero) : _mm256_unpackhi_epi8(t[row][column], zero);
            }
        }
        const __m256i u = _mm256_shuffle_epi8(fu, spread), v = _mm256_shuffle_epi8(fv, spread);
        const __m256i gu = _mm256_sub_epi16(k256, u), gv = _mm256_sub_epi16(k256, v);
        const __m256i left = lerp16(wide[0][0], wide[1][0], v, gv);
        const __m256i right = lerp16(wide[0][1], wide[1][1], v, gv);
        result[h] = lerp16(left, right, u, gu);
    }
    return _mm256_packus_epi16(result[0], result[1]);
}

// Linear filtering of eight pixels at 16.16 positions of a level whose axes a LinearAxis takes:
// each texel's indices wrapped or clamped in vectors, the texels gathered.
struct LinearFilter8 {
    LinearAxis across, down;
    __m256i pitch;
    const int* texels;

    __attribute__((target("avx2"))) explicit LinearFilter8(const Rasterizer::TexelView& t)
        : across(t.width, t.maskU, t.clampU),
          down(t.height, t.maskV, t.clampV),
          pitch(_mm256_set1_epi32(t.pitch)),
          texels(reinterpret_cast<const int*>(t.texels)) {}

    __attribute__((target("avx2"))) __m256i operator()(const std::int64_t* qu, const std::int64_t* qv) const {
        __m256i u0, u1, fu, v0, v1, fv;
        across(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qu)),
               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(qu + 4)), u0, u1, fu);
        down(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qv)),
             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(qv + 4)), v0, v1, fv);
        const __m256i row0 = _mm256_mullo_epi32(v0, pitch), row1 = _mm256_mullo_epi32(v1, pitch);
        const __m256i four[2][2] = {
            {_mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, u0), 4),
             _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, u1), 4)},
            {_mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, u0), 4),
             _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, u1), 4)},
        };
        return bilinear8(four, fu, fv);
    }
};

// Linear filtering of eight pixels at once, wherever their positions lie: each texel's indices
// wrapped or clamped in vectors and the texels gathered. Levels that wrap at a size that is not
// a power of two, or too large for 32-bit positions and offsets, go the SSE2 way.
__attribute__((target("avx2"))) void sampleLinearAvx2(const Rasterizer::TexelView& t, const std::int64_t* qu,
                                                      const std::int64_t* qv, std::uint32_t* out, int n,
                                                      Rasterizer::SampleFn edges) {
    if (!LinearAxis::fits(t.width, t.maskU, t.clampU) || !LinearAxis::fits(t.height, t.maskV, t.clampV) ||
        static_cast<std::int64_t>(t.height) * t.pitch > (std::int64_t{1} << 30)) {
        sampleLinearSse2(t, qu, qv, out, n, edges);
        return;
    }
    const LinearFilter8 filter(t);
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), filter(qu + i, qv + i));
    if (i < n) {
        // The last pixels, lanes past the end repeating the last one.
        const int m = n - i;
        std::int64_t u[8], v[8];
        for (int k = 0; k < 8; ++k) {
            u[k] = qu[i + std::min(k, m - 1)];
            v[k] = qv[i + std::min(k, m - 1)];
        }
        alignas(32) std::uint32_t last[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(last), filter(u, v));
        std::memcpy(out + i, last, sizeof(std::uint32_t) * static_cast<std::size_t>(m));
    }
}

// The texel columns of a row's groups of eight pixels at 32-bit positions bu + su * k (lanes
// past the last pixel repeating it), worked out once for every row that shares them. A group
// whose texel pairs lie inside the level within 16 columns picks its texels out of runs of a
// row loaded as they are; the others address each texel as the scalar filter does.
struct RowColumns8 {
    struct Group {
        __m256i fu;  // the weights across
        __m256i at;  // picked: each pixel's first column, counted from `first`
        int first;  // picked: the runs' first column; -1: addressed
        bool twoRuns;  // picked: from two runs of eight
        int u0[8], u1[8];  // addressed: each pixel's two columns
    };
    const Rasterizer::TexelView& level;
    int groups;
    Group group[Rasterizer::kChunk / 8];

    __attribute__((target("avx2"))) RowColumns8(const Rasterizer::TexelView& t, std::int32_t bu, std::int32_t su, int n)
        : level(t), groups((n + 7) / 8) {
        for (int g = 0; g < groups; ++g) {
            Group& to = group[g];
            const int i = 8 * g, m = std::min(8, n - i);
            const __m256i index = _mm256_min_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(m - 1));
            const __m256i q =
                _mm256_add_epi32(_mm256_set1_epi32(bu + su * i), _mm256_mullo_epi32(index, _mm256_set1_epi32(su)));
            to.fu = _mm256_and_si256(_mm256_srli_epi32(q, 8), _mm256_set1_epi32(0xFF));
            const int start = (bu + su * i) >> 16, end = (bu + su * (i + m - 1)) >> 16;
            const int lo = std::min(start, end), hi = std::max(start, end);
            if (lo >= 0 && hi + 1 < t.width && hi - lo < 16) {
                to.first = lo;
                to.twoRuns = hi - lo >= 8;
                to.at = _mm256_sub_epi32(_mm256_srai_epi32(q, 16), _mm256_set1_epi32(lo));
                continue;
            }
            to.first = -1;
            alignas(32) std::int32_t positions[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(positions), q);
            for (int k = 0; k < 8; ++k) {
                const int u = positions[k] >> 16;
                to.u0[k] = addressed(u, t.width, t.maskU, t.clampU);
                to.u1[k] = addressed(u + 1, t.width, t.maskU, t.clampU);
            }
        }
    }

    // Eight texels of `row` from column c on, columns past the level's width read as zero.
    __attribute__((target("avx2"))) __m256i run(const std::uint32_t* row, int c) const {
        if (c + 8 <= level.width) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c));
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(row + c), firstLanes(level.width - c));
    }

    // Group g filtered between texel rows row0 and row1 by fv (in every lane).
    __attribute__((target("avx2"))) __m256i operator()(int g, const std::uint32_t* row0, const std::uint32_t* row1,
                                                       __m256i fv) const {
        const Group& from = group[g];
        const std::uint32_t* rows[2] = {row0, row1};
        __m256i t[2][2];
        if (from.first >= 0) {
            const __m256i second = _mm256_cmpgt_epi32(from.at, _mm256_set1_epi32(7));
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 2; ++c) {
                    t[r][c] = _mm256_permutevar8x32_epi32(run(rows[r], from.first + c), from.at);
                    if (from.twoRuns) {
                        t[r][c] = _mm256_blendv_epi8(
                            t[r][c], _mm256_permutevar8x32_epi32(run(rows[r], from.first + c + 8), from.at), second);
                    }
                }
            }
        } else {
            for (int r = 0; r < 2; ++r) {
                const std::uint32_t* row = rows[r];
                const int* u0 = from.u0;
                const int* u1 = from.u1;
                t[r][0] = _mm256_setr_epi32(row[u0[0]], row[u0[1]], row[u0[2]], row[u0[3]], row[u0[4]], row[u0[5]],
                                            row[u0[6]], row[u0[7]]);
                t[r][1] = _mm256_setr_epi32(row[u1[0]], row[u1[1]], row[u1[2]], row[u1[3]], row[u1[4]], row[u1[5]],
                                            row[u1[6]], row[u1[7]]);
            }
        }
        return bilinear8(t, from.fu, fv);
    }
};

// textureLinearRows eight pixels at a time, each group filtered, tinted and blended or written
// in registers, where the rows keep to one pair of texel rows each and their positions fit in
// 32 bits; other rows in steps.
__attribute__((target("avx2"))) void textureLinearRowsAvx2(const Rasterizer::TexelView& t, std::int64_t bu,
                                                           std::int64_t su, const std::int64_t* bv, std::int64_t sv,
                                                           int rows, std::uint32_t colour, std::uint32_t* dst,
                                                           std::ptrdiff_t pitch, int n, std::uint32_t forced,
                                                           bool blendOver, std::uint8_t func, std::uint32_t ref,
                                                           Rasterizer::SampleFn edges) {
    if (n <= 0) return;
    constexpr std::int64_t kRange = std::int64_t{1} << 30;
    auto small = [&](std::int64_t p) { return p > -kRange && p < kRange; };
    if (sv != 0 || !small(bu) || !small(bu + su * (n - 1))) {
        for (int k = 0; k < rows; ++k) {
            textureLinearRowInSteps<sampleLinearRowSse2, modulateByAvx2, blendAlphaAvx2>(
                t, bu, su, bv[k], sv, colour, dst + k * pitch, n, forced, blendOver, func, ref, edges);
        }
        return;
    }
    const RowColumns8 columns(t, static_cast<std::int32_t>(bu), static_cast<std::int32_t>(su), n);
    const bool tinted = colour != 0xFFFFFFFFu;
    const __m256i tint = _mm256_set1_epi32(static_cast<int>(colour)), f = _mm256_set1_epi32(static_cast<int>(forced));
    const BlendAlpha8 blend(forced, func, ref);
    const __m256i tail = firstLanes(n - 8 * (columns.groups - 1));
    const std::uint64_t tailLives = 0x0101010101010101ull >> (8 * (8 * columns.groups - n));
    for (int k = 0; k < rows; ++k) {
        std::uint32_t* row = dst + k * pitch;
        if (!small(bv[k])) {
            textureLinearRowInSteps<sampleLinearRowSse2, modulateByAvx2, blendAlphaAvx2>(
                t, bu, su, bv[k], sv, colour, row, n, forced, blendOver, func, ref, edges);
            continue;
        }
        const int iv = static_cast<int>(bv[k] >> 16);
        const std::uint32_t* row0 =
            t.texels + static_cast<std::ptrdiff_t>(addressed(iv, t.height, t.maskV, t.clampV)) * t.pitch;
        const std::uint32_t* row1 =
            t.texels + static_cast<std::ptrdiff_t>(addressed(iv + 1, t.height, t.maskV, t.clampV)) * t.pitch;
        const __m256i fv = _mm256_set1_epi32(static_cast<int>((bv[k] >> 8) & 0xFF));
        for (int g = 0; g < columns.groups; ++g) {
            __m256i s = columns(g, row0, row1, fv);
            if (tinted) s = modulate8(s, tint);
            const bool whole = 8 * g + 8 <= n;
            auto* to = row + 8 * g;
            if (!blendOver) {
                if (whole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_or_si256(s, f));
                else _mm256_maskstore_epi32(reinterpret_cast<int*>(to), tail, _mm256_or_si256(s, f));
                continue;
            }
            const __m256i d = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to))
                                    : _mm256_maskload_epi32(reinterpret_cast<const int*>(to), tail);
            int written;
            const __m256i out = blend(s, d, whole ? 0x0101010101010101ull : tailLives, written);
            if (written == 0) continue;
            if (whole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), out);
            else _mm256_maskstore_epi32(reinterpret_cast<int*>(to), tail, out);
        }
    }
}

__attribute__((target("avx2"))) void fillAvx2(std::uint32_t* dst, std::size_t n, std::uint32_t value) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
    fillSse2(dst + i, n - i, value);
}

// Eight 32-bit words of `src` (or'ed with `forced`) over `dst` where their live bytes are set,
// whole groups at a time; the rest one by one. Words are moved as bits: depths pass unchanged.
__attribute__((target("avx2"))) void writeLiveWordsAvx2(const void* src, std::uint32_t forced, void* dst,
                                                        const std::uint8_t* live, int n) {
    const auto* from = static_cast<const unsigned char*>(src);
    auto* to = static_cast<unsigned char*>(dst);
    const __m256i orWith = _mm256_set1_epi32(static_cast<int>(forced));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, live + i, 8);
        if (bytes == 0) continue;
        const __m256i words =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i)), orWith);
        auto* out = reinterpret_cast<__m256i*>(to + 4 * i);
        if (bytes == 0x0101010101010101ull) {
            _mm256_storeu_si256(out, words);
        } else {
            const __m256i mask = _mm256_cmpgt_epi32(
                _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes))), _mm256_setzero_si256());
            _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), words, mask));
        }
    }
    for (; i < n; ++i) {
        if (!live[i]) continue;
        std::uint32_t word;
        std::memcpy(&word, from + 4 * i, 4);
        word |= forced;
        std::memcpy(to + 4 * i, &word, 4);
    }
}

// Four positions at a time in the scalar form's order of operations (no fused steps); a group
// with a value outside +-2^50 (or NaN) goes the scalar way, which clamps it.
__attribute__((target("avx2"))) void texelPositionsAvx2(double t0, double dt, const float* w, double scale,
                                                        std::int64_t offset, std::int64_t* q, int n) {
    const __m256d base = _mm256_set1_pd(t0), step = _mm256_set1_pd(dt), by = _mm256_set1_pd(scale);
    const __m256d half = _mm256_set1_pd(0.5), limit = _mm256_set1_pd(0x1p50);
    const __m256d magic = _mm256_set1_pd(0x1.8p52);  // adding it puts an integer in the low bits
    const __m256i magicBits = _mm256_castpd_si256(magic), add = _mm256_set1_epi64x(offset);
    // The last positions as one vector whose lanes past the end are neither read nor written.
    for (int i = 0; i < n; i += 4) {
        const int m = std::min(4, n - i);
        const __m128i wLanes = _mm256_castsi256_si128(firstLanes(m));
        const __m256i qLanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(m), _mm256_setr_epi64x(0, 1, 2, 3));
        const __m256d index = _mm256_set_pd(i + 3, i + 2, i + 1, i);
        const __m128 weights = m == 4 ? _mm_loadu_ps(w + i) : _mm_maskload_ps(w + i, wLanes);
        const __m256d x = _mm256_add_pd(
            _mm256_mul_pd(_mm256_mul_pd(_mm256_add_pd(base, _mm256_mul_pd(step, index)), _mm256_cvtps_pd(weights)), by),
            half);
        const __m256d fits = _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), x), limit, _CMP_LE_OQ);
        const int used = (1 << m) - 1;
        if ((_mm256_movemask_pd(fits) & used) != used) {
            texelPositionsFrom(t0, dt, w, scale, offset, q, i, i + m);
            continue;
        }
        const __m256i whole =
            _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(_mm256_floor_pd(x), magic)), magicBits);
        const __m256i positions = _mm256_add_epi64(whole, add);
        if (m == 4) _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + i), positions);
        else _mm256_maskstore_epi64(reinterpret_cast<long long*>(q + i), qLanes, positions);
    }
}

__attribute__((target("avx2"))) void writeLiveAvx2(const std::uint32_t* src, std::uint32_t forced, std::uint32_t* dst,
                                                   const std::uint8_t* live, int n) {
    writeLiveWordsAvx2(src, forced, dst, live, n);
}

__attribute__((target("avx2"))) void writeLiveDepthAvx2(const float* z, float* depth, const std::uint8_t* live, int n) {
    writeLiveWordsAvx2(z, 0, depth, live, n);
}

__attribute__((target("avx2"))) void fillDepthAvx2(float* dst, std::size_t n, float value) {
    const __m256 v = _mm256_set1_ps(value);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(dst + i, v);
    fillDepthSse2(dst + i, n - i, value);
}

// Four pixels at a time, in doubles as the scalar forms compute them (no fused multiply-adds:
// the target has none), so every result is the same bit for bit; the tail goes through them.
__attribute__((target("avx2"))) inline __m256d pixelIndices(int i) {
    return _mm256_add_pd(_mm256_set1_pd(static_cast<double>(i)), _mm256_set_pd(3.0, 2.0, 1.0, 0.0));
}

// A byte a pixel, 0 or 1, for each eight-bit mask.
constexpr std::array<std::uint64_t, 256> kMaskBytes = [] {
    std::array<std::uint64_t, 256> bytes{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned b = 0; b < 8; ++b) bytes[m] |= std::uint64_t{(m >> b) & 1u} << (8 * b);
    return bytes;
}();

// The depth buffer as the test takes it: written, or only read.
template <bool Write>
using DepthBuffer = std::conditional_t<Write, float*, const float*>;

// Eight pixels at a time, the last ones as one vector whose lanes past the end are neither read
// nor written; with Write, the depths that pass are stored in the buffer as they are tested.
template <int Predicate, bool Write>
__attribute__((target("avx2"))) int depthTestAvx2With(double z0, double dz, DepthBuffer<Write> depth, float* z,
                                                      std::uint8_t* live, int n) {
    const __m256d start = _mm256_set1_pd(z0), step = _mm256_set1_pd(dz);
    int alive = 0;
    for (int i = 0; i < n; i += 8) {
        const __m256 zs =
            _mm256_set_m128(_mm256_cvtpd_ps(_mm256_add_pd(start, _mm256_mul_pd(step, pixelIndices(i + 4)))),
                            _mm256_cvtpd_ps(_mm256_add_pd(start, _mm256_mul_pd(step, pixelIndices(i)))));
        const bool whole = i + 8 <= n;
        const __m256i lanes = whole ? _mm256_set1_epi32(-1) : firstLanes(n - i);
        const __m256 held = whole ? _mm256_loadu_ps(depth + i) : _mm256_maskload_ps(depth + i, lanes);
        const __m256 passes = _mm256_and_ps(_mm256_cmp_ps(zs, held, Predicate), _mm256_castsi256_ps(lanes));
        const auto mask = static_cast<unsigned>(_mm256_movemask_ps(passes));
        alive += __builtin_popcount(mask);
        if (whole) {
            _mm256_storeu_ps(z + i, zs);
            std::memcpy(live + i, &kMaskBytes[mask], 8);
        } else {
            _mm256_maskstore_ps(z + i, lanes, zs);
            std::memcpy(live + i, &kMaskBytes[mask], static_cast<std::size_t>(n - i));
        }
        if constexpr (Write) {
            if (mask == 0) continue;
            const __m256 written = _mm256_blendv_ps(held, zs, passes);
            if (whole) _mm256_storeu_ps(depth + i, written);
            else _mm256_maskstore_ps(depth + i, lanes, written);
        }
    }
    return alive;
}

template <bool Write>
__attribute__((target("avx2"))) int depthTestAvx2Then(double z0, double dz, DepthBuffer<Write> depth, std::uint8_t func,
                                                      float* z, std::uint8_t* live, int n) {
    switch (func) {
        case D3DCMP_LESS:
            return depthTestAvx2With<_CMP_LT_OQ, Write>(z0, dz, depth, z, live, n);
        case D3DCMP_EQUAL:
            return depthTestAvx2With<_CMP_EQ_OQ, Write>(z0, dz, depth, z, live, n);
        case D3DCMP_LESSEQUAL:
            return depthTestAvx2With<_CMP_LE_OQ, Write>(z0, dz, depth, z, live, n);
        case D3DCMP_GREATER:
            return depthTestAvx2With<_CMP_GT_OQ, Write>(z0, dz, depth, z, live, n);
        case D3DCMP_NOTEQUAL:
            return depthTestAvx2With<_CMP_NEQ_UQ, Write>(z0, dz, depth, z, live, n);
        case D3DCMP_GREATEREQUAL:
            return depthTestAvx2With<_CMP_GE_OQ, Write>(z0, dz, depth, z, live, n);
        default:  // never and always: nothing to compare
            if constexpr (Write) return depthTestWriteScalar(z0, dz, depth, func, z, live, n);
            else return depthTestScalar(z0, dz, depth, func, z, live, n);
    }
}

__attribute__((target("avx2"))) int depthTestAvx2(double z0, double dz, const float* depth, std::uint8_t func, float* z,
                                                  std::uint8_t* live, int n) {
    return depthTestAvx2Then<false>(z0, dz, depth, func, z, live, n);
}

__attribute__((target("avx2"))) int depthTestWriteAvx2(double z0, double dz, float* depth, std::uint8_t func, float* z,
                                                       std::uint8_t* live, int n) {
    return depthTestAvx2Then<true>(z0, dz, depth, func, z, live, n);
}

// Four at a time, the last ones as one vector whose lanes past the end are not written.
__attribute__((target("avx2"))) void reciprocalsAvx2(double q0, double dq, float* w, int n) {
    const __m256d start = _mm256_set1_pd(q0), step = _mm256_set1_pd(dq), one = _mm256_set1_pd(1.0);
    for (int i = 0; i < n; i += 4) {
        const __m256d q = _mm256_add_pd(start, _mm256_mul_pd(step, pixelIndices(i)));
        const __m256d zero = _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ);
        const __m128 r = _mm256_cvtpd_ps(_mm256_andnot_pd(zero, _mm256_div_pd(one, q)));  // +0 where q is 0
        if (i + 4 <= n) _mm_storeu_ps(w + i, r);
        else _mm_maskstore_ps(w + i, _mm256_castsi256_si128(firstLanes(n - i)), r);
    }
}

__attribute__((target("avx2"))) void perspectiveColoursAvx2(const double* c, const double* dc, const float* w,
                                                            std::uint32_t* out, int n) {
    static const int kShift[4] = {16, 8, 0, 24};
    const __m256d low = _mm256_set1_pd(-1.0), high = _mm256_set1_pd(256.0), half = _mm256_set1_pd(0.5);
    const __m128i none = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    // The last pixels as one vector whose lanes past the end are neither read nor written.
    for (int i = 0; i < n; i += 4) {
        const bool whole = i + 4 <= n;
        const __m128i lanes = _mm256_castsi256_si128(firstLanes(n - i));
        const __m256d index = pixelIndices(i),
                      weight = _mm256_cvtps_pd(whole ? _mm_loadu_ps(w + i) : _mm_maskload_ps(w + i, lanes));
        __m128i pixels = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            const __m256d value =
                _mm256_mul_pd(_mm256_add_pd(_mm256_set1_pd(c[k]), _mm256_mul_pd(_mm256_set1_pd(dc[k]), index)), weight);
            // value >= -1 ? (value <= 256 ? value : 256) : -1, NaN falling to -1.
            const __m256d upTo = _mm256_blendv_pd(high, value, _mm256_cmp_pd(value, high, _CMP_LE_OQ));
            const __m256d clamped = _mm256_blendv_pd(low, upTo, _mm256_cmp_pd(value, low, _CMP_GE_OQ));
            const __m128i rounded = _mm256_cvttpd_epi32(_mm256_add_pd(clamped, half));
            const __m128i channel = _mm_min_epi32(_mm_max_epi32(rounded, none), full);
            pixels = _mm_or_si128(pixels, _mm_sll_epi32(channel, _mm_cvtsi32_si128(kShift[k])));
        }
        if (whole) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pixels);
        else _mm_maskstore_epi32(reinterpret_cast<int*>(out + i), lanes, pixels);
    }
}

#endif

constexpr PixelRoutines kScalar{blendAlphaScalar,
                                sampleLinearRowScalar,
                                alphaTestScalar,
                                fillScalar,
                                fillDepthScalar,
                                modulateByScalar,
                                depthTestScalar,
                                reciprocalsScalar,
                                perspectiveColoursScalar,
                                writeLiveScalar,
                                writeLiveDepthScalar,
                                texelPositionsScalar,
                                samplePointsScalar,
                                modulateScalar,
                                mergeAlphaScalar,
                                depthTestWriteScalar,
                                blendAddScalar,
                                sampleLinearScalar,
                                textureLinearRowsInSteps<sampleLinearRowScalar, modulateByScalar, blendAlphaScalar>};
#if defined(D3D9_VECTOR_PATHS)
// The scalar routines where SSE2 has no form of its own.
constexpr PixelRoutines kSse2 = [] {
    PixelRoutines r = kScalar;
    r.blendAlphaSpan = blendAlphaSse2;
    r.sampleLinearRow = sampleLinearRowSse2;
    r.alphaTest = alphaTestSse2;
    r.fill = fillSse2;
    r.fillDepth = fillDepthSse2;
    r.modulateBy = modulateBySse2;
    r.sampleLinear = sampleLinearSse2;
    r.textureLinearRows = textureLinearRowsInSteps<sampleLinearRowSse2, modulateBySse2, blendAlphaSse2>;
    return r;
}();
constexpr PixelRoutines kAvx2{blendAlphaAvx2,         sampleLinearRowSse2, alphaTestSse2,        fillAvx2,
                              fillDepthAvx2,          modulateByAvx2,      depthTestAvx2,        reciprocalsAvx2,
                              perspectiveColoursAvx2, writeLiveAvx2,       writeLiveDepthAvx2,   texelPositionsAvx2,
                              samplePointsAvx2,       modulateAvx2,        mergeAlphaAvx2,       depthTestWriteAvx2,
                              blendAddAvx2,           sampleLinearAvx2,    textureLinearRowsAvx2};
#endif

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

const PixelRoutines& routinesFor(PixelPath path) {
#if defined(D3D9_VECTOR_PATHS)
    if (path == PixelPath::kAvx2) return kAvx2;
    if (path == PixelPath::kSse2) return kSse2;
#endif
    (void)path;
    return kScalar;
}

// The fastest path this CPU runs.
PixelPath cpuPixelPath() {
#if defined(D3D9_VECTOR_PATHS)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? PixelPath::kAvx2 : PixelPath::kSse2;
#else
    return PixelPath::kScalar;
#endif
}

PixelPath g_path = bestPixelPath();
const PixelRoutines* g_routines = &routinesFor(g_path);

}  // namespace

bool alphaPasses(std::uint8_t func, std::uint32_t a, std::uint32_t ref) {
    switch (func) {
        case D3DCMP_NEVER:
            return false;
        case D3DCMP_LESS:
            return a < ref;
        case D3DCMP_EQUAL:
            return a == ref;
        case D3DCMP_LESSEQUAL:
            return a <= ref;
        case D3DCMP_GREATER:
            return a > ref;
        case D3DCMP_NOTEQUAL:
            return a != ref;
        case D3DCMP_GREATEREQUAL:
            return a >= ref;
        default:
            return true;
    }
}

void alphaTestScalar(const std::uint32_t* src, std::uint8_t* live, int n, std::uint8_t func, std::uint32_t ref) {
    for (int i = 0; i < n; ++i) live[i] &= passes(func, src[i] >> 24, ref) ? 1 : 0;
}

PixelPath bestPixelPath() { return sanitized() ? PixelPath::kScalar : cpuPixelPath(); }

PixelPath pixelPath() { return g_path; }

void setPixelPath(PixelPath path) {
    const PixelPath cpu = cpuPixelPath();
    const bool runs = path == PixelPath::kScalar || (path == PixelPath::kSse2 && cpu != PixelPath::kScalar) ||
                      (path == PixelPath::kAvx2 && cpu == PixelPath::kAvx2);
    g_path = runs ? path : bestPixelPath();
    g_routines = &routinesFor(g_path);
}

const PixelRoutines& pixelRoutines() { return *g_routines; }

}  // namespace d3d9
