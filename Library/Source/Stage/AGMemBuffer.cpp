/*
 * Walks a position through a block of bytes and turns what it passes into numbers, strings and
 * checked counts. The reads compare their length with the bytes left before the position moves,
 * and a read that does not fit raises the format error. The name hash stands apart from the cursor
 * and shares only its lookup table between calls.
 */
#include "Stage/AGMemBuffer.h"

#include "Utilities/FDebug.h"

#include <array>
#include <cstring>

namespace {

const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            // Eight steps, one per bit of the index. For i = 128, seven shifts leave 1 and the
            // eighth gives 0xEDB88320, so a name of the single byte 0x80 hashes to that value.
            for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
            t[i] = v;
        }
        return t;
    }();
    return table;
}

}  // namespace

std::uint32_t hashAGName(const char* name) {
    if (!name) return 0;
    const auto& table = crcTable();
    std::uint32_t value = 0;
    for (const auto* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        value = (value >> 8) ^ table[(value ^ *c) & 255];
    return value;
}

AGMemBuffer::AGMemBuffer(const std::uint8_t* begin, std::uint32_t size, std::string name, std::string kind)
    : m_begin(begin), m_size(begin ? size : 0), m_name(std::move(name)), m_kind(std::move(kind)) {}

void AGMemBuffer::raiseFormatError(const std::string& what) const {
    F_RAISE(9, "Invalid " << m_kind << " " << m_name << ": " << what);
}

void AGMemBuffer::need(std::size_t count) const {
    // Comparing with the bytes left avoids a sum that could overflow. remaining() cannot wrap,
    // because the position never passes m_size: seek clamps it and the reads check first.
    if (count > remaining())
        raiseFormatError("needs " + std::to_string(count) + " bytes at " + std::to_string(m_position) + " of " +
                         std::to_string(m_size));
}

std::uint32_t AGMemBuffer::readU32() {
    need(4);
    const std::uint8_t* p = current();
    m_position += 4;
    // Shifting single bytes makes the result independent of the host's byte order and of
    // alignment: 78 56 34 12 reads as 0x12345678.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

float AGMemBuffer::readF32() {
    const std::uint32_t bits = readU32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

std::uint16_t AGMemBuffer::readU16() {
    need(2);
    const std::uint8_t* p = current();
    m_position += 2;
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint8_t AGMemBuffer::readU8() {
    need(1);
    return m_begin[m_position++];
}

void AGMemBuffer::readBytes(void* out, std::size_t count) {
    need(count);
    if (count) std::memcpy(out, current(), count);
    m_position += static_cast<std::uint32_t>(count);
}

void AGMemBuffer::skip(std::size_t count) {
    need(count);
    m_position += static_cast<std::uint32_t>(count);
}

const std::string& AGMemBuffer::readString() {
    // The search stops at the end of the block, so a missing zero raises an error instead of
    // running on into other memory.
    const void* end = remaining() ? std::memchr(current(), 0, remaining()) : nullptr;
    if (!end) raiseFormatError("unterminated string at " + std::to_string(m_position));
    const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - current());
    m_scratch.assign(reinterpret_cast<const char*>(current()), length);
    m_position += static_cast<std::uint32_t>(length + 1);
    return m_scratch;
}

std::uint32_t AGMemBuffer::readCount(std::size_t itemSize) {
    const std::uint32_t count = readU32();
    // The product is taken in 64 bits: 0x80000000 items of 2 bytes would wrap to 0 in 32 bits and
    // pass. An itemSize of 0 skips the check.
    if (itemSize && static_cast<std::uint64_t>(count) * itemSize > remaining())
        raiseFormatError("count " + std::to_string(count) + " exceeds the file");
    return count;
}

AGFile::AGFile(std::vector<std::uint8_t> bytes, std::string name)
    : AGMemBuffer(nullptr, 0, std::move(name)), m_bytes(std::move(bytes)) {
    // The base is constructed before m_bytes exists, so it starts empty and is pointed at the data
    // only here.
    rebind(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
}
