/*
 * Delivers the bytes of a stored archive entry, decrypting them when a filter is installed and
 * checking their CRC-32 on the way. underflow fills its buffer through readInput, which calls
 * readChunk directly or through the filter. m_inputCurrentPos counts archive bytes, encryption
 * header included, while m_currentEback and m_crcPos count uncompressed ones. The filter's keys
 * depend on every byte before, so encrypted data must be read in order from the header.
 */
#include "Modules/Files/FZipStreambuf.h"

#include "Modules/Files/FCrc32.h"
#include "Utilities/FDebug.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// Key material

FZipKeyMaterial FZipKeyMaterial::fromBytes(const unsigned char bytes[12]) {
    FZipKeyMaterial key;
    for (int w = 0; w < 3; ++w) {
        const unsigned char* b = bytes + 4 * w;
        key.words[w] =
            std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    return key;
}

std::optional<FZipKeyMaterial> FZipKeyMaterial::fromHex(std::string_view text) {
    if (text.size() != 24) return std::nullopt;
    unsigned char bytes[12];
    for (std::size_t i = 0; i < 24; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // The even digit is written first as the high half, which also initialises the byte before
        // the odd digit is or-ed in: "1F" gives 0x10, then 0x1F.
        bytes[i / 2] = static_cast<unsigned char>(i % 2 ? (bytes[i / 2] | digit) : digit << 4);
    }
    return fromBytes(bytes);
}

// Decrypting filter

namespace {

// One table step of CRC-32, without the inversions before and after that zlib's crc32() applies.
std::uint32_t crc32Step(std::uint32_t crc, std::uint8_t byte) {
    static const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

FZipCryptStreambuf::FZipCryptStreambuf(FSubStreambuf& stream, const FZipKeyMaterial& key, std::uint8_t check)
    : m_check(check), m_stream(stream) {
    for (int i = 0; i < 3; ++i) m_initialKeys[i] = key.words[i];
    reset();
}

void FZipCryptStreambuf::updateKeys(std::uint32_t keys[3], std::uint8_t plain) {
    keys[0] = crc32Step(keys[0], plain);
    // Each word feeds the next, so the order matters: this takes the new keys[0], and the next
    // line the top byte of the new keys[1]. The arithmetic wraps at 32 bits.
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = crc32Step(keys[2], static_cast<std::uint8_t>(keys[1] >> 24));
}

std::uint8_t FZipCryptStreambuf::decryptByte(std::uint8_t cipher) {
    // With m_keys[2] = 0x12340100, temp is 258, 258 * 259 is 66822 (0x10506), and the mask is its
    // second byte, 5: cipher 0x41 becomes 0x44. The product of two 16-bit factors fits in 32 bits.
    const std::uint32_t temp = (m_keys[2] | 2) & 0xFFFF;
    const std::uint8_t plain = cipher ^ static_cast<std::uint8_t>((temp * (temp ^ 1)) >> 8);
    updateKeys(m_keys, plain);
    return plain;
}

// The window must stand at the encryption header when this is called. All twelve bytes are
// decrypted, though only the last is compared, because they advance the keys to their state at the
// first data byte.
void FZipCryptStreambuf::reset() {
    std::memcpy(m_keys, m_initialKeys, sizeof m_keys);
    char header[k_headerSize];
    m_stream.readChunk(header, k_headerSize);
    std::uint8_t last = 0;
    for (char& c : header) last = decryptByte(static_cast<std::uint8_t>(c));
    if (last != m_check)
        F_RAISE(9, "Wrong key or damaged entry: check byte (" << unsigned(last) << ") == expected ("
                                                              << unsigned(m_check) << ")");
}

void FZipCryptStreambuf::read(char* buffer, std::int64_t count, std::ios_base::openmode mode) {
    if (!(mode & std::ios_base::in)) return;
    m_stream.readChunk(buffer, count);
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = static_cast<char>(decryptByte(static_cast<std::uint8_t>(buffer[i])));
}

// Read window

FSubStreambuf::FSubStreambuf(const FZipEntryParams& params)
    : FStreambufInterface(params.uncompressedSize),
      m_source(params.source),
      m_inputStart(params.dataStart),
      m_inputSize(params.compressedSize),
      m_expectedCrc(params.crc) {}

FSubStreambuf::~FSubStreambuf() = default;

bool FSubStreambuf::isDirect() const { return m_filter ? false : m_source->m_stream->isDirect(); }

void FSubStreambuf::setFilter(std::unique_ptr<FZipCryptStreambuf> filter) { m_filter = std::move(filter); }

void FSubStreambuf::readChunk(char* buffer, std::int64_t count) {
    if (count > inputLeft()) F_RAISE(9, "sgetn (" << inputLeft() << ") == size (" << count << ")");
    FScopedLock lock(m_source->m_lock);
    FInStreambuf& source = *m_source->m_stream;
    // Other entries move the shared archive stream, so every chunk seeks afresh: a window starting
    // at 1000 with 200 bytes taken seeks to 1200.
    const std::int64_t at = source.pubseekpos(m_inputStart + m_inputCurrentPos, std::ios_base::in);
    if (at != m_inputStart + m_inputCurrentPos)
        F_RAISE(9, "pubseekpos (" << at << ") == m_inputStart (" << m_inputStart << ") + m_inputCurrentPos ("
                                  << m_inputCurrentPos << ")");
    const std::int64_t got = source.sgetn(buffer, count);
    if (got != count) F_RAISE(9, "sgetn (" << got << ") == size (" << count << ")");
    m_inputCurrentPos += count;
}

void FSubStreambuf::readInput(char* buffer, std::int64_t count) {
    if (m_filter) {
        m_filter->read(buffer, count);
    } else {
        readChunk(buffer, count);
    }
}

const char* FSubStreambuf::takeInPlace(std::int64_t count) {
    if (m_filter || count > inputLeft()) return nullptr;
    const char* bytes = m_source->m_stream->bytesInPlace(m_inputStart + m_inputCurrentPos, count);
    if (bytes) m_inputCurrentPos += count;
    return bytes;
}

void FSubStreambuf::checkDelivered(std::int64_t at, const char* data, std::size_t count) {
    const std::int64_t end = at + static_cast<std::int64_t>(count);
    if (at > m_crcPos || end <= m_crcPos) return;  // after a skip, or already checked
    // Skips what was counted earlier: with m_crcPos at 100 and 50 bytes delivered at 80, from is
    // 20 and the last 30 bytes are added.
    const std::size_t from = static_cast<std::size_t>(m_crcPos - at);
    m_crc = FCrc32::update(m_crc, data + from, count - from);
    m_crcPos = end;
    if (m_crcPos == m_dataSize && m_crc != m_expectedCrc) {
        // Thrown and caught on the spot because failWithCurrentError stores the exception in
        // flight and rethrows it.
        try {
            F_RAISE(9, "Damaged entry: crc (" << m_crc << ") == expected (" << m_expectedCrc << ")");
        } catch (...) {
            failWithCurrentError();
        }
    }
}

void FSubStreambuf::failWithCurrentError() {
    m_failure = std::current_exception();
    // Taken before setg moves the start of the get area to gptr(), so that the stream position is
    // kept.
    m_currentEback = position();
    setg(gptr(), gptr(), gptr());
    throw;
}

// Stored entry

FZipStoredStreambuf::FZipStoredStreambuf(const FZipEntryParams& params)
    : FStreambufInterface(params.uncompressedSize),
      FSubStreambuf(params),
      m_capacity(params.compressedSize < 32768 ? static_cast<std::size_t>(params.compressedSize) + k_putBack
                                               : 32768 + k_putBack) {}

FZipStoredStreambuf::int_type FZipStoredStreambuf::underflow() {
    rethrowFailure();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_buffer.empty()) m_buffer.resize(m_capacity);
    char* buffer = m_buffer.data();
    const std::size_t keep = keepPutBack(buffer);
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(m_capacity - keep), inputLeft());
    if (count <= 0) {
        setg(buffer, buffer + keep, buffer + keep);
        return traits_type::eof();
    }
    readInput(buffer + keep, count);
    // Set before the check: if the CRC fails, failWithCurrentError finds gptr() at the first new
    // byte and drops the whole chunk undelivered.
    setg(buffer, buffer + keep, buffer + keep + count);
    checkDelivered(m_currentEback + static_cast<std::int64_t>(keep), buffer + keep, static_cast<std::size_t>(count));
    return traits_type::to_int_type(*gptr());
}

std::int64_t FZipStoredStreambuf::seekTo(std::int64_t target) {
    if (seekInGetArea(target)) return target;
    char* buffer = m_buffer.data();
    // In an unencrypted stored entry the data offset is also the window offset, so one jump
    // reaches the target; the emptied get area forces a refill there.
    if (!m_filter) {
        setg(buffer, buffer, buffer);
        m_currentEback = target;
        m_inputCurrentPos = target;
        return target;
    }
    // Encrypted: the key state only runs forward, so going back starts again from the header.
    if (target < position()) {
        setg(buffer, buffer, buffer);
        m_currentEback = 0;
        // Must precede reset(), which reads the header from here. Going from 5000 back to 100
        // re-reads the 12 header bytes, then skips 100 data bytes.
        m_inputCurrentPos = 0;
        m_filter->reset();
    }
    return skipTo(target);
}
