/*
 * Supplies the inner loops of the mix as tables of four function pointers, and keeps the chosen
 * path and its table in two globals that change together. Each SSE2 routine first tests whether
 * its gains or frames fit in 16 bits, then works on groups of four frames, or two when resampling.
 * Whatever does not fit, and the frames left over at the end, go to the portable routine of the
 * same job, so the portable arithmetic defines the result and a change to it must be repeated in
 * the vector code.
 */
#include "Audio/FAudioKernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// Set by the compiler's target, so the choice of vector code is made at build time; nothing
// queries the CPU at run time.
#define AUDIO_VECTOR_PATHS 1
#endif

namespace {

// The range is symmetric, so -32768 is not produced: -40000 and -32768 both become -32767. Taking
// 64 bits lets callers add before clamping.
inline std::int16_t clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32767, 32767));
}

// A gain of 4096 is unity. The shift rounds towards minus infinity: with gain 4095, a sample of 1
// gives 0 but -1 gives -1, which the vector forms reproduce with arithmetic shifts.
inline std::int32_t scaled(std::int32_t gain, std::int32_t sample) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(gain) * sample) >> 12);
}

// --- Portable ---------------------------------------------------------------------------------

void gainFramesPortable(const std::int16_t* in, std::int32_t channels, std::int32_t count, std::int32_t gainLeft,
                        std::int32_t gainRight, std::int32_t* out) {
    for (std::int32_t i = 0; i < count; ++i, in += channels, out += 2) {
        out[0] = scaled(gainLeft, in[0]);
        // For mono this index is 0, so both outputs read the same sample; for stereo it is the
        // right one.
        out[1] = scaled(gainRight, in[channels - 1]);
    }
}

void interpolatePortable(const std::int32_t* frames, std::int32_t phase, std::int32_t step, std::int32_t count,
                         std::int32_t* out) {
    for (std::int32_t j = 0; j < count; ++j, out += 2) {
        // Computed in 64 bits so that a long run cannot overflow. With phase 0x8000 and step
        // 0x18000, frame j = 1 lies at 0x20000: whole part 2, fraction 0.
        const std::int64_t at = phase + static_cast<std::int64_t>(j) * step;
        const std::int32_t* previous = frames + 2 * (at >> 16);
        const std::int64_t f = at & 0xFFFF;
        // The weights add up to 65535, not 65536, so a constant input of 1000 comes out as 999.
        // The following frame is read even when the fraction is 0, so it must exist.
        out[0] = static_cast<std::int32_t>((previous[2] * f + previous[0] * (65535 - f)) >> 16);
        out[1] = static_cast<std::int32_t>((previous[3] * f + previous[1] * (65535 - f)) >> 16);
    }
}

void setBusInto16Portable(std::int16_t* out, const std::int32_t* in, std::int32_t count, std::int32_t gainLeft,
                          std::int32_t gainRight) {
    for (std::int32_t i = 0; i < count; ++i, in += 2, out += 2) {
        out[0] = clamp16((static_cast<std::int64_t>(gainLeft) * in[0]) >> 12);
        out[1] = clamp16((static_cast<std::int64_t>(gainRight) * in[1]) >> 12);
    }
}

void addBusInto16Portable(std::int16_t* out, const std::int32_t* in, std::int32_t count, std::int32_t gainLeft,
                          std::int32_t gainRight) {
    for (std::int32_t i = 0; i < count; ++i, in += 2, out += 2) {
        // The clamp follows the sum: 30000 already in the buffer plus 5000 from the bus gives
        // 32767.
        out[0] = clamp16(((static_cast<std::int64_t>(gainLeft) * in[0]) >> 12) + out[0]);
        out[1] = clamp16(((static_cast<std::int64_t>(gainRight) * in[1]) >> 12) + out[1]);
    }
}

constexpr FAudioKernels k_portable{&gainFramesPortable, &interpolatePortable, &setBusInto16Portable,
                                   &addBusInto16Portable};

#if defined(AUDIO_VECTOR_PATHS)

// --- SSE2 ---------------------------------------------------------------------------------------
// Products of 16-bit values are formed exactly in 32-bit lanes (mullo/mulhi pairs or madd), so
// the vector forms take the frames and gains that fit in 16 bits; anything wider goes through the
// portable loops.

bool fitsIn16(std::int32_t v) { return v >= -32768 && v <= 32767; }

// Four 32-bit lanes that all hold values of 16 bits, packed to eight 16-bit lanes; false (and
// nothing) when any does not fit.
inline bool pack16(__m128i a, __m128i b, __m128i& packed) {
    // Packing saturates, so a lane of 40000 becomes 32767 and no longer equals its original when
    // widened again below.
    packed = _mm_packs_epi32(a, b);
    // Pairing each value with itself puts it in the upper half of a 32-bit lane, and the
    // arithmetic shift brings it down with its sign.
    const __m128i backA = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
    const __m128i backB = _mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(backA, a), _mm_cmpeq_epi32(backB, b));
    return _mm_movemask_epi8(same) == 0xFFFF;
}

// (gains x samples) >> 12 of eight 16-bit samples, as two vectors of four 32-bit values.
inline void scale16(__m128i samples, __m128i gains, __m128i& low, __m128i& high) {
    // The low and high halves of each product, interleaved, form the full signed 32-bit product;
    // its magnitude is at most 2^30, so nothing is lost.
    const __m128i lo = _mm_mullo_epi16(samples, gains);
    const __m128i hi = _mm_mulhi_epi16(samples, gains);
    low = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 12);
    high = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 12);
}

inline __m128i stereoGains(std::int32_t gainLeft, std::int32_t gainRight) {
    // The narrowing is exact only because callers have tested both gains with fitsIn16. The lanes
    // alternate to match interleaved left and right samples.
    const auto l = static_cast<std::int16_t>(gainLeft), r = static_cast<std::int16_t>(gainRight);
    return _mm_setr_epi16(l, r, l, r, l, r, l, r);
}

void gainFramesSse2(const std::int16_t* in, std::int32_t channels, std::int32_t count, std::int32_t gainLeft,
                    std::int32_t gainRight, std::int32_t* out) {
    if (!fitsIn16(gainLeft) || !fitsIn16(gainRight))
        return gainFramesPortable(in, channels, count, gainLeft, gainRight, out);
    const __m128i gains = stereoGains(gainLeft, gainRight);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i samples;
        if (channels == 2) {
            samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        } else {
            // Loads just the four mono samples of this group, then doubles them: a b c d becomes a
            // a b b c c d d.
            const __m128i mono = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
            samples = _mm_unpacklo_epi16(mono, mono);
        }
        __m128i low, high;
        scale16(samples, gains, low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), high);
    }
    // Finishes the zero to three frames left: a count of 10 leaves two after two groups.
    gainFramesPortable(in + i * channels, channels, count - i, gainLeft, gainRight, out + 2 * i);
}

// Whether every value of values[0 .. n) fits in 16 bits.
bool allFitIn16(const std::int32_t* values, std::int64_t n) {
    const __m128i top = _mm_set1_epi32(32767), bottom = _mm_set1_epi32(-32768);
    // Out-of-range lanes are gathered over the whole run and tested once after the loop.
    __m128i outside = _mm_setzero_si128();
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(v, top), _mm_cmplt_epi32(v, bottom)));
    }
    if (_mm_movemask_epi8(outside) != 0) return false;
    for (; i < n; ++i)
        if (!fitsIn16(values[i])) return false;
    return true;
}

// The madd weights of one frame at fraction f: (32767 - f, f - 32768) as 16-bit lanes, so that
// previous x (32767 - f) + next x (f - 32768) + 32768 x (previous + next) is the resampler's sum.
inline std::int32_t weightsAt(std::uint32_t f) {
    // The plain weights reach 65535, too large for a signed 16-bit lane, so each is lowered by
    // 32768 and the caller adds the difference back. With f = 16384, previous 100 and next 200:
    // 100 x 16383 - 200 x 16384 + 32768 x 300 = 8191900, the same as 200 x 16384 + 100 x 49151,
    // and the shift gives 124. Flipping the top bit of f is the same as subtracting 32768 in 16
    // bits.
    return static_cast<std::int32_t>(((0x7FFFu - f) & 0xFFFFu) | ((f ^ 0x8000u) << 16));
}

void interpolateSse2(const std::int32_t* frames, std::int32_t phase, std::int32_t step, std::int32_t count,
                     std::int32_t* out) {
    if (count <= 0) return;
    // Positions in 32 bits, frames in 16: else the portable loop.
    const std::int64_t lastAt = phase + static_cast<std::int64_t>(count - 1) * step;
    // Including one step past the last position keeps the running position within range after its
    // final advance. The frames tested run through the one after the last position: at 0x20000
    // that is frames 0 to 3, or eight values.
    if (step < 0 || phase < 0 || lastAt + step > 0x7FFFFFFF || !allFitIn16(frames, 2 * ((lastAt >> 16) + 2)))
        return interpolatePortable(frames, phase, step, count, out);
    const __m128i ones = _mm_set1_epi16(1);
    auto at = static_cast<std::uint32_t>(phase);
    const auto by = static_cast<std::uint32_t>(step);
    std::int32_t j = 0;
    for (; j + 2 <= count; j += 2, at += 2 * by) {
        const std::uint32_t second = at + by;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * (at >> 16)));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * (second >> 16)));
        // (pL pR nL nR) of both frames, then (pL nL pR nR) for madd.
        __m128i v = _mm_packs_epi32(a, b);
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
        const std::int32_t w0 = weightsAt(at & 0xFFFFu), w1 = weightsAt(second & 0xFFFFu);
        const __m128i weights = _mm_setr_epi32(w0, w0, w1, w1);
        // The true sums fit in 32 bits; the lanes wrap on the way there and end exact.
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(v, weights), _mm_slli_epi32(_mm_madd_epi16(v, ones), 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j), _mm_srai_epi32(sum, 16));
    }
    if (j < count)
        interpolatePortable(frames + 2 * (at >> 16), static_cast<std::int32_t>(at & 0xFFFFu), step, count - j,
                            out + 2 * j);
}

template <bool Add>
void busInto16Sse2(std::int16_t* out, const std::int32_t* in, std::int32_t count, std::int32_t gainLeft,
                   std::int32_t gainRight) {
    const auto portable = Add ? &addBusInto16Portable : &setBusInto16Portable;
    if (!fitsIn16(gainLeft) || !fitsIn16(gainRight)) return portable(out, in, count, gainLeft, gainRight);
    const __m128i gains = stereoGains(gainLeft, gainRight);
    // The saturating pack can yield -32768; raising it to -32767 matches clamp16.
    const __m128i floor = _mm_set1_epi16(-32767);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 4));
        __m128i samples;
        // One wide sample sends only its own group of four frames to the portable loop, and the
        // next group tries the vector form again.
        if (!pack16(a, b, samples)) {
            portable(out + 2 * i, in + 2 * i, 4, gainLeft, gainRight);
            continue;
        }
        __m128i low, high;
        scale16(samples, gains, low, high);
        if constexpr (Add) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + 2 * i));
            // The samples already in the buffer are widened with their sign and added in 32 bits.
            // Scaled samples stay within 2^18, so the sum cannot overflow before the pack clamps
            // it.
            low = _mm_add_epi32(low, _mm_srai_epi32(_mm_unpacklo_epi16(d, d), 16));
            high = _mm_add_epi32(high, _mm_srai_epi32(_mm_unpackhi_epi16(d, d), 16));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_max_epi16(_mm_packs_epi32(low, high), floor));
    }
    portable(out + 2 * i, in + 2 * i, count - i, gainLeft, gainRight);
}

constexpr FAudioKernels k_sse2{&gainFramesSse2, &interpolateSse2, &busInto16Sse2<false>, &busInto16Sse2<true>};

#endif

// Must stay above g_kernels, whose initializer reads it; variables in one source file are
// initialized in order of definition.
FAudioKernelPath g_path = bestAudioKernelPath();
const FAudioKernels* g_kernels = &audioKernelsFor(g_path);

}  // namespace

FAudioKernelPath bestAudioKernelPath() {
#if defined(AUDIO_VECTOR_PATHS)
    return FAudioKernelPath::k_sse2;
#else
    return FAudioKernelPath::k_portable;
#endif
}

const FAudioKernels& audioKernelsFor(FAudioKernelPath path) {
#if defined(AUDIO_VECTOR_PATHS)
    if (path == FAudioKernelPath::k_sse2) return k_sse2;
#endif
    (void)path;
    return k_portable;
}

FAudioKernelPath audioKernelPath() { return g_path; }

void setAudioKernelPath(FAudioKernelPath path) {
    // If a vector path was asked for but its lookup gives the portable table, the best available
    // path is stored instead, so g_path names the path that really runs.
    g_path =
        &audioKernelsFor(path) == &k_portable && path != FAudioKernelPath::k_portable ? bestAudioKernelPath() : path;
    g_kernels = &audioKernelsFor(g_path);
}

const FAudioKernels& audioKernels() { return *g_kernels; }
