#include "Utilities/FIsaac.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>

namespace {

// The mixing step of initialisation: eight words stirred into each other.
void mix(std::uint32_t (&x)[8]) {
    auto& [a, b, c, d, e, f, g, h] = x;
    a ^= b << 11;
    d += a;
    b += c;
    b ^= c >> 2;
    e += b;
    c += d;
    c ^= d << 8;
    f += c;
    d += e;
    d ^= e >> 16;
    g += d;
    e += f;
    e ^= f << 10;
    h += e;
    f += g;
    f ^= g >> 4;
    a += f;
    g += h;
    g ^= h << 8;
    b += g;
    h += a;
    h ^= a >> 9;
    c += h;
    a += b;
}

}  // namespace

FIsaac::FIsaac() : m_count(0), m_results{}, m_memory{}, m_a(0), m_b(0), m_c(0) {}

void FIsaac::randinit(bool useResults) {
    if (!useResults) m_a = m_b = m_c = 0;
    std::uint32_t x[8];
    std::fill(std::begin(x), std::end(x), 0x9e3779b9u);  // the golden ratio
    for (int i = 0; i < 4; ++i) mix(x);

    // Each pass adds a source into the eight words, stirs them and stores them as memory.
    const auto pass = [&](const std::uint32_t* source) {
        for (int i = 0; i < k_size; i += 8) {
            if (source) {
                for (int k = 0; k < 8; ++k) x[k] += source[i + k];
            }
            mix(x);
            std::copy(std::begin(x), std::end(x), m_memory + i);
        }
    };
    if (useResults) {
        pass(m_results);
        pass(m_memory);  // a second pass lets every seed word reach all of the memory
    } else {
        pass(nullptr);
    }
    isaac();
    m_count = k_size;
}

void FIsaac::reseed(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m_a = a;
    m_b = b;
    m_c = c;
    std::fill(std::begin(m_results), std::end(m_results), 0u);
    randinit(true);
}

void FIsaac::isaac() {
    constexpr std::uint32_t k_mask = (k_size - 1) << 2;
    // The memory word at a byte offset taken from bits 2..9 of x.
    const auto at = [this](std::uint32_t x) { return m_memory[(x & k_mask) >> 2]; };

    std::uint32_t a = m_a;
    std::uint32_t b = m_b + (++m_c);
    for (int i = 0; i < k_size; ++i) {
        switch (i & 3) {
            case 0:
                a ^= a << 13;
                break;
            case 1:
                a ^= a >> 6;
                break;
            case 2:
                a ^= a << 2;
                break;
            default:
                a ^= a >> 16;
                break;
        }
        const std::uint32_t x = m_memory[i];
        a += m_memory[(i + k_size / 2) & (k_size - 1)];
        const std::uint32_t y = at(x) + a + b;
        m_memory[i] = y;
        b = at(y >> k_sizeLog) + x;
        m_results[i] = b;
    }
    m_a = a;
    m_b = b;
}

std::uint32_t FIsaac::next() {
    if (m_count == 0) {
        isaac();
        m_count = k_size;
    }
    return m_results[--m_count];
}

void FIsaac::seedWords(std::uint32_t value, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    static const z_crc_t* const table = get_crc_table();
    a = value;
    b = value ^ static_cast<std::uint32_t>(table[value & 0xFF]);
    c = value ^ static_cast<std::uint32_t>(table[(value >> 8) & 0xFF]);
}
