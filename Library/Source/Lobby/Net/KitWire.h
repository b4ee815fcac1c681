// The lobby kit's wire form. Integers are 32-bit little-endian; a bool is one byte; a string is a
// 32-bit byte count and its bytes (8-bit text); a list is a 32-bit count and its elements. A
// frame is a 32-bit payload length and the payload. Readers never trust a count: strings, lists
// and frames above their caps, or longer than the bytes left, fail the read. Any thread may use
// its own reader or writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

constexpr std::uint32_t k_maxFrameBytes = 1u << 20;
constexpr std::uint32_t k_maxStringBytes = 64u * 1024u;
constexpr std::uint32_t k_maxListCount = 4096;

// Result codes of kit calls (the first word of a call's result).
enum Result : std::uint32_t {
    k_resultSuccess = 0x00010001u,
    k_resultUnknownMethod = 0x80010002u,  // a response of a method the caller did not ask for
    k_resultTimedOut = 0x80010006u,  // no response within the caller's time limit
    k_resultNotConnected = 0x80010007u,  // no connection, or it ended before the response
    k_resultMalformed = 0x80010008u,  // the response could not be read
    k_resultNotLoggedIn = 0x80030066u,  // an operation that needs a login, without one
    k_resultLoginRefused = 0x80030065u,  // the server refused the access key or the account
};

// Payload kinds of a frame (its first word).
enum FrameKind : std::uint32_t {
    k_frameRequest = 1,  // protocol, call id, method, arguments
    k_frameResponse = 2,  // protocol, call id, method | 0x8000, result code, results
    k_frameNotification = 3,  // source, type, two parameters, text
    k_frameMessage = 4,  // a user message in an any-data holder
};

constexpr std::uint32_t k_responseBit = 0x8000u;

class WireWriter {
public:
    WireWriter& u32(std::uint32_t value);
    WireWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    WireWriter& boolean(bool value);
    // Longer text is cut at the cap, so that what is written can be read back.
    WireWriter& string(std::string_view text);
    WireWriter& raw(std::string_view bytes);

    const std::string& bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }
    // The payload with its length in front.
    std::string frame() const;

private:
    std::string m_bytes;
};

class WireReader {
public:
    explicit WireReader(std::string_view bytes) : m_bytes(bytes) {}

    // Each read fails (false, value untouched, reader failed for good) past the end.
    bool u32(std::uint32_t& value);
    bool i32(std::int32_t& value);
    bool boolean(bool& value);
    bool string(std::string& text);
    bool raw(std::size_t count, std::string_view& bytes);
    // A list count: fails above k_maxListCount or when `minElementBytes` per element would run
    // past the end.
    bool count(std::uint32_t& value, std::size_t minElementBytes);

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_at == m_bytes.size(); }
    std::size_t remaining() const { return m_bytes.size() - m_at; }
    std::string_view rest() const { return m_bytes.substr(m_at); }
    void fail() { m_ok = false; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

}  // namespace kit
