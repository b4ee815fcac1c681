#include "Images/FJpegDecompress.h"

#include "Images/FImage.h"
#include "Images/FYCbCr.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define F_JPEG_HAVE_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t k_bufferSize = 16384;
constexpr std::size_t k_putBackRoom = 2;  // the marker loop puts back up to two bytes
constexpr int k_maximumComponents = 3;
constexpr int k_huffmanValueIndex = 256;
constexpr int k_lookaheadBits = 10;
constexpr int k_acLookaheadBits = 11;
// Fields of an AC fast-table entry.
constexpr int k_acCodeLengthShift = 5;  // bits 5-9: the code's length
constexpr int k_acSizeShift = 10;  // bits 10-13: the value's size
constexpr int k_acRunShift = 14;  // bits 14-17: the run of zeros before the value
constexpr std::uint32_t k_acEndOfBlock = 1u << 18;
constexpr std::uint32_t k_acValueIncluded = 1u << 19;  // the value's bits lie inside the prefix
constexpr int k_acValueShift = 20;  // bits 20-31: the extended value, signed, when included
// The AC loop takes a symbol from the buffered bits when they hold at least this many: the
// longest code and value together.
constexpr int k_symbolBits = 32;
constexpr std::uint8_t k_markerMarker = 0xFF;

// Position in natural (row-major) order of each zig-zag index.
constexpr std::uint8_t k_zigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The same positions in a block stored column by column (position n = 8 row + column goes to
// 8 column + row), as the decoder keeps its blocks for the inverse DCT.
constexpr std::uint8_t transposedPosition(int n) { return static_cast<std::uint8_t>((n % 8) * 8 + n / 8); }
struct TransposedZigzag {
    std::uint8_t positions[64];
    constexpr TransposedZigzag() : positions() {
        for (int k = 0; k < 64; ++k) positions[k] = transposedPosition(k_zigzag[k]);
    }
};
constexpr TransposedZigzag k_zigzagTransposed;

// Default tables of slots 0 and 1 (luminance and chrominance examples), natural order.
constexpr std::int32_t k_defaultLuminance[64] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};
constexpr std::int32_t k_defaultChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Sanitizer builds run the portable transform, as processors without AVX2 do (the tests run
// both forms in every build).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define F_JPEG_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define F_JPEG_SANITIZED 1
#endif
#endif

// 2048 x cos(k pi / 16), truncated; c4 is also the weight of the DC term.
constexpr std::int32_t c1 = 2008, c2 = 1892, c3 = 1702, c4 = 1448, c5 = 1137, c6 = 783, c7 = 399;

// 32-bit arithmetic that wraps like the hardware's instead of overflowing.
inline std::int32_t mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// One 8-point inverse DCT: out[x] = (sum over u of v[u] K(u, x)) >> 12. K(u, 7 - x) =
// (-1)^u K(u, x), so the even and odd halves are summed once for both ends.
template <int InStride, int OutStride, typename Out>
inline void idct8(const std::int32_t* v, Out* out) {
    const std::int32_t v0 = v[0 * InStride], v1 = v[1 * InStride], v2 = v[2 * InStride], v3 = v[3 * InStride];
    const std::int32_t v4 = v[4 * InStride], v5 = v[5 * InStride], v6 = v[6 * InStride], v7 = v[7 * InStride];
    const std::int32_t a = mul(add(v0, v4), c4);
    const std::int32_t b = mul(sub(v0, v4), c4);
    const std::int32_t c = add(mul(v2, c2), mul(v6, c6));
    const std::int32_t d = sub(mul(v2, c6), mul(v6, c2));
    const std::int32_t e0 = add(a, c), e3 = sub(a, c), e1 = add(b, d), e2 = sub(b, d);
    const std::int32_t o0 = add(add(mul(v1, c1), mul(v3, c3)), add(mul(v5, c5), mul(v7, c7)));
    const std::int32_t o1 = sub(sub(mul(v1, c3), mul(v3, c7)), add(mul(v5, c1), mul(v7, c5)));
    const std::int32_t o2 = add(sub(mul(v1, c5), mul(v3, c1)), add(mul(v5, c7), mul(v7, c3)));
    const std::int32_t o3 = add(sub(mul(v1, c7), mul(v3, c5)), sub(mul(v5, c3), mul(v7, c1)));
    out[0 * OutStride] = add(e0, o0) >> 12;
    out[7 * OutStride] = sub(e0, o0) >> 12;
    out[1 * OutStride] = add(e1, o1) >> 12;
    out[6 * OutStride] = sub(e1, o1) >> 12;
    out[2 * OutStride] = add(e2, o2) >> 12;
    out[5 * OutStride] = sub(e2, o2) >> 12;
    out[3 * OutStride] = add(e3, o3) >> 12;
    out[4 * OutStride] = sub(e3, o3) >> 12;
}

// Back from the transform's scale of 256 to a sample: rounding (negatives with a bias of -129),
// level shift, clamp.
inline std::uint8_t descale(std::int32_t v) {
    const std::int32_t s = add((v >= 0 ? add(v, 128) : sub(v, 129)) >> 8, 128);
    return static_cast<std::uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
}

// A value of `size` bits as the entropy coding gives it: the lower half of the range stands for
// negative numbers. Size 0 gives 0.
inline std::int32_t extend(std::int32_t raw, int size) {
    return raw < (1 << size >> 1) ? sub(raw, (1 << size) - 1) : raw;
}

// Zeroes a block of 64 coefficients (16-byte aligned) with plain vector stores: a memset of this
// size becomes a string instruction whose start-up costs more than the stores.
inline void clearBlock(std::int32_t* block) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 16
    for (int i = 0; i < 64; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(block + i), zero);
#else
    std::memset(block, 0, 64 * sizeof *block);
#endif
}

std::int32_t ceilDiv(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a + b - 1) / b); }

}  // namespace

struct FJpegDecompress::HuffmanTable {
    std::uint8_t bits[17] = {};  // codes per length (BITS)
    std::uint8_t values[256] = {};  // HUFFVAL
    std::int32_t maxCode[18] = {};  // -1 for a length without codes
    std::int32_t minCode[17] = {};
    std::int32_t valuePointer[17] = {};
    int maxLength = 0;  // longest defined code length
    // Codes of up to k_lookaheadBits bits by their first bits: length << 8 | value, 0 when the
    // slow decoder must decide.
    std::uint16_t lookahead[1 << k_lookaheadBits] = {};
    // AC symbols by the first k_acLookaheadBits bits, for codes of at most that length: the bits
    // the symbol takes (bits 0-4: the code's, and the value's too when they lie in the prefix),
    // the code's length, the value's size, the run, k_acEndOfBlock for an end of block and, when
    // the value's bits lie in the prefix, k_acValueIncluded and the value itself; 0 when the code
    // is longer (or not in the table).
    std::uint32_t acFast[1 << k_acLookaheadBits] = {};

    void build() {
        std::uint8_t sizes[257];
        std::int32_t codes[256];
        int k = 0;
        for (int l = 1; l <= 16; ++l)
            for (int i = 0; i < bits[l]; ++i) sizes[k++] = static_cast<std::uint8_t>(l);
        sizes[k] = 0;
        std::int32_t code = 0;
        int si = sizes[0];
        k = 0;
        while (sizes[k]) {
            while (sizes[k] == si) codes[k++] = code++;
            code <<= 1;
            ++si;
        }
        maxLength = 0;
        maxCode[0] = -1;
        int j = 0;
        for (int l = 1; l <= 16; ++l) {
            if (bits[l] == 0) {
                maxCode[l] = -1;
                continue;
            }
            valuePointer[l] = j;
            minCode[l] = codes[j];
            j += bits[l] - 1;
            maxCode[l] = codes[j];
            ++j;
            maxLength = l;
        }
        maxCode[17] = -1;
        // Each code of up to the lookahead's length fills the prefixes that begin with it: what
        // the code-by-code decoder answers for them. Codes past the table's range (an overfull
        // table) fill nothing; prefixes of no code stay 0.
        std::fill(std::begin(lookahead), std::end(lookahead), std::uint16_t{0});
        std::fill(std::begin(acFast), std::end(acFast), 0u);
        for (int l = 1; l <= maxLength && l <= k_acLookaheadBits; ++l) {
            if (maxCode[l] < 0) continue;
            for (std::int32_t c = minCode[l]; c <= maxCode[l]; ++c) {
                const int rs = values[valuePointer[l] + c - minCode[l]];
                if (l <= k_lookaheadBits) {
                    const int spread = k_lookaheadBits - l;
                    const std::int64_t first = std::int64_t{c} << spread, last = (std::int64_t{c} + 1) << spread;
                    for (std::int64_t p = first; p < last && p < (1 << k_lookaheadBits); ++p)
                        lookahead[p] = static_cast<std::uint16_t>(l << 8 | rs);
                }
                const int s = rs & 15, r = rs >> 4;
                const bool endOfBlock = s == 0 && r != 15;
                const std::uint32_t fields = static_cast<std::uint32_t>(l) << k_acCodeLengthShift |
                                             static_cast<std::uint32_t>(s) << k_acSizeShift |
                                             static_cast<std::uint32_t>(r) << k_acRunShift |
                                             (endOfBlock ? k_acEndOfBlock : 0u);
                const int spread = k_acLookaheadBits - l;
                const std::int64_t first = std::int64_t{c} << spread, last = (std::int64_t{c} + 1) << spread;
                for (std::int64_t p = first; p < last && p < (1 << k_acLookaheadBits); ++p) {
                    if (l + s <= k_acLookaheadBits) {
                        const auto raw = static_cast<std::int32_t>((p >> (spread - s)) & ((1 << s) - 1));
                        const std::int32_t value = extend(raw, s);
                        acFast[p] = fields | static_cast<std::uint32_t>(l + s) | k_acValueIncluded |
                                    static_cast<std::uint32_t>(value) << k_acValueShift;
                    } else {
                        acFast[p] = fields | static_cast<std::uint32_t>(l);
                    }
                }
            }
        }
    }
};

struct FJpegDecompress::Component {
    int id = 0;
    int h = 0;
    int v = 0;
    int tq = 0;
    std::int32_t planeWidth = 0;
    std::int32_t planeHeight = 0;
    std::uint8_t* plane = nullptr;
    int dcSelector = 0;
    int acSelector = 0;
    std::int32_t predictor = 0;
    // The quantization table times 256, for the scan, stored column by column as the blocks are.
    std::int32_t scaledQuantization[64] = {};
};

FJpegDecompress::FJpegDecompress(FImageInput& input) : m_input(input), m_buffer(k_bufferSize) {
    m_quantization[0] = std::make_unique<std::array<std::int32_t, 64>>();
    m_quantization[1] = std::make_unique<std::array<std::int32_t, 64>>();
    std::copy(std::begin(k_defaultLuminance), std::end(k_defaultLuminance), m_quantization[0]->begin());
    std::copy(std::begin(k_defaultChrominance), std::end(k_defaultChrominance), m_quantization[1]->begin());
    m_components = std::make_unique<Component[]>(k_maximumComponents);
}

FJpegDecompress::~FJpegDecompress() = default;

// ---- input ----------------------------------------------------------------------------------

bool FJpegDecompress::ensure(std::size_t count) {
    if (m_end - m_position >= count) return true;
    // Keep the last bytes read so that they can be put back.
    const std::size_t keepFrom = m_position >= k_putBackRoom ? m_position - k_putBackRoom : 0;
    std::memmove(m_buffer.data(), m_buffer.data() + keepFrom, m_end - keepFrom);
    m_position -= keepFrom;
    m_end -= keepFrom;
    while (m_end - m_position < count) {
        const std::size_t n = m_input.readMany(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n == 0) return false;
        m_end += n;
    }
    return true;
}

std::uint8_t FJpegDecompress::nextByte() {
    if (m_position == m_end && !ensure(1)) raiseEndOfData();
    return m_buffer[m_position++];
}

std::uint16_t FJpegDecompress::nextUInt16() {
    if (!ensure(2)) {
        m_position = m_end;
        raiseNoMoreBytes();
    }
    const std::uint16_t value = static_cast<std::uint16_t>(m_buffer[m_position] << 8 | m_buffer[m_position + 1]);
    m_position += 2;
    return value;
}

void FJpegDecompress::skipBytes(std::int64_t count) {
    const std::int64_t buffered = static_cast<std::int64_t>(m_end - m_position);
    if (count <= buffered) {
        m_position += static_cast<std::size_t>(count);
        return;
    }
    m_input.seekFromCurrent(count - buffered);
    m_position = m_end;
}

void FJpegDecompress::returnUnreadBytes() {
    if (m_end > m_position) m_input.seekFromCurrent(-static_cast<std::int64_t>(m_end - m_position));
    m_end = m_position;
}

// ---- bit reader -----------------------------------------------------------------------------

void FJpegDecompress::fillBits() {
    // Whole bytes that fit, eight at a time when none of the next eight is 0xff (no escape or
    // marker among them).
    if (!m_stopped && m_bitCount <= 56 && m_end - m_position >= 8) {
        std::uint64_t word;
        std::memcpy(&word, m_buffer.data() + m_position, 8);
        const std::uint64_t inverted = ~word;
        if (((inverted - 0x0101010101010101u) & word & 0x8080808080808080u) == 0) {
            const int bytes = (64 - m_bitCount) >> 3;
            const int kept = 8 * bytes;
            std::uint64_t big = __builtin_bswap64(word);
            if (kept < 64) big = big >> (64 - kept) << (64 - kept);
            m_bits |= big >> m_bitCount;
            m_bitCount += kept;
            m_position += static_cast<std::size_t>(bytes);
            return;
        }
    }
    while (m_bitCount <= 56 && !m_stopped) {
        if (m_end - m_position < 2 && !ensure(2)) {
            // The last byte of the input: data unless it begins an escape.
            if (m_position < m_end && m_buffer[m_position] != 0xFF) {
                m_bits |= std::uint64_t{m_buffer[m_position++]} << (56 - m_bitCount);
                m_bitCount += 8;
            }
            m_stopped = true;
            m_stopByte = -1;
            return;
        }
        const std::uint8_t byte = m_buffer[m_position];
        if (byte == 0xFF) {
            const std::uint8_t supp = m_buffer[m_position + 1];
            if (supp != 0x00 && supp != 0xFF) {
                m_stopped = true;
                m_stopByte = supp;
                return;
            }
            m_position += 2;
        } else {
            ++m_position;
        }
        m_bits |= std::uint64_t{byte} << (56 - m_bitCount);
        m_bitCount += 8;
    }
}

void FJpegDecompress::raiseBitsExhausted() {
    if (m_stopByte < 0) {
        if (m_position < m_end) ++m_position;  // a lone 0xff at the end: its escape byte is missing
        raiseEndOfData();
    }
    F_RAISE(9, "Escape: supp (" << m_stopByte << ") == 0xff || supp == 0x00");
}

std::uint32_t FJpegDecompress::getBits(int count) {
    if (count == 0) return 0;
    if (m_bitCount < count) {
        fillBits();
        if (m_bitCount < count) raiseBitsExhausted();
    }
    const std::uint32_t value = static_cast<std::uint32_t>(m_bits >> (64 - count));
    m_bits <<= count;
    m_bitCount -= count;
    return value;
}

[[gnu::always_inline]] inline int FJpegDecompress::decodeHuffman(const HuffmanTable& table) {
    if (m_bitCount < k_lookaheadBits) fillBits();
    if (m_bitCount >= k_lookaheadBits) {
        const std::uint16_t entry = table.lookahead[m_bits >> (64 - k_lookaheadBits)];
        if (entry) {
            const int length = entry >> 8;
            m_bits <<= length;
            m_bitCount -= length;
            return entry & 0xFF;
        }
    }
    return decodeHuffmanSlow(table);
}

int FJpegDecompress::decodeHuffmanSlow(const HuffmanTable& table) {
    // Codes longer than the lookahead, found in the buffered bits when they hold the longest.
    if (m_bitCount < table.maxLength) fillBits();
    if (m_bitCount >= table.maxLength) {
        for (int length = 1; length <= table.maxLength; ++length) {
            const auto code = static_cast<std::int32_t>(m_bits >> (64 - length));
            if (code <= table.maxCode[length]) {
                m_bits <<= length;
                m_bitCount -= length;
                return table.values[table.valuePointer[length] + code - table.minCode[length]];
            }
        }
    }
    // Bit by bit, which also raises for a code the table does not have.
    int l = 1;
    std::int32_t code = static_cast<std::int32_t>(getBits(1));
    while (l > table.maxLength || code > table.maxCode[l]) {
        if (l >= table.maxLength) {
            F_RAISE(9, "Huffman: code (" << code << ") < maxcode[ml (" << table.maxLength << ")] ("
                                         << table.maxCode[table.maxLength] << ")");
        }
        code = code << 1 | static_cast<std::int32_t>(getBits(1));
        ++l;
    }
    return table.values[table.valuePointer[l] + code - table.minCode[l]];
}

// After the last MCU of a scan (or of a restart interval): the partial byte is dropped; a whole
// byte left over is data the scan does not account for.
void FJpegDecompress::endOfEntropyData() {
    if (m_bitCount >= 8) {
        const int stray = static_cast<int>((m_bits << (m_bitCount % 8)) >> 56);
        F_RAISE(9, "marker (" << stray << ") == k_markerMarker || m_numberMDU (" << m_numberMDU << ") > m_currentMDU ("
                              << m_currentMDU << ")");
    }
    m_bits = 0;
    m_bitCount = 0;
    m_stopped = false;
    m_stopByte = -1;
}

// ---- marker segments ------------------------------------------------------------------------

std::int32_t FJpegDecompress::segmentLength() { return nextUInt16(); }

void FJpegDecompress::readFrameHeader() {
    const std::int32_t length = segmentLength();
    m_dataPrecision = nextByte();
    if (m_dataPrecision != 8) {
        raiseError(beginError(F_SOURCE_TAG) << "SOF: m_dataPrecision (" << m_dataPrecision << ") != 8");
    }
    m_globalHeight = nextUInt16();
    m_globalWidth = nextUInt16();
    // A new frame header closes the scan: its planes were laid out for the previous one.
    m_yOut.reset();
    m_numberMDU = 0;
    for (int i = 0; i < k_maximumComponents; ++i) m_components[i] = Component{};
    m_globalNumberComponents = nextByte();
    if (m_globalNumberComponents != 3) {
        F_RAISE(9, "SOF: m_globalNumberComponents (" << m_globalNumberComponents << ") != 3");
    }
    for (int i = 0; i < m_globalNumberComponents; ++i) {
        Component& c = m_components[i];
        c.id = nextByte();
        const std::uint8_t factors = nextByte();
        c.h = factors >> 4;
        c.v = factors & 15;
        c.tq = nextByte();
        if (c.tq > 15) F_RAISE(9, "SOF: quantizationTable (" << c.tq << ") < 16");
        for (int j = 0; j < i; ++j)
            if (m_components[j].id == c.id) F_RAISE(9, "SOF: component (" << c.id << ") repeated");
    }
    // Luma at (f, f), both chroma components at (g, g) with f / g = 1, 2 or 4: the layouts the
    // colour conversion has a form for.
    const Component& y = m_components[0];
    const Component& cb = m_components[1];
    const Component& cr = m_components[2];
    const bool square = y.h == y.v && cb.h == cb.v && cr.h == cb.h && cr.v == cb.v;
    const bool ratioOk =
        cb.h > 0 && y.h <= 4 && y.h % cb.h == 0 && (y.h / cb.h == 1 || y.h / cb.h == 2 || y.h / cb.h == 4);
    if (!square || !ratioOk) {
        F_RAISE(9, "SOF: sampling (" << y.h << "x" << y.v << ", " << cb.h << "x" << cb.v << ", " << cr.h << "x" << cr.v
                                     << ")");
    }
    computeGeometry();
    if (length - 2 != 6 + 3 * m_globalNumberComponents) {
        F_RAISE(9, "SOF: length (" << length - 2 << ") == 1+2+2+1+ 3 * m_globalNumberComponents ("
                                   << m_globalNumberComponents << ")");
    }
}

void FJpegDecompress::computeGeometry() {
    if (m_globalWidth > 0 && m_globalHeight > 0) checkImageSize(m_globalWidth, m_globalHeight, "SOF");
    m_hMax = 1;
    m_vMax = 1;
    for (int i = 0; i < m_globalNumberComponents; ++i) {
        m_hMax = std::max(m_hMax, m_components[i].h);
        m_vMax = std::max(m_vMax, m_components[i].v);
    }
    for (int i = 0; i < m_globalNumberComponents; ++i) {
        Component& c = m_components[i];
        c.planeWidth = ceilDiv(std::int64_t{m_globalWidth} * c.h, m_hMax);
        c.planeHeight = ceilDiv(std::int64_t{m_globalHeight} * c.v, m_vMax);
    }
    m_MDUWide = ceilDiv(m_globalWidth, 8 * m_hMax);
    m_MDUHigh = ceilDiv(m_globalHeight, 8 * m_vMax);
    for (int i = 0; i < m_globalNumberComponents; ++i) {
        const Component& c = m_components[i];
        if (c.h <= 0) continue;
        const std::int32_t testWide = ceilDiv(c.planeWidth, 8 * c.h);
        if (testWide != m_MDUWide) F_RAISE(9, "m_MDUWide (" << m_MDUWide << ") == testWide (" << testWide << ")");
        if (m_MDUHigh > 0 && c.v > 0) {
            const std::int32_t testHigh = ceilDiv(c.planeHeight, 8 * c.v);
            if (testHigh != m_MDUHigh) F_RAISE(9, "m_MDUHigh (" << m_MDUHigh << ") == testHigh (" << testHigh << ")");
        }
    }
}

void FJpegDecompress::readHuffmanTables() {
    std::int32_t remaining = segmentLength() - 2;
    while (remaining > 0) {
        const std::uint8_t classAndSlot = nextByte();
        auto table = std::make_unique<HuffmanTable>();
        int accum = 0;
        for (int l = 1; l <= 16; ++l) {
            table->bits[l] = nextByte();
            accum += table->bits[l];
        }
        if (accum > k_huffmanValueIndex) F_RAISE(9, "DHT: accum (" << accum << ") < k_huffmanValueIndex");
        for (int i = 0; i < accum; ++i) table->values[i] = nextByte();
        table->build();
        const int slot = classAndSlot & 15;
        if ((classAndSlot >> 4) == 0) {
            m_dcTables[slot] = std::move(table);
            m_numberDCTables = std::max(m_numberDCTables, slot + 1);
        } else {
            m_acTables[slot] = std::move(table);
            m_numberACTables = std::max(m_numberACTables, slot + 1);
        }
        remaining -= 17 + accum;
    }
}

void FJpegDecompress::readQuantizationTables() {
    std::int32_t remaining = segmentLength() - 2;
    while (remaining > 0) {
        const std::uint8_t precisionAndSlot = nextByte();
        const int precision = precisionAndSlot >> 4;
        if (precision > 1) F_RAISE(9, "DQT: precision (" << precision << ") <= 1");
        auto& table = m_quantization[precisionAndSlot & 15];
        if (!table) table = std::make_unique<std::array<std::int32_t, 64>>();
        for (int k = 0; k < 64; ++k) {
            std::int32_t value = precision ? nextUInt16() : nextByte();
            if (k == 0 && value == 0) value = 16;
            (*table)[k_zigzag[k]] = value;
        }
        remaining -= 1 + 64 * (precision + 1);
    }
}

void FJpegDecompress::readRestartInterval() {
    const std::int32_t length = segmentLength();
    if (length - 2 != 2) F_RAISE(9, "DRI: markerLength (" << length - 2 << ") == 2");
    m_restartInterval = nextUInt16();
}

void FJpegDecompress::readNumberOfLines() {
    const std::int32_t length = segmentLength();
    // The standard segment holds the 16-bit line count alone; two further bytes are accepted too.
    if (length - 2 != 2 && length - 2 != 4) F_RAISE(9, "DNL: markerLength (" << length - 2 << ") == 4");
    const std::int32_t lines = nextUInt16();
    if (length - 2 == 4) nextUInt16();
    if (m_yOut && lines > m_planeHeightAllocated) {
        F_RAISE(9, "DNL: numberLines (" << lines << ") <= m_globalHeight (" << m_planeHeightAllocated << ")");
    }
    m_globalHeight = lines;
    computeGeometry();
    if (m_numberMDU > 0) m_numberMDU = std::int64_t{m_MDUWide} * m_MDUHigh;
}

void FJpegDecompress::readScanHeader() {
    const std::int32_t length = segmentLength();
    const int count = nextByte();
    if (count > k_maximumComponents) {
        F_RAISE(9, "SOS: m_numberComponents (" << count
                                               << ") <= k_maximumComponents && m_scan.m_numberComponents <= "
                                                  "k_maximumSources");
    }
    int ids[3] = {};
    int selectors[3] = {};
    for (int i = 0; i < count; ++i) {
        ids[i] = nextByte();
        selectors[i] = nextByte();
    }
    skipBytes(3);  // spectral selection and successive approximation: fixed for this process
    if (length - 2 != 4 + 2 * count) {
        F_RAISE(9, "SOS: length (" << length - 2 << ") == 1 + m_numberComponents (" << count << ") * 2 + 3");
    }
    // One interleaved scan of the frame's three components.
    if (count != m_globalNumberComponents) {
        F_RAISE(9, "SOS: m_numberComponents (" << count << ") == m_globalNumberComponents (" << m_globalNumberComponents
                                               << ")");
    }
    for (int i = 0; i < count; ++i) {
        int found = -1;
        for (int j = 0; j < m_globalNumberComponents; ++j)
            if (m_components[j].id == ids[i]) found = j;
        for (int j = 0; j < i; ++j)
            if (m_scanOrder[j] == found) found = -1;
        if (found < 0) F_RAISE(9, "SOS: component (" << ids[i] << ") in frame");
        m_scanOrder[i] = found;
        m_components[found].dcSelector = selectors[i] >> 4;
        m_components[found].acSelector = selectors[i] & 15;
    }
    if (m_MDUWide <= 0 || m_MDUHigh <= 0) {
        F_RAISE(9, "m_MDUWide (" << m_MDUWide << ") > 0 && m_MDUHigh (" << m_MDUHigh << ") > 0");
    }
    if (m_dataPrecision <= 0 || m_dataPrecision > 16) {
        F_RAISE(9, "SOS: m_dataPrecision (" << m_dataPrecision << ") > 0 && m_dataPrecision <= 16");
    }
    if (m_globalHeight <= 0 || m_globalWidth <= 0) {
        F_RAISE(9, "SOS: m_globalHeight (" << m_globalHeight << ") > 0 && m_globalWidth (" << m_globalWidth << ") > 0");
    }
    std::size_t total = 0;
    for (int i = 0; i < k_maximumComponents; ++i)
        total += static_cast<std::size_t>(m_components[i].planeWidth) * m_components[i].planeHeight;
    // The MCUs cover every plane, so every sample is written by its block before it is read.
    m_yOut = allocatePixels(total, false);
    std::uint8_t* plane = m_yOut.get();
    for (int i = 0; i < k_maximumComponents; ++i) {
        m_components[i].plane = plane;
        m_components[i].predictor = 0;
        plane += static_cast<std::size_t>(m_components[i].planeWidth) * m_components[i].planeHeight;
    }
    m_planeHeightAllocated = m_globalHeight;
    m_numberMDU = std::int64_t{m_MDUWide} * m_MDUHigh;
    m_nextRestart = 0;
}

void FJpegDecompress::skipSegment() {
    const std::int32_t length = segmentLength();
    if (length < 2) F_RAISE(9, "markerLength (" << length << ") >= 2");
    skipBytes(length - 2);
}

// ---- entropy-coded data ---------------------------------------------------------------------

std::uint64_t FJpegDecompress::decodeBlock(Component& component, const HuffmanTable& dc, const HuffmanTable& ac,
                                           std::int32_t* block) {
    clearBlock(block);

    // The symbols, with the bit reader's state in registers. A symbol is taken in one step when
    // its code is in the fast table and the buffer holds enough bits for code and value;
    // otherwise (long codes, the end of the data) by the general decoder.
    std::uint64_t present = 0;
    std::uint64_t bits = m_bits;
    int count = m_bitCount;
    // Whole bytes up to at least 56 bits when the next eight bytes hold no 0xff (no escape or
    // marker among them); the bits after the last whole byte are those of the next byte, as a
    // byte-wise fill would put them. Near an escape or a marker fillBits fills when short.
    const std::uint8_t* const buffer = m_buffer.data();  // ensure() keeps the buffer in place
    std::size_t position = m_position;
    std::size_t wordsEnd = m_stopped || m_end < 8 ? 0 : m_end - 7;
    const auto save = [&] {
        m_bits = bits;
        m_bitCount = count;
        m_position = position;
    };
    const auto load = [&] {
        bits = m_bits;
        count = m_bitCount;
        position = m_position;
        wordsEnd = m_stopped || m_end < 8 ? 0 : m_end - 7;
    };
    // After every symbol, without asking whether the buffer runs short: whether it does varies
    // from symbol to symbol, and a branch on it is mispredicted more often than the refill costs.
    // Bytes already buffered are read again into the same places, which leaves them as they are.
    // A full buffer (64 bits, as fillBits may leave it) takes nothing: the shift below would not
    // move the word out.
    const auto refill = [&] {
        if (position < wordsEnd && count < 64) {
            std::uint64_t word;
            std::memcpy(&word, buffer + position, 8);
            if ((((~word) - 0x0101010101010101u) & word & 0x8080808080808080u) == 0) {
                bits |= __builtin_bswap64(word) >> count;
                position += static_cast<std::size_t>((63 - count) >> 3);
                count |= 56;
                return;
            }
        }
        if (count < k_symbolBits) {
            save();
            fillBits();
            load();
        }
    };
    // Takes the code and value of a fast-table entry: the value from the entry when its bits lie
    // in the prefix, else from the bits after the code.
    const auto takeValue = [&](std::uint32_t entry) {
        if (entry & k_acValueIncluded) {
            const int taken = static_cast<int>(entry & 31);
            bits <<= taken;
            count -= taken;
            return static_cast<std::int32_t>(entry) >> k_acValueShift;
        }
        const int length = static_cast<int>(entry & 31);
        const int s = static_cast<int>(entry >> k_acSizeShift) & 15;
        const auto raw = static_cast<std::int32_t>(((bits << length) >> 1) >> (63 - s));
        bits <<= length + s;
        count -= length + s;
        return extend(raw, s);
    };
    refill();

    // The DC difference: its size from the DC table's fast entries (the run field is zero for
    // the sizes the fast path takes), its value from the bits after the code.
    std::int32_t diff;
    const std::uint32_t dcEntry = count >= k_symbolBits ? dc.acFast[bits >> (64 - k_acLookaheadBits)] : 0;
    if (dcEntry != 0 && ((dcEntry >> k_acRunShift) & 15) == 0) {
        diff = takeValue(dcEntry);
        refill();
    } else {
        save();
        const int size = decodeHuffman(dc);
        if (size > 16) F_RAISE(9, "DC: size (" << size << ") <= 16");
        diff = extend(static_cast<std::int32_t>(getBits(size)), size);
        load();
        refill();
    }
    component.predictor = add(component.predictor, diff);
    block[0] = component.predictor;

    for (int k = 1; k <= 63;) {
        const std::uint32_t entry = count >= k_symbolBits ? ac.acFast[bits >> (64 - k_acLookaheadBits)] : 0;
        if (entry != 0) {
            if (entry & k_acEndOfBlock) {
                const int length = static_cast<int>(entry & 31);
                bits <<= length;
                count -= length;
                break;
            }
            k += static_cast<int>(entry >> k_acRunShift) & 15;
            if (k > 63) {
                const int length = static_cast<int>(entry >> k_acCodeLengthShift) & 31;
                bits <<= length;
                count -= length;
                break;
            }
            const std::int32_t value = takeValue(entry);
            const int n = k_zigzagTransposed.positions[k];
            block[n] = value;
            present |= std::uint64_t{1} << n;
            ++k;
            refill();
            continue;
        }
        save();
        const int rs = decodeHuffman(ac);
        const int r = rs >> 4;
        const int s = rs & 15;
        if (s == 0) {
            load();
            if (r != 15) break;
            k += 16;
            refill();
            continue;
        }
        k += r;
        if (k > 63) {
            load();
            break;
        }
        const std::int32_t value = extend(static_cast<std::int32_t>(getBits(s)), s);
        load();
        const int n = k_zigzagTransposed.positions[k];
        block[n] = value;
        present |= std::uint64_t{1} << n;
        ++k;
        refill();
    }
    save();
    return present;
}

// Restart intervals are honoured: a baseline file with restart markers decodes, where an entropy
// decoder that ignored them would stop at the first marker with the escape error.
void FJpegDecompress::readRestartMarker() {
    endOfEntropyData();
    const std::uint8_t first = nextByte();
    const std::uint8_t marker = first == k_markerMarker ? nextByte() : first;
    const int expected = 0xD0 + (m_nextRestart & 7);
    if (first != k_markerMarker || marker != expected) {
        F_RAISE(9, "RST: marker (" << static_cast<int>(marker) << ") == k_markerRST (" << expected << ")");
    }
    m_nextRestart = (m_nextRestart + 1) & 7;
    for (int i = 0; i < k_maximumComponents; ++i) m_components[i].predictor = 0;
}

void FJpegDecompress::decodeScanData() {
    const HuffmanTable* dc[3];
    const HuffmanTable* ac[3];
    for (int s = 0; s < k_maximumComponents; ++s) {
        const Component& c = m_components[m_scanOrder[s]];
        if (c.dcSelector >= m_numberDCTables) {
            F_RAISE(9, "DC: index (" << c.dcSelector << ") < m_numberDCTables (" << m_numberDCTables << ")");
        }
        dc[s] = m_dcTables[c.dcSelector].get();
        if (!dc[s]) {
            F_RAISE(9, "DC: m_x (" << 0 << ") && m_d (" << 0 << ")");
        }
        if (c.acSelector >= m_numberACTables) {
            F_RAISE(9, "AC: index (" << c.acSelector << ") < m_numberACTables (" << m_numberACTables << ")");
        }
        ac[s] = m_acTables[c.acSelector].get();
        if (!ac[s]) {
            F_RAISE(9, "AC: m_x (" << 0 << ") && m_d (" << 0 << ")");
        }
        if (!m_quantization[c.tq]) F_RAISE(9, "qmatrix (NULL)");
    }
    for (int i = 0; i < k_maximumComponents; ++i) {
        Component& c = m_components[i];
        for (int n = 0; n < 64; ++n) c.scaledQuantization[transposedPosition(n)] = mul((*m_quantization[c.tq])[n], 256);
    }

    alignas(32) std::int32_t block[64];
    alignas(32) std::uint8_t samples[64];
    m_bits = 0;
    m_bitCount = 0;
    m_stopped = false;
    for (; m_currentMDU < m_numberMDU; ++m_currentMDU) {
        if (m_restartInterval > 0 && m_currentMDU > 0 && m_currentMDU % m_restartInterval == 0) readRestartMarker();
        const std::int32_t mcuX = static_cast<std::int32_t>(m_currentMDU % m_MDUWide);
        const std::int32_t mcuY = static_cast<std::int32_t>(m_currentMDU / m_MDUWide);
        for (int s = 0; s < k_maximumComponents; ++s) {
            Component& c = m_components[m_scanOrder[s]];
            for (int v = 0; v < c.v; ++v) {
                for (int h = 0; h < c.h; ++h) {
                    const std::uint64_t present = decodeBlock(c, *dc[s], *ac[s], block);
                    const std::int32_t x = (mcuX * c.h + h) * 8;
                    const std::int32_t y = (mcuY * c.v + v) * 8;
                    const std::int32_t columns = std::min(8, c.planeWidth - x);
                    const std::int32_t rows = std::min(8, c.planeHeight - y);
                    if (columns <= 0 || rows <= 0) continue;
                    std::uint8_t* at = c.plane + std::int64_t{y} * c.planeWidth + x;
                    if (!present) {
                        // Only the DC term: every row and then every column is constant.
                        const std::int32_t dc = mul(block[0], c.scaledQuantization[0]);
                        const std::uint8_t value = descale(mul(mul(dc, c4) >> 12, c4) >> 12);
                        for (int row = 0; row < rows; ++row)
                            std::memset(at + std::int64_t{row} * c.planeWidth, value,
                                        static_cast<std::size_t>(columns));
                    } else if (columns == 8 && rows == 8) {
                        inverseDct(block, c.scaledQuantization, present, at, c.planeWidth);
                    } else {
                        inverseDct(block, c.scaledQuantization, present, samples, 8);
                        for (int row = 0; row < rows; ++row)
                            std::memcpy(at + std::int64_t{row} * c.planeWidth, samples + row * 8,
                                        static_cast<std::size_t>(columns));
                    }
                }
            }
        }
    }
    endOfEntropyData();
}

void FJpegDecompress::inverseDctScalar(const std::int32_t coefficients[64], std::uint8_t* out, int outStride) {
    std::int32_t rows[64];
    for (int r = 0; r < 8; ++r) {
        const std::int32_t* v = coefficients + r * 8;
        if ((v[1] | v[2] | v[3] | v[4] | v[5] | v[6] | v[7]) == 0) {
            const std::int32_t dc = mul(v[0], c4) >> 12;
            for (int x = 0; x < 8; ++x) rows[r * 8 + x] = dc;
        } else {
            idct8<1, 1>(v, rows + r * 8);
        }
    }
    std::int32_t columns[64];
    for (int c = 0; c < 8; ++c) idct8<8, 8>(rows + c, columns + c);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) out[y * outStride + x] = descale(columns[y * 8 + x]);
}

#ifdef F_JPEG_HAVE_AVX2
namespace {

// Eight 8-point transforms side by side: lane j of out[x] is the transform of lane j of v[0..7].
// The same 32-bit wrapping products and sums as idct8.
__attribute__((target("avx2"))) inline __m256i k(std::int32_t value) { return _mm256_set1_epi32(value); }
__attribute__((target("avx2"))) inline __m256i mulK(__m256i a, __m256i b) { return _mm256_mullo_epi32(a, b); }

// With LowHalf, v[4..7] are taken as zero (and not read): the terms they add are zero.
template <bool LowHalf>
__attribute__((target("avx2"))) inline void idct8x8(const __m256i v[8], __m256i out[8]) {
    __m256i a, b, c, d, o0, o1, o2, o3;
    if (LowHalf) {
        a = b = mulK(v[0], k(c4));
        c = mulK(v[2], k(c2));
        d = mulK(v[2], k(c6));
        o0 = _mm256_add_epi32(mulK(v[1], k(c1)), mulK(v[3], k(c3)));
        o1 = _mm256_sub_epi32(mulK(v[1], k(c3)), mulK(v[3], k(c7)));
        o2 = _mm256_sub_epi32(mulK(v[1], k(c5)), mulK(v[3], k(c1)));
        o3 = _mm256_sub_epi32(mulK(v[1], k(c7)), mulK(v[3], k(c5)));
    } else {
        // The same sums with fewer products: 32-bit wrapping arithmetic is exact integer
        // arithmetic modulo 2^32, so regrouping the terms keeps every bit. Even part:
        // c = z + v2 (c2 - c6), d = z - v6 (c2 + c6) with z = (v2 + v6) c6.
        a = mulK(_mm256_add_epi32(v[0], v[4]), k(c4));
        b = mulK(_mm256_sub_epi32(v[0], v[4]), k(c4));
        const __m256i z = mulK(_mm256_add_epi32(v[2], v[6]), k(c6));
        c = _mm256_add_epi32(z, mulK(v[2], k(c2 - c6)));
        d = _mm256_sub_epi32(z, mulK(v[6], k(c2 + c6)));
        // Odd part: every output holds c3 times one of the four inputs, so the products of the
        // pair sums and of their total serve all four.
        const __m256i z5 = mulK(_mm256_add_epi32(_mm256_add_epi32(v[7], v[3]), _mm256_add_epi32(v[5], v[1])), k(c3));
        const __m256i z1 = mulK(_mm256_add_epi32(v[7], v[1]), k(c7 - c3));
        const __m256i z2 = mulK(_mm256_add_epi32(v[5], v[3]), k(-c1 - c3));
        const __m256i z3 = _mm256_add_epi32(mulK(_mm256_add_epi32(v[7], v[3]), k(-c5 - c3)), z5);
        const __m256i z4 = _mm256_add_epi32(mulK(_mm256_add_epi32(v[5], v[1]), k(c5 - c3)), z5);
        o3 = _mm256_add_epi32(mulK(v[7], k(-c1 - c7 + c3 + c5)), _mm256_add_epi32(z1, z3));
        o2 = _mm256_add_epi32(mulK(v[5], k(c7 + c1 + c3 - c5)), _mm256_add_epi32(z2, z4));
        o1 = _mm256_add_epi32(mulK(v[3], k(-c7 + c1 + c3 + c5)), _mm256_add_epi32(z2, z3));
        o0 = _mm256_add_epi32(mulK(v[1], k(c1 - c7 + c3 - c5)), _mm256_add_epi32(z1, z4));
    }
    const __m256i e0 = _mm256_add_epi32(a, c), e3 = _mm256_sub_epi32(a, c);
    const __m256i e1 = _mm256_add_epi32(b, d), e2 = _mm256_sub_epi32(b, d);
    out[0] = _mm256_srai_epi32(_mm256_add_epi32(e0, o0), 12);
    out[7] = _mm256_srai_epi32(_mm256_sub_epi32(e0, o0), 12);
    out[1] = _mm256_srai_epi32(_mm256_add_epi32(e1, o1), 12);
    out[6] = _mm256_srai_epi32(_mm256_sub_epi32(e1, o1), 12);
    out[2] = _mm256_srai_epi32(_mm256_add_epi32(e2, o2), 12);
    out[5] = _mm256_srai_epi32(_mm256_sub_epi32(e2, o2), 12);
    out[3] = _mm256_srai_epi32(_mm256_add_epi32(e3, o3), 12);
    out[4] = _mm256_srai_epi32(_mm256_sub_epi32(e3, o3), 12);
}

// Rows of an 8 x 8 block of 32-bit values become its columns.
__attribute__((target("avx2"))) inline void transpose8x8(__m256i m[8]) {
    const __m256i t0 = _mm256_unpacklo_epi32(m[0], m[1]), t1 = _mm256_unpackhi_epi32(m[0], m[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(m[2], m[3]), t3 = _mm256_unpackhi_epi32(m[2], m[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(m[4], m[5]), t5 = _mm256_unpackhi_epi32(m[4], m[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(m[6], m[7]), t7 = _mm256_unpackhi_epi32(m[6], m[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    m[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    m[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    m[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    m[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    m[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    m[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    m[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    m[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// TopRows: the coefficients of rows 4 to 7 are zero; LeftColumns: those of columns 4 to 7.
// Transposed: the coefficients are stored column by column; with Dequantize, `quantization` (in
// the same order) multiplies them first.
template <bool TopRows, bool LeftColumns, bool Transposed, bool Dequantize>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void inverseDctAvx2Body(
    const std::int32_t coefficients[64], const std::int32_t* quantization, std::uint8_t* out, int outStride) {
    // Registers hold columns for the row pass (lane = row), then rows for the column pass. A
    // row of zero coefficients gives a row of zeros.
    __m256i m[8];
    if (Transposed) {
        for (int c = 0; c < 8; ++c) {
            if (LeftColumns && c >= 4) {
                m[c] = _mm256_setzero_si256();
                continue;
            }
            m[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + c * 8));
            if (Dequantize)
                m[c] = mulK(m[c], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quantization + c * 8)));
        }
    } else {
        for (int r = 0; r < 8; ++r)
            m[r] = TopRows && r >= 4 ? _mm256_setzero_si256()
                                     : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + r * 8));
        transpose8x8(m);
    }
    __m256i rows[8];
    idct8x8<LeftColumns>(m, rows);
    transpose8x8(rows);
    __m256i columns[8];
    idct8x8<TopRows>(rows, columns);
    // descale: (v + 128) >> 8 for v >= 0, (v - 129) >> 8 below, then + 128 and clamped by the
    // saturating packs.
    const __m256i bias = _mm256_set1_epi32(128), negativeBias = _mm256_set1_epi32(-257), level = bias;
    __m256i s[8];
    for (int y = 0; y < 8; ++y) {
        const __m256i v = columns[y];
        const __m256i rounding = _mm256_add_epi32(bias, _mm256_and_si256(_mm256_srai_epi32(v, 31), negativeBias));
        s[y] = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(v, rounding), 8), level);
    }
    for (int y = 0; y < 8; y += 2) {
        // Rows y and y + 1 as 16 bytes (the packs work within 128-bit halves).
        const __m256i words = _mm256_packs_epi32(s[y], s[y + 1]);  // y0-3 y+1 0-3 | y4-7 y+1 4-7
        const __m128i lo = _mm256_castsi256_si128(words), hi = _mm256_extracti128_si256(words, 1);
        const __m128i bytes = _mm_packus_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * outStride), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (y + 1) * outStride), _mm_srli_si128(bytes, 8));
    }
}

template <bool TopRows, bool LeftColumns, bool Transposed = false>
__attribute__((target("avx2"))) void inverseDctAvx2Form(const std::int32_t coefficients[64], std::uint8_t* out,
                                                        int outStride) {
    inverseDctAvx2Body<TopRows, LeftColumns, Transposed, false>(coefficients, nullptr, out, outStride);
}

template <bool TopRows, bool LeftColumns>
__attribute__((target("avx2"))) void inverseDctDequantizingAvx2Form(const std::int32_t coefficients[64],
                                                                    const std::int32_t quantization[64],
                                                                    std::uint8_t* out, int outStride) {
    inverseDctAvx2Body<TopRows, LeftColumns, true, true>(coefficients, quantization, out, outStride);
}

}  // namespace
#endif

FJpegDecompress::InverseDctFunction* FJpegDecompress::inverseDctAvx2(bool topRows, bool leftColumns, bool transposed) {
#if defined(F_JPEG_HAVE_AVX2)
    static const bool available = __builtin_cpu_supports("avx2");
    if (!available) return nullptr;
    static InverseDctFunction* const forms[8] = {
        &inverseDctAvx2Form<false, false, false>, &inverseDctAvx2Form<true, false, false>,
        &inverseDctAvx2Form<false, true, false>,  &inverseDctAvx2Form<true, true, false>,
        &inverseDctAvx2Form<false, false, true>,  &inverseDctAvx2Form<true, false, true>,
        &inverseDctAvx2Form<false, true, true>,   &inverseDctAvx2Form<true, true, true>,
    };
    return forms[int{topRows} | int{leftColumns} << 1 | int{transposed} << 2];
#else
    (void)topRows;
    (void)leftColumns;
    (void)transposed;
    return nullptr;
#endif
}

FJpegDecompress::DequantizingInverseDctFunction* FJpegDecompress::inverseDctDequantizingAvx2(bool topRows,
                                                                                             bool leftColumns) {
#if defined(F_JPEG_HAVE_AVX2)
    if (!inverseDctAvx2()) return nullptr;
    static DequantizingInverseDctFunction* const forms[4] = {
        &inverseDctDequantizingAvx2Form<false, false>,
        &inverseDctDequantizingAvx2Form<true, false>,
        &inverseDctDequantizingAvx2Form<false, true>,
        &inverseDctDequantizingAvx2Form<true, true>,
    };
    return forms[int{topRows} | int{leftColumns} << 1];
#else
    (void)topRows;
    (void)leftColumns;
    return nullptr;
#endif
}

void FJpegDecompress::inverseDctDequantizingScalar(const std::int32_t coefficients[64],
                                                   const std::int32_t quantization[64], std::uint8_t* out,
                                                   int outStride) {
    std::int32_t dequantized[64];
    for (int n = 0; n < 64; ++n) dequantized[n] = mul(coefficients[n], quantization[n]);
    inverseDctTransposedScalar(dequantized, out, outStride);
}

void FJpegDecompress::inverseDctTransposedScalar(const std::int32_t coefficients[64], std::uint8_t* out,
                                                 int outStride) {
    std::int32_t natural[64];
    for (int n = 0; n < 64; ++n) natural[n] = coefficients[transposedPosition(n)];
    inverseDctScalar(natural, out, outStride);
}

void FJpegDecompress::inverseDct(const std::int32_t coefficients[64], std::uint8_t* out, int outStride) {
#ifdef F_JPEG_SANITIZED
    static InverseDctFunction* const form = &inverseDctScalar;
#else
    static InverseDctFunction* const form = inverseDctAvx2() ? inverseDctAvx2() : &inverseDctScalar;
#endif
    form(coefficients, out, outStride);
}

void FJpegDecompress::inverseDct(const std::int32_t coefficients[64], const std::int32_t quantization[64],
                                 std::uint64_t present, std::uint8_t* out, int outStride) {
#ifdef F_JPEG_SANITIZED
    (void)present;
    inverseDctDequantizingScalar(coefficients, quantization, out, outStride);
#else
    // By the coefficients present (bit n for stored position n, column by column): all, those
    // of the top four rows, of the left four columns, of the top left quarter.
    static DequantizingInverseDctFunction* const forms[4] = {
        inverseDctDequantizingAvx2(false, false) ? inverseDctDequantizingAvx2(false, false)
                                                 : &inverseDctDequantizingScalar,
        inverseDctDequantizingAvx2(true, false) ? inverseDctDequantizingAvx2(true, false)
                                                : &inverseDctDequantizingScalar,
        inverseDctDequantizingAvx2(false, true) ? inverseDctDequantizingAvx2(false, true)
                                                : &inverseDctDequantizingScalar,
        inverseDctDequantizingAvx2(true, true) ? inverseDctDequantizingAvx2(true, true) : &inverseDctDequantizingScalar,
    };
    const bool topRows = (present & 0xF0F0F0F0F0F0F0F0u) == 0;
    const bool leftColumns = (present >> 32) == 0;
    forms[int{topRows} | int{leftColumns} << 1](coefficients, quantization, out, outStride);
#endif
}

// ---- driver ---------------------------------------------------------------------------------

void FJpegDecompress::finish(FImage& image) {
    if (!m_yOut) F_RAISE(9, "m_yOut (NULL)");
    // The planes are not zero-filled: an image that ends before its last MCU is refused rather than
    // shown with samples no block wrote.
    if (m_currentMDU < m_numberMDU) {
        F_RAISE(9, "EOI: m_currentMDU (" << m_currentMDU << ") == m_numberMDU (" << m_numberMDU << ")");
    }
    const std::int32_t width = m_globalWidth;
    const std::int32_t height = m_globalHeight;
    const std::int32_t rowSize = (width * 32 + 7) / 8;
    // Every pixel is written below.
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(rowSize) * height, false);
    const Component& y = m_components[0];
    const Component& cb = m_components[1];
    const Component& cr = m_components[2];
    convertYCbCrFullRange(pixels.get(), rowSize, cb.plane, cr.plane, y.h / cb.h, width, height, y.planeWidth,
                          cb.planeWidth, y.plane);
    m_yOut.reset();
    for (int i = 0; i < k_maximumComponents; ++i) m_components[i].plane = nullptr;
    returnUnreadBytes();
    image.setPixels({width, height}, k_pixelFormatBGRA, std::move(pixels), rowSize, 1.0f);
}

void FJpegDecompress::decode(FImage& image) {
    for (;;) {
        const std::uint8_t byte = nextByte();
        if (byte != k_markerMarker) {
            --m_position;
            if (m_currentMDU >= m_numberMDU) {
                F_RAISE(9, "marker (" << static_cast<int>(byte) << ") == k_markerMarker || m_numberMDU (" << m_numberMDU
                                      << ") > m_currentMDU (" << m_currentMDU << ")");
            }
            decodeScanData();
            continue;
        }
        const std::uint8_t d = nextByte();
        if (d == 0x00 || d == 0xFF) {
            m_position -= 2;
            if (m_currentMDU >= m_numberMDU) {
                F_RAISE(9, "marker (" << static_cast<int>(byte) << ") == k_markerMarker || m_numberMDU (" << m_numberMDU
                                      << ") > m_currentMDU (" << m_currentMDU << ")");
            }
            decodeScanData();
            continue;
        }
        switch (d) {
            case 0xC0:
            case 0xC1:
                readFrameHeader();
                break;
            case 0xC4:
                readHuffmanTables();
                break;
            case 0xC2:
            // A lossless frame (0xC3) holds predicted samples, not DCT coefficients: read as a
            // baseline frame it would decode into noise, so it is refused like the other processes.
            case 0xC3:
            case 0xC5:
            case 0xC6:
            case 0xC7:
            case 0xC8:
            case 0xC9:
            case 0xCA:
            case 0xCB:
            case 0xCC:
            case 0xCD:
            case 0xCE:
            case 0xCF:
                F_RAISE(9, "Unsupported compression (" << (d & 15) << ")");
            case 0xD0:
            case 0xD1:
            case 0xD2:
            case 0xD3:
            case 0xD4:
            case 0xD5:
            case 0xD6:
            case 0xD7:
            case 0xD8:
                break;
            case 0xD9:
                finish(image);
                return;
            case 0xDA:
                readScanHeader();
                break;
            case 0xDB:
                readQuantizationTables();
                break;
            case 0xDC:
                readNumberOfLines();
                break;
            case 0xDD:
                readRestartInterval();
                break;
            default:
                if (d >= 0xDE) {
                    skipSegment();
                    break;
                }
                F_RAISE(9, "Invalid highMarker (" << (d & 0xF0) << ")");
        }
    }
}
