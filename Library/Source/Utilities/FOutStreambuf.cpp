#include "Utilities/FOutStreambuf.h"

#include "Utilities/FDebug.h"

void FOutStreambuf::writeS8(std::int8_t value) { writeU8(static_cast<std::uint8_t>(value)); }

void FOutStreambuf::writeU8(std::uint8_t value) {
    const int_type val = sputc(static_cast<char>(value));
    if (traits_type::eq_int_type(val, traits_type::eof())) F_RAISE(9, "val == eof");
}

void FOutStreambuf::writeS16(std::int16_t value) { writeU16(static_cast<std::uint16_t>(value)); }

void FOutStreambuf::writeU16(std::uint16_t value) {
    writeU8(static_cast<std::uint8_t>(value >> 8));
    writeU8(static_cast<std::uint8_t>(value));
}

void FOutStreambuf::writeS32(std::int32_t value) { writeU32(static_cast<std::uint32_t>(value)); }

void FOutStreambuf::writeU32(std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    sputn(bytes, 4);
}
