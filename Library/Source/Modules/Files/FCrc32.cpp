#include "Modules/Files/FCrc32.h"

#include <libdeflate.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define F_CRC32_FOLD512 1
#endif

#ifdef F_CRC32_FOLD512

// Named apart from the other sources that a batched build compiles with this one.
namespace crc32fold {
namespace {

// Folding: a 128-bit lane holds 16 bytes of the data as a polynomial, the first byte's lowest bit
// its highest term (bit c stands for x^(127 - c)). Moving a lane D bits further down the data
// multiplies it by x^D; modulo the polynomial that is the lane's low half times x^(64 + D) and its
// high half times x^D, each a 32-bit remainder. A carry-less multiply of two such bit-reversed
// halves comes out one degree high (times x), which the constants make up for.

// x^n modulo the CRC's polynomial, bit j standing for x^j.
constexpr std::uint64_t powerOfX(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (std::uint64_t(1) << 32)) r ^= 0x104C11DB7u;
    }
    return r;
}

// A remainder as the multiplier's 64-bit half: bit j moves to bit 63 - j.
constexpr std::uint64_t reversed(std::uint64_t r) {
    std::uint64_t out = 0;
    for (unsigned j = 0; j < 64; ++j)
        if (r & (std::uint64_t(1) << j)) out |= std::uint64_t(1) << (63 - j);
    return out;
}

struct FoldConstants {
    std::uint64_t low, high;  // for the lane's low and high halves
};

constexpr FoldConstants foldBy(unsigned bits) { return {reversed(powerOfX(bits + 63)), reversed(powerOfX(bits - 1))}; }

constexpr FoldConstants k_fold2048 = foldBy(2048);  // four registers ahead
constexpr FoldConstants k_fold512 = foldBy(512);  // one register ahead
constexpr FoldConstants k_fold384 = foldBy(384), k_fold256 = foldBy(256), k_fold128 = foldBy(128);

// Runs shorter than this go to libdeflate: the folding's set-up and final steps cost more there.
constexpr std::size_t k_foldMinimum = 256;

__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i fold512(__m512i lanes, __m512i constants, __m512i next) {
    const __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
    return _mm512_ternarylogic_epi64(low, high, next, 0x96);  // three-way exclusive or
}

__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i broadcast(const FoldConstants& k) {
    return _mm512_set_epi64(static_cast<long long>(k.high), static_cast<long long>(k.low),
                            static_cast<long long>(k.high), static_cast<long long>(k.low),
                            static_cast<long long>(k.high), static_cast<long long>(k.low),
                            static_cast<long long>(k.high), static_cast<long long>(k.low));
}

// The CRC of size bytes (at least k_foldMinimum) folded in 64-byte registers; the last bytes that
// make no whole register go to libdeflate.
__attribute__((target("avx512f,vpclmulqdq"))) std::uint32_t update512(std::uint32_t crc, const unsigned char* p,
                                                                      std::size_t size) {
    // The running remainder joins the data's first four bytes.
    __m512i acc0 =
        _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
    __m512i acc1 = _mm512_loadu_si512(p + 64);
    __m512i acc2 = _mm512_loadu_si512(p + 128);
    __m512i acc3 = _mm512_loadu_si512(p + 192);
    p += 256;
    size -= 256;
    const __m512i by2048 = broadcast(k_fold2048);
    while (size >= 256) {
        acc0 = fold512(acc0, by2048, _mm512_loadu_si512(p));
        acc1 = fold512(acc1, by2048, _mm512_loadu_si512(p + 64));
        acc2 = fold512(acc2, by2048, _mm512_loadu_si512(p + 128));
        acc3 = fold512(acc3, by2048, _mm512_loadu_si512(p + 192));
        p += 256;
        size -= 256;
    }
    const __m512i by512 = broadcast(k_fold512);
    __m512i acc = fold512(acc0, by512, acc1);
    acc = fold512(acc, by512, acc2);
    acc = fold512(acc, by512, acc3);
    while (size >= 64) {
        acc = fold512(acc, by512, _mm512_loadu_si512(p));
        p += 64;
        size -= 64;
    }
    // The four lanes into the last one: each moved on by its distance to it.
    const __m512i toLast =
        _mm512_set_epi64(0, 0, static_cast<long long>(k_fold128.high), static_cast<long long>(k_fold128.low),
                         static_cast<long long>(k_fold256.high), static_cast<long long>(k_fold256.low),
                         static_cast<long long>(k_fold384.high), static_cast<long long>(k_fold384.low));
    const __m512i moved = fold512(acc, toLast, _mm512_maskz_mov_epi64(0xC0, acc));
    std::uint64_t halves[8];
    _mm512_storeu_si512(halves, moved);
    // What is left is 16 bytes whose remainder is the data's so far: their CRC from a zero
    // register (libdeflate inverts before and after), then the rest of the data.
    const std::uint64_t last[2] = {halves[0] ^ halves[2] ^ halves[4] ^ halves[6],
                                   halves[1] ^ halves[3] ^ halves[5] ^ halves[7]};
    crc = static_cast<std::uint32_t>(libdeflate_crc32(0xFFFFFFFFu, last, sizeof last));
    return static_cast<std::uint32_t>(libdeflate_crc32(crc, p, size));
}

bool hasFold512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
}

}  // namespace
}  // namespace crc32fold

#endif

std::uint32_t FCrc32::update(std::uint32_t crc, const void* data, std::size_t size) {
#ifdef F_CRC32_FOLD512
    static const bool s_fold512 = crc32fold::hasFold512();
    if (s_fold512 && size >= crc32fold::k_foldMinimum)
        return crc32fold::update512(crc, static_cast<const unsigned char*>(data), size);
#endif
    return static_cast<std::uint32_t>(libdeflate_crc32(crc, data, size));
}
