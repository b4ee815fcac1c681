// The one reader of the 3D back end's little-endian records (files and package blocks), and the
// resources' name key. Every read checks the end of the data: a record shorter than its fields or
// counts raises the corrupted-file error "Invalid graphics file <name>: <what>".
// Used by the thread that loads the resources.
#pragma once

#include "Stage/AGMemBuffer.h"

#include <cstdint>
#include <string>

// CRC-32 of a zero-terminated name (reflected polynomial 0xEDB88320, initial value 0, no final
// inversion); a null or empty name gives 0. The same key as the 3D stage's names.
inline std::uint32_t HashResourceName(const char* name) { return hashAGName(name); }
inline std::uint32_t HashResourceName(const std::string& name) { return hashAGName(name.c_str()); }

class ResourceCursor : public AGMemBuffer {
public:
    ResourceCursor(const std::uint8_t* begin, std::uint32_t size, std::string name)
        : AGMemBuffer(begin, size, std::move(name), "graphics file") {}

    using AGMemBuffer::rebind;

    // A count whose items of `itemSize` bytes fit in the data, and at most `limit`.
    std::uint32_t readCountAtMost(std::size_t itemSize, std::uint32_t limit) {
        const std::uint32_t n = readCount(itemSize);
        if (n > limit) raiseFormatError("count " + std::to_string(n) + " above " + std::to_string(limit));
        return n;
    }
    // An index read from the data that must be below `bound`.
    std::uint32_t checkIndex(std::uint32_t index, std::uint32_t bound, const char* what) const {
        if (index >= bound)
            raiseFormatError(std::string(what) + " " + std::to_string(index) + " out of " + std::to_string(bound));
        return index;
    }
};
