// The 3D stage engine's byte cursor over the little-endian stage files, and the name key.
//
// Every read checks the end of the block: a file shorter than its fields or counts raises one
// corrupted-file error naming the file. Strings are zero-terminated bytes.
// Used by the thread that builds the 3D stage.
#pragma once

#include "Utilities/FString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CRC-32 (reflected polynomial 0xEDB88320) of a zero-terminated name, initial value 0 and no
// final inversion; a null or empty name gives 0. The name is keyed exactly as spelt.
std::uint32_t hashAGName(const char* name);
inline std::uint32_t hashAGName(const std::string& name) { return hashAGName(name.c_str()); }

// A read cursor over a block it does not own (a view).
class AGMemBuffer {
public:
    // `name` names the file in errors, `kind` says what sort of file it is.
    AGMemBuffer(const std::uint8_t* begin, std::uint32_t size, std::string name, std::string kind = "stage file");
    virtual ~AGMemBuffer() = default;
    AGMemBuffer(const AGMemBuffer&) = delete;
    AGMemBuffer& operator=(const AGMemBuffer&) = delete;

    std::uint32_t readU32();
    std::int32_t readI32() { return static_cast<std::int32_t>(readU32()); }
    float readF32();
    std::uint16_t readU16();
    std::int16_t readI16() { return static_cast<std::int16_t>(readU16()); }
    std::uint8_t readU8();
    void readBytes(void* out, std::size_t count);
    void skip(std::size_t count);
    // Moves to `position` (at most the end of the block).
    void seek(std::uint32_t position) { m_position = position < m_size ? position : m_size; }
    // The next zero-terminated string, without its zero. The text stays valid until the next
    // string is read from this buffer.
    const std::string& readString();
    // A count of items of `itemSize` bytes each that must still fit in the block.
    std::uint32_t readCount(std::size_t itemSize);

    const std::uint8_t* begin() const { return m_begin; }
    const std::uint8_t* current() const { return m_begin + m_position; }
    std::uint32_t size() const { return m_size; }
    std::uint32_t position() const { return m_position; }
    std::uint32_t remaining() const { return m_size - m_position; }
    const std::string& name() const { return m_name; }

    // Raises the corrupted-file error "Invalid <kind> <name>: <what>" ("Invalid stage file ...").
    [[noreturn]] void raiseFormatError(const std::string& what) const;

protected:
    void rebind(const std::uint8_t* begin, std::uint32_t size) {
        m_begin = begin;
        m_size = size;
        m_position = 0;
    }

private:
    void need(std::size_t count) const;

    const std::uint8_t* m_begin;
    std::uint32_t m_size;
    std::uint32_t m_position = 0;
    std::string m_name;
    std::string m_kind;
    std::string m_scratch;
};

// A buffer that owns its block (a whole file read into memory).
class AGFile : public AGMemBuffer {
public:
    AGFile(std::vector<std::uint8_t> bytes, std::string name);

private:
    std::vector<std::uint8_t> m_bytes;
};
