// Events at frames: u32 n, n u16 event ids, n u16 frames (little-endian).
#pragma once

#include <cstdint>
#include <vector>

class AGMemBuffer;

class AGTrackEvent {
public:
    void read(AGMemBuffer& buffer);
    bool hasEvent(std::uint32_t id) const;
    // The frame of the first event with the id, 65535 when there is none.
    std::uint16_t eventFrame(std::uint32_t id) const;

    std::vector<std::uint32_t> m_ids;
    std::vector<std::uint16_t> m_frames;
};
