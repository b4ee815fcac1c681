#include "Graphics3D/RadixSortFloatKeys.h"

#include <cmath>
#include <cstring>

RadixSortFloatKeys& RadixSortFloatKeys::instance() {
    static RadixSortFloatKeys sorter;
    return sorter;
}

void RadixSortFloatKeys::resize(std::uint32_t n) {
    m_count = 0;
    m_bias = 1e18f;
    if (n > k_maximumCount) n = k_maximumCount;
    if (m_keys.size() < n) {
        m_keys.resize(n);
        m_items.resize(n);
        m_first.resize(n);
        m_second.resize(n);
        m_bits.resize(n);
    }
}

bool RadixSortFloatKeys::append(float key, void* item) {
    // A set already as large as resize made it refuses the item rather than write past the vectors.
    if (m_count >= m_keys.size()) return false;
    m_keys[m_count] = key;
    m_items[m_count] = item;
    ++m_count;
    if (key < m_bias) m_bias = key;
    return true;
}

void RadixSortFloatKeys::sort() {
    if (m_count == 0) return;
    for (auto& h : m_histograms) h.fill(0);
    m_bias = std::fabs(m_bias);
    std::vector<std::uint32_t>& bits = m_bits;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        m_keys[i] += m_bias;
        std::memcpy(&bits[i], &m_keys[i], sizeof(float));
        for (int j = 0; j < 4; ++j) ++m_histograms[j][(bits[i] >> (8 * j)) & 0xFF];
    }
    for (auto& h : m_histograms) {
        std::uint16_t running = 0;
        for (std::uint16_t& c : h) {
            const std::uint16_t n = c;
            c = running;
            running = static_cast<std::uint16_t>(running + n);
        }
    }
    // Pass 0 scatters 0..count-1 into the second vector; each later pass reads the previous order.
    for (std::uint32_t i = 0; i < m_count; ++i) m_second[m_histograms[0][bits[i] & 0xFF]++] = i;
    std::vector<std::uint32_t>* from = &m_second;
    std::vector<std::uint32_t>* to = &m_first;
    for (int j = 1; j < 4; ++j) {
        for (std::uint32_t k = 0; k < m_count; ++k) {
            const std::uint32_t i = (*from)[k];
            (*to)[m_histograms[j][(bits[i] >> (8 * j)) & 0xFF]++] = i;
        }
        std::swap(from, to);
    }
    // Three passes after the first leave the result in the first vector.
}
