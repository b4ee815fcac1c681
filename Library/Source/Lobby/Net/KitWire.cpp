/*
 * Turns integers, flags and strings into the kit's bytes and back. The writer appends to one
 * buffer; the reader moves a position through a view it does not own. The first failed read marks
 * the reader failed and later reads then fail too, so testing the last of a series is enough.
 */
#include "Lobby/Net/KitWire.h"

#include <algorithm>

namespace kit {

WireWriter& WireWriter::u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<char>((value >> shift) & 0xffu));
    return *this;
}

WireWriter& WireWriter::boolean(bool value) {
    m_bytes.push_back(value ? 1 : 0);
    return *this;
}

WireWriter& WireWriter::string(std::string_view text) {
    text = text.substr(0, std::min<std::size_t>(text.size(), k_maxStringBytes));
    u32(static_cast<std::uint32_t>(text.size()));
    m_bytes.append(text);
    return *this;
}

WireWriter& WireWriter::raw(std::string_view bytes) {
    m_bytes.append(bytes);
    return *this;
}

std::string WireWriter::frame() const {
    WireWriter framed;
    framed.u32(static_cast<std::uint32_t>(m_bytes.size()));
    framed.m_bytes.append(m_bytes);
    return framed.take();
}

bool WireReader::u32(std::uint32_t& value) {
    if (!m_ok || remaining() < 4) return m_ok = false;
    // The cast to unsigned char keeps a byte such as 0x80 from being sign-extended over the higher
    // bits; 01 00 01 00 reads as 0x00010001.
    std::uint32_t read = 0;
    for (int i = 0; i < 4; ++i)
        read |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
    m_at += 4;
    value = read;
    return true;
}

bool WireReader::i32(std::int32_t& value) {
    std::uint32_t read = 0;
    if (!u32(read)) return false;
    value = static_cast<std::int32_t>(read);
    return true;
}

bool WireReader::boolean(bool& value) {
    if (!m_ok || remaining() < 1) return m_ok = false;
    value = m_bytes[m_at++] != 0;
    return true;
}

bool WireReader::string(std::string& text) {
    std::uint32_t size = 0;
    if (!u32(size)) return false;
    std::string_view bytes;
    if (size > k_maxStringBytes || !raw(size, bytes)) return m_ok = false;
    text.assign(bytes);
    return true;
}

// The view points into the reader's buffer and is valid only as long as that is.
bool WireReader::raw(std::size_t count, std::string_view& bytes) {
    if (!m_ok || remaining() < count) return m_ok = false;
    bytes = m_bytes.substr(m_at, count);
    m_at += count;
    return true;
}

bool WireReader::count(std::uint32_t& value, std::size_t minElementBytes) {
    std::uint32_t read = 0;
    if (!u32(read)) return false;
    // Dividing avoids an overflowing product: with 20 bytes left and 8 per element, 20 / 8 = 2, so
    // a count of 3 fails.
    if (read > k_maxListCount || (minElementBytes > 0 && read > remaining() / minElementBytes)) return m_ok = false;
    value = read;
    return true;
}

}  // namespace kit
