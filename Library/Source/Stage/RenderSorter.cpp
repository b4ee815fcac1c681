#include "Stage/RenderSorter.h"

#include <cmath>
#include <cstring>

void RenderSorter::reset(std::uint32_t n) {
    m_minimumKey = 1e18f;
    m_count = 0;
    if (m_keys.size() < n) grow(n);
}

void RenderSorter::grow(std::uint32_t n) {
    m_keys.resize(n);
    m_items.resize(n);
    m_order.resize(n);
    m_scratch.resize(n);
}

bool RenderSorter::push(float key, AGModel* model) {
    if (m_count >= k_maximumKeys) return false;
    if (m_count >= m_keys.size()) grow(m_count + 1);
    m_keys[m_count] = key;
    m_items[m_count] = model;
    ++m_count;
    if (key < m_minimumKey) m_minimumKey = key;
    return true;
}

void RenderSorter::sort() {
    if (m_count == 0) return;
    std::memset(m_histograms, 0, sizeof m_histograms);
    // Shifted to non-negative, the keys' bit patterns order as unsigned integers.
    const float shift = std::fabs(m_minimumKey);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        m_keys[i] += shift;
        std::uint32_t b;
        std::memcpy(&b, &m_keys[i], sizeof b);
        for (int byte = 0; byte < 4; ++byte) ++m_histograms[byte][(b >> (8 * byte)) & 0xFF];
    }
    for (auto& histogram : m_histograms) {
        std::uint16_t sum = 0;
        for (std::uint16_t& slot : histogram) {
            const std::uint16_t count = slot;
            slot = sum;
            sum = static_cast<std::uint16_t>(sum + count);
        }
    }
    const auto byteOf = [this](std::uint32_t index, int byte) {
        std::uint32_t b;
        std::memcpy(&b, &m_keys[index], sizeof b);
        return (b >> (8 * byte)) & 0xFF;
    };
    for (std::uint32_t i = 0; i < m_count; ++i) m_scratch[m_histograms[0][byteOf(i, 0)]++] = i;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint32_t j = m_scratch[i];
        m_order[m_histograms[1][byteOf(j, 1)]++] = j;
    }
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint32_t j = m_order[i];
        m_scratch[m_histograms[2][byteOf(j, 2)]++] = j;
    }
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint32_t j = m_scratch[i];
        m_order[m_histograms[3][byteOf(j, 3)]++] = j;
    }
}
