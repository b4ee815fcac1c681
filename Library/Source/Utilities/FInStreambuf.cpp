#include "Utilities/FInStreambuf.h"

#include "Utilities/FDebug.h"

#include <algorithm>
#include <cstring>

const char* FInStreambuf::bytesInPlace(std::int64_t, std::int64_t) const { return nullptr; }

std::int8_t FInStreambuf::readS8() { return static_cast<std::int8_t>(readU8()); }

std::uint8_t FInStreambuf::readU8() {
    const int_type val = sbumpc();
    if (traits_type::eq_int_type(val, traits_type::eof())) F_RAISE(9, "val != eof");
    return static_cast<std::uint8_t>(traits_type::to_char_type(val));
}

std::int16_t FInStreambuf::readS16() { return static_cast<std::int16_t>(readBigEndian(2)); }
std::uint16_t FInStreambuf::readU16() { return static_cast<std::uint16_t>(readBigEndian(2)); }
std::int32_t FInStreambuf::readS32() { return static_cast<std::int32_t>(readBigEndian(4)); }
std::uint32_t FInStreambuf::readU32() { return readBigEndian(4); }

std::uint32_t FInStreambuf::readBigEndian(int bytes) {
    unsigned char buffer[4];
    if (sgetn(reinterpret_cast<char*>(buffer), bytes) != bytes) raiseError(beginError(F_SOURCE_TAG) << "No more bytes");
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | buffer[i];
    return value;
}

std::int64_t FInStreambuf::seekTarget(off_type off, std::ios_base::seekdir dir) const {
    const char* const qualifier = seekQualifier();
    const std::int64_t offset = off;
    if (dir == std::ios_base::beg) {
        if (offset < 0 || offset > m_dataSize)
            F_RAISE(9, "dir == std::ios::beg, off (" << offset << ") >= 0 && off <= " << qualifier << "m_dataSize ("
                                                     << m_dataSize << ")");
        return offset;
    }
    if (dir == std::ios_base::end) {
        if (offset > 0 || -offset > m_dataSize)
            F_RAISE(9, "dir == std::ios::end, off (" << offset << ") <= 0 && -off <= " << qualifier << "m_dataSize ("
                                                     << m_dataSize << ")");
        return m_dataSize + offset;
    }
    // From the current position the target itself must stay inside the data. The get area's
    // start always does, so checking only it would let a seek land before the data or past it.
    const std::int64_t target = position() + offset;
    if (target < 0 || target > m_dataSize)
        F_RAISE(9, "dir == std::ios::cur, m_currentEback (" << target << ") >= 0 && " << qualifier
                                                            << "m_currentEback <= " << qualifier << "m_dataSize ("
                                                            << m_dataSize << ")");
    return target;
}

std::size_t FInStreambuf::keepPutBack(char* target) {
    const std::size_t before = static_cast<std::size_t>(gptr() - eback());
    const std::size_t keep = std::min(before, k_putBack);
    if (keep != 0) std::memmove(target, gptr() - keep, keep);
    m_currentEback += static_cast<std::int64_t>(before - keep);
    return keep;
}

FInStreambuf::pos_type FInStreambuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

FInStreambuf::pos_type FInStreambuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    if ((dir == std::ios_base::cur && off == 0) || (dir == std::ios_base::beg && off == position())) return position();
    return seekTo(seekTarget(off, dir));
}

std::int64_t FInStreambuf::seekTo(std::int64_t target) { return seekInGetArea(target) ? target : -1; }

bool FInStreambuf::seekInGetArea(std::int64_t target) {
    if (target < m_currentEback || target > m_currentEback + (egptr() - eback())) return false;
    setg(eback(), eback() + (target - m_currentEback), egptr());
    return true;
}

std::int64_t FInStreambuf::skipTo(std::int64_t target) {
    while (position() < target) {
        if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) break;
        const std::int64_t step = std::min<std::int64_t>(egptr() - gptr(), target - position());
        setg(eback(), gptr() + step, egptr());
    }
    return position();
}
