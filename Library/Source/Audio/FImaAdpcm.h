// 4-bit IMA ADPCM, as the sample format stores it: one code per sample, the high nibble of a
// byte first, one decoder state per channel starting at predictor 0 and step index 0, no block
// headers. The encoder of the content writers uses the same decoder step to track its state.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

class FImaAdpcm {
public:
    static constexpr int k_steps = 89;

    // One channel's decoder state.
    struct Channel {
        std::int32_t m_predictor = 0;
        std::int32_t m_index = 0;

        // Decodes one 4-bit code; answers the new sample.
        std::int16_t decode(int code) {
            m_predictor = std::clamp(m_predictor + diff(m_index, code & 15), -32768, 32767);
            m_index = std::clamp(m_index + k_indexTable[code & 15], 0, k_steps - 1);
            return static_cast<std::int16_t>(m_predictor);
        }
    };

    // The change a code makes at a step index (the precomputed 89 x 16 table).
    static std::int32_t diff(int index, int code) {
        return table().m_diff[static_cast<std::size_t>(index)][static_cast<std::size_t>(code)];
    }
    static std::int32_t step(int index) { return k_stepTable[static_cast<std::size_t>(index)]; }

    static constexpr std::array<std::int32_t, 16> k_indexTable{-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    static constexpr std::array<std::int32_t, k_steps> k_stepTable{
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

private:
    struct Table {
        std::int32_t m_diff[k_steps][16];
        Table() {
            for (int i = 0; i < k_steps; ++i) {
                const std::int32_t s = k_stepTable[static_cast<std::size_t>(i)];
                for (int n = 0; n < 16; ++n) {
                    std::int32_t d = (s >> 3) + ((n & 4) ? s : 0) + ((n & 2) ? s >> 1 : 0) + ((n & 1) ? s >> 2 : 0);
                    m_diff[i][n] = (n & 8) ? -d : d;
                }
            }
        }
    };
    static const Table& table() {
        static const Table t;
        return t;
    }
};

// Mid/side to left/right: (m, s) becomes (m + s, m - s), each clamped to 16 bits.
inline void midSideToStereo(std::int16_t& first, std::int16_t& second) {
    const std::int32_t m = first;
    const std::int32_t s = second;
    first = static_cast<std::int16_t>(std::clamp(m + s, -32768, 32767));
    second = static_cast<std::int16_t>(std::clamp(m - s, -32768, 32767));
}
