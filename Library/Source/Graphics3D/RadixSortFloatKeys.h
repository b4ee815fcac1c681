// RadixSortFloatKeys: the depth sort of the render list. Keys (float) and items are appended,
// then sorted by four stable byte passes over the keys' bit patterns once every key has been
// biased to zero or above by the smallest key's magnitude. One instance serves the process; its
// vectors grow and never shrink. The thread that draws 3D content.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class RadixSortFloatKeys {
public:
    // The histograms are 16-bit: one sort takes at most this many items.
    static constexpr std::uint32_t k_maximumCount = 65535;

    static RadixSortFloatKeys& instance();

    // Starts a new set: count 0 and the bias back at 1e18; grows the vectors to n.
    void resize(std::uint32_t n);
    // Items beyond the size given to resize (or above k_maximumCount) are refused: false.
    bool append(float key, void* item);
    // Orders the indices by ascending key; equal keys keep their order of appending.
    void sort();

    std::uint32_t count() const { return m_count; }
    // The i-th item in sorted order (after sort).
    void* sortedItem(std::uint32_t i) const { return m_items[m_first[i]]; }
    std::uint32_t sortedIndex(std::uint32_t i) const { return m_first[i]; }
    float bias() const { return m_bias; }

private:
    std::array<std::array<std::uint16_t, 256>, 4> m_histograms{};
    std::vector<float> m_keys;
    std::vector<void*> m_items;
    std::vector<std::uint32_t> m_first;
    std::vector<std::uint32_t> m_second;
    std::vector<std::uint32_t> m_bits;  // the biased keys' bit patterns
    std::uint32_t m_count = 0;
    float m_bias = 1e18f;
};
