// FCrc32: the CRC-32 of zip entries (the reflected polynomial 0xEDB88320, as zlib's crc32).
// Where the processor multiplies carry-less on 512-bit registers, long runs fold four such
// registers at a time; elsewhere, and for short runs, libdeflate's CRC-32 does the work.
#pragma once

#include <cstddef>
#include <cstdint>

struct FCrc32 {
    // The CRC-32 of the bytes that gave `crc` followed by [data, data + size); 0 starts a new
    // one. Any thread.
    static std::uint32_t update(std::uint32_t crc, const void* data, std::size_t size);
};
