/*
 * Converts single pixels between thirteen storage formats, numbered by kind 1 to 13, and the
 * in-memory representations that callers work with. Both directions pass through a Value: a loader
 * unpacks the source at its own depth, and a storer scales it for the target. Templates supply one
 * function for each pair of kind and representation, and a compile-time table collects them for
 * pixelFormatInfo to look up. No state is kept between calls, but kinds 1 and 2 pack several
 * pixels into a byte, so writing one rewrites its neighbours' bits with the values just read.
 */
#include "Images/FPixelFormat.h"

#include <cstring>
#include <utility>

namespace {

// A pixel on its way between a format and a representation, at the depth it came with; channels
// are scaled only when they are stored.
enum class Depth { Bit1, Bit4, Bit8, Bit16, Float, Opaque };

// The depth decides which members count: c for the integer depths, in their own range (0 to 1, 15,
// 255 or 65535), f for Float, and c[0] with opaqueRep for Opaque. Storers must test for Opaque
// before using the channels as colour.
struct Value {
    Depth depth = Depth::Bit8;
    bool unitScale = false;  // 8-bit values whose float form is v / 255 (kind 5 and its representation)
    int opaqueRep = 0;  // for Depth::Opaque: the representation (6-8) the byte belongs to
    std::uint32_t c[4] = {};  // R, G, B, A for the integer depths; c[0] is the opaque byte
    float f[4] = {};
};

// Alpha gets the intensity too, so a grey of 100 becomes the colour 100, 100, 100 with alpha 100,
// not an opaque pixel.
Value intensity(Depth depth, std::uint32_t v) {
    Value value;
    value.depth = depth;
    for (auto& ch : value.c) ch = v;
    return value;
}

Value rgba8(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a, bool unitScale = false) {
    Value value;
    value.unitScale = unitScale;
    value.c[0] = r;
    value.c[1] = g;
    value.c[2] = b;
    value.c[3] = a;
    return value;
}

// Truncation towards zero of a product into 0..max; out-of-range floats saturate.
std::uint32_t truncated(double x, std::uint32_t max) {
    // Written as a negated comparison so that NaN also gives 0. Both range tests must come before
    // the cast, which is undefined for values that don't fit.
    if (!(x > 0.0)) return 0;
    if (x >= max) return max;
    return static_cast<std::uint32_t>(x);
}

std::uint32_t to8(const Value& v, int ch) {
    switch (v.depth) {
        case Depth::Bit1:
            return v.c[ch] * 255;
        case Depth::Bit4:
            return v.c[ch] * 17;
        case Depth::Bit8:
            return v.c[ch];
        case Depth::Bit16:
            // 16711935 / 2^32 is about 1 / 257. The product needs 64 bits, and the shift rounds
            // down: 32768 gives 127 and 65535 gives 254.
            return static_cast<std::uint32_t>((std::uint64_t{v.c[ch]} * 16711935u) >> 32);
        case Depth::Float:
            return truncated(v.f[ch] * 255.0, 255);
        case Depth::Opaque:
            break;
    }
    return 0;
}

std::uint32_t to16(const Value& v, int ch) {
    switch (v.depth) {
        case Depth::Bit1:
            return v.c[ch] * 65535;
        case Depth::Bit4:
            return v.c[ch] * 4369;
        case Depth::Bit8:
            return v.c[ch] * 257;
        case Depth::Bit16:
            return v.c[ch];
        case Depth::Float:
            return truncated(v.f[ch] * 65535.0, 65535);
        case Depth::Opaque:
            break;
    }
    return 0;
}

float toFloat(const Value& v, int ch) {
    switch (v.depth) {
        case Depth::Bit1:
            return v.c[ch] ? 1.0f : 0.0f;
        case Depth::Bit4:
            // The factor is 1 / 15 rounded slightly up in binary; 15 still becomes exactly 1.0f
            // once narrowed to float.
            return static_cast<float>(v.c[ch] * (8947849.0 / 134217728.0));
        case Depth::Bit8:
            // The two scales can differ in the last bits of the float, so unitScale has to travel
            // with the value. Both map 255 to exactly 1.0f.
            return static_cast<float>(v.unitScale ? v.c[ch] / 255.0 : v.c[ch] * (8421505.0 / 2147483648.0));
        case Depth::Bit16:
            return static_cast<float>(v.c[ch] / 65535.0);
        case Depth::Float:
            return v.f[ch];
        case Depth::Opaque:
            break;
    }
    return 0.0f;
}

// Luminance in the value's own scale; alpha is ignored.
double luminance(const Value& v) {
    if (v.depth == Depth::Opaque) return 0.0;
    if (v.depth == Depth::Float) return 0.212671 * v.f[0] + 0.71516 * v.f[1] + 0.072169 * v.f[2];
    return 0.212671 * v.c[0] + 0.71516 * v.c[1] + 0.072169 * v.c[2];
}

// Scales the luminance to 0 to 15 by truncation, except that a 1-bit value is either 0 or 15. For
// 8-bit input the factor is just above 1 / 17, so a grey of 16 gives 0 and a grey of 17 gives 1.
std::uint32_t luminance4(const Value& v) {
    const double y = luminance(v);
    switch (v.depth) {
        case Depth::Bit1:
            return y != 0.0 ? 15 : 0;
        case Depth::Bit4:
            return truncated(y, 15);
        case Depth::Bit8:
            return truncated(y * (15790321.0 / 268435456.0), 15);
        case Depth::Bit16:
            return truncated(y * (983055.0 / 4294967296.0), 15);
        case Depth::Float:
            return truncated(y * 15.0, 15);
        case Depth::Opaque:
            break;
    }
    return 0;
}

std::uint32_t luminance8(const Value& v) {
    const double y = luminance(v);
    switch (v.depth) {
        case Depth::Bit1:
            return y != 0.0 ? 255 : 0;
        case Depth::Bit4:
            return truncated(y * 17.0, 255);
        case Depth::Bit8:
            return truncated(y, 255);
        case Depth::Bit16:
            return truncated(y * (16711935.0 / 4294967296.0), 255);
        case Depth::Float:
            return truncated(y * 255.0, 255);
        case Depth::Opaque:
            break;
    }
    return 0;
}

// Repeating the top bits in the low ones makes the range reach both ends: 0 stays 0, 16 becomes
// 132 and 31 becomes 255.
std::uint32_t expand5(std::uint32_t c) { return (c << 3) | (c >> 2); }

// The top bit selects the layout: set, it means five bits per colour and full alpha; clear, three
// bits of alpha and four per colour. Alpha 7 expands to 7 * 36 + 3 = 255, and alpha 1 to 36.
Value decodeRGB5A3(std::uint32_t v) {
    if (v & 0x8000) return rgba8(expand5(v >> 10 & 31), expand5(v >> 5 & 31), expand5(v & 31), 255);
    const std::uint32_t a = v >> 12 & 7;
    return rgba8((v >> 8 & 15) * 17, (v >> 4 & 15) * 17, (v & 15) * 17, a * 36 + (a >> 1));
}

// Alpha from 240 up selects the layout without alpha bits, which leaves more for colour. A pixel
// can therefore change layout on a round trip: 0x7F00 decodes to red with alpha 255 and is encoded
// as 0xFC00.
std::uint16_t encodeRGB5A3(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    if (a >= 240) {
        // The highest dropped bit is ORed in, not added, so nothing carries: 255 stays 31, 20
        // becomes 2 | 1 = 3 and 12 stays 1.
        auto c5 = [](std::uint32_t c) { return (c >> 3) | ((c >> 2) & 1); };
        return static_cast<std::uint16_t>(0x8000 | c5(r) << 10 | c5(g) << 5 | c5(b));
    }
    auto c4 = [](std::uint32_t c) { return (c >> 4) | ((c >> 3) & 1); };
    // Alpha 80 gives 2 | 1 = 3 and 239 gives 7. Below 80 the result is 0, except that 1 is kept as
    // 1.
    const std::uint32_t a3 = a >= 80 ? (a >> 5) | ((a >> 4) & 1) : (a == 1 ? 1 : 0);
    return static_cast<std::uint16_t>(a3 << 12 | c4(r) << 8 | c4(g) << 4 | c4(b));
}

// Copying the bytes avoids any alignment demand on pixel addresses; the value is taken in the
// host's byte order.
template <typename T>
T load(const void* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void store(void* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// ---- formats -------------------------------------------------------------------------------

constexpr int bitsOf(int kind) {
    // Entry 0 is a filler so that the kind can index the table directly.
    constexpr int bits[14] = {0, 1, 4, 8, 24, 32, 16, 64, 128, 32, 8, 8, 8, 8};
    return bits[kind];
}

// One pixel from its bytes (kinds 1 and 2: the byte holding the value).
template <int K>
Value loadPixel(const std::uint8_t* p) {
    if constexpr (K == 1) {
        return intensity(Depth::Bit1, (p[0] & 0x80) ? 1 : 0);
    } else if constexpr (K == 2) {
        return intensity(Depth::Bit4, p[0] & 15);
    } else if constexpr (K == 3 || K == 10) {
        return intensity(Depth::Bit8, p[0]);
    } else if constexpr (K == 4) {
        return rgba8(p[0], p[1], p[2], 255);
    } else if constexpr (K == 5) {
        return rgba8(p[0], p[1], p[2], p[3], true);
    } else if constexpr (K == 6) {
        return decodeRGB5A3(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8);
    } else if constexpr (K == 7) {
        Value v;
        v.depth = Depth::Bit16;
        for (int ch = 0; ch < 4; ++ch) v.c[ch] = load<std::uint16_t>(p + 2 * ch);
        return v;
    } else if constexpr (K == 8) {
        Value v;
        v.depth = Depth::Float;
        for (int ch = 0; ch < 4; ++ch) v.f[ch] = load<float>(p + 4 * ch);
        return v;
    } else if constexpr (K == 9) {
        return rgba8(p[2], p[1], p[0], p[3]);
    } else {
        Value v;
        v.depth = Depth::Opaque;
        v.opaqueRep = K - 5;
        v.c[0] = p[0];
        return v;
    }
}

// Pixel 0 of a kind 1 byte is its highest bit, but pixel 0 of a kind 2 byte is its low nibble.
// Index 3 therefore means bit 0x10 of byte 0 for kind 1, and the high nibble of byte 1 for kind 2.
// The value is moved to where loadPixel expects it.
template <int K>
Value loadIndexed(const std::uint8_t* row, int i) {
    if constexpr (K == 1) {
        const std::uint8_t bit = static_cast<std::uint8_t>((row[i >> 3] << (i & 7)) & 0x80);
        return loadPixel<1>(&bit);
    } else if constexpr (K == 2) {
        const std::uint8_t nibble = static_cast<std::uint8_t>((i & 1) ? row[i >> 1] >> 4 : row[i >> 1] & 15);
        return loadPixel<2>(&nibble);
    } else {
        return loadPixel<K>(row + static_cast<std::ptrdiff_t>(i) * (bitsOf(K) / 8));
    }
}

// For kinds 1 and 2 this reads the byte, changes one pixel and writes it back, so two threads must
// not write pixels that share a byte.
template <int K>
void storeIndexed(std::uint8_t* row, int i, const Value& v) {
    const bool foreign = v.depth == Depth::Opaque;
    if constexpr (K == 1) {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (i & 7));
        // There is no midpoint threshold: any luminance other than zero sets the bit, even that of
        // an 8-bit grey of 1.
        if (!foreign && luminance(v) != 0.0) row[i >> 3] |= mask;
        else row[i >> 3] &= static_cast<std::uint8_t>(~mask);
    } else if constexpr (K == 2) {
        const std::uint32_t y = foreign ? 0 : luminance4(v);
        std::uint8_t& byte = row[i >> 1];
        byte = static_cast<std::uint8_t>((i & 1) ? (byte & 0x0F) | y << 4 : (byte & 0xF0) | y);
    } else {
        std::uint8_t* p = row + static_cast<std::ptrdiff_t>(i) * (bitsOf(K) / 8);
        if constexpr (K >= 11) {
            // An opaque byte is kept only if it comes from this kind's own representation; all
            // else is stored as 0.
            p[0] = static_cast<std::uint8_t>(foreign && v.opaqueRep == K - 5 ? v.c[0] : 0);
        } else if (foreign) {
            std::memset(p, 0, bitsOf(K) / 8);
        } else if constexpr (K == 3 || K == 10) {
            p[0] = static_cast<std::uint8_t>(luminance8(v));
        } else if constexpr (K == 4 || K == 5 || K == 9) {
            // Maps channels R, G, B, A to byte offsets: kind 9 puts red at byte 2 and blue at byte
            // 0. Kind 4 has three bytes per pixel, so the loop below must stop before alpha.
            const int order[4] = {K == 9 ? 2 : 0, 1, K == 9 ? 0 : 2, 3};
            for (int ch = 0; ch < (K == 4 ? 3 : 4); ++ch) p[order[ch]] = static_cast<std::uint8_t>(to8(v, ch));
        } else if constexpr (K == 6) {
            store<std::uint16_t>(p, encodeRGB5A3(to8(v, 0), to8(v, 1), to8(v, 2), to8(v, 3)));
        } else if constexpr (K == 7) {
            for (int ch = 0; ch < 4; ++ch) store<std::uint16_t>(p + 2 * ch, static_cast<std::uint16_t>(to16(v, ch)));
        } else if constexpr (K == 8) {
            for (int ch = 0; ch < 4; ++ch) store<float>(p + 4 * ch, toFloat(v, ch));
        }
    }
}

// ---- representations -------------------------------------------------------------------------

template <int R>
Value loadRep(const void* in) {
    const auto* b = static_cast<const std::uint8_t*>(in);
    if constexpr (R == k_repBit) {
        return loadPixel<1>(b);
    } else if constexpr (R == k_repRGB8) {
        return loadPixel<4>(b);
    } else if constexpr (R == k_repRGBA8) {
        return loadPixel<5>(b);
    } else if constexpr (R == k_repRGBA16) {
        return loadPixel<7>(b);
    } else if constexpr (R == k_repRGBAF) {
        return loadPixel<8>(b);
    } else if constexpr (R == k_repPacked) {
        const std::uint32_t v = load<std::uint32_t>(in);
        return rgba8(v >> 16 & 255, v >> 8 & 255, v & 255, v >> 24);
    } else {
        // Undoes the K - 5 of loadPixel: representations 6 to 8 are the bytes of kinds 11 to 13.
        return loadPixel<R + 5>(b);
    }
}

template <int R>
void storeRep(const Value& v, void* out) {
    const bool foreign = v.depth == Depth::Opaque;
    auto* b = static_cast<std::uint8_t*>(out);
    if constexpr (R >= k_repOpaque11) {
        // Only the byte's own kind converts into its representation; anything else leaves it.
        if (foreign && v.opaqueRep == R) b[0] = static_cast<std::uint8_t>(v.c[0]);
    } else if constexpr (R == k_repBit) {
        b[0] = !foreign && luminance(v) != 0.0 ? 0x80 : 0x00;
    } else if constexpr (R == k_repRGB8) {
        for (int ch = 0; ch < 3; ++ch) b[ch] = static_cast<std::uint8_t>(foreign ? 0 : to8(v, ch));
    } else if constexpr (R == k_repRGBA8) {
        for (int ch = 0; ch < 4; ++ch) b[ch] = static_cast<std::uint8_t>(foreign ? 0 : to8(v, ch));
    } else if constexpr (R == k_repRGBA16) {
        for (int ch = 0; ch < 4; ++ch)
            store<std::uint16_t>(b + 2 * ch, static_cast<std::uint16_t>(foreign ? 0 : to16(v, ch)));
    } else if constexpr (R == k_repRGBAF) {
        for (int ch = 0; ch < 4; ++ch) store<float>(b + 4 * ch, foreign ? 0.0f : toFloat(v, ch));
    } else if constexpr (R == k_repPacked) {
        // Alpha sits in the top byte, then red, green and blue, so opaque red is 0xFFFF0000.
        const std::uint32_t packed = foreign ? 0 : to8(v, 3) << 24 | to8(v, 0) << 16 | to8(v, 1) << 8 | to8(v, 2);
        store<std::uint32_t>(out, packed);
    }
}

// The own representation of kind 5 keeps its v / 255 float scale.
template <int R>
Value loadRepScaled(const void* in) {
    Value v = loadRep<R>(in);
    v.unitScale = R == k_repRGBA8;
    return v;
}

// Takes the pixel's own bytes instead of a row and index. For kind 1 the caller must have the bit
// at 0x80, for kind 2 the nibble in the low four bits.
template <int K, int R>
void convertOne(const std::uint8_t* pixel, void* out) {
    storeRep<R>(loadPixel<K>(pixel), out);
}

template <int K, int R>
void readOne(const std::uint8_t* row, int index, void* out) {
    storeRep<R>(loadIndexed<K>(row, index), out);
}

template <int K, int R>
void writeOne(std::uint8_t* row, int index, const void* value) {
    storeIndexed<K>(row, index, loadRepScaled<R>(value));
}

template <int K, std::size_t... R>
constexpr FPixelFormatInfo makeInfo(std::index_sequence<R...>) {
    // The pack expands in order, so entry R of each array handles representation R; callers index
    // the arrays by that number.
    return FPixelFormatInfo{{&convertOne<K, R>...}, {&readOne<K, R>...}, {&writeOne<K, R>...}, bitsOf(K)};
}

template <int K>
constexpr FPixelFormatInfo makeInfo() {
    return makeInfo<K>(std::make_index_sequence<k_representationCount>{});
}

// Entry kind - 1 belongs to that kind, so the order matters. A new kind also needs its bit count,
// its load and store branches and a wider range check in pixelFormatInfo.
constexpr FPixelFormatInfo k_formats[13] = {
    makeInfo<1>(), makeInfo<2>(), makeInfo<3>(),  makeInfo<4>(),  makeInfo<5>(),  makeInfo<6>(),  makeInfo<7>(),
    makeInfo<8>(), makeInfo<9>(), makeInfo<10>(), makeInfo<11>(), makeInfo<12>(), makeInfo<13>(),
};

}  // namespace

// Gives null for a kind outside 1 to 13, which callers must check. The entry is a static constant,
// so nobody has to release it.
const FPixelFormatInfo* pixelFormatInfo(int kind) { return kind >= 1 && kind <= 13 ? &k_formats[kind - 1] : nullptr; }
