// The draw order of a scene's visible models: a stable least-significant-byte radix sort of
// f32 depth keys (four passes, 16-bit counters, no comparisons). The vectors only grow, so a
// scene of a steady size sorts without allocating. Drawing thread.
#pragma once

#include <cstdint>
#include <vector>

class AGModel;

class RenderSorter {
public:
    // The 16-bit counters hold at most this many keys.
    static constexpr std::uint32_t k_maximumKeys = 65535;

    static RenderSorter* instance();

    // Empties the keys; room for n without growing.
    void reset(std::uint32_t n);
    // Appends a key and its model; false (nothing kept) past k_maximumKeys.
    bool push(float key, AGModel* model);
    // m_order = the indices of the pushed keys in ascending key order; equal keys keep their
    // push order.
    void sort();

    std::uint16_t m_histograms[4][256] = {};
    std::vector<float> m_keys;
    std::vector<AGModel*> m_items;
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint32_t> m_scratch;
    std::uint32_t m_count = 0;
    float m_minimumKey = 0.0f;

private:
    void grow(std::uint32_t n);
};
