// Streams over the entries of a zip archive: the read window on the archive stream
// (FSubStreambuf), the stored-entry stream and the traditional-encryption filter.
#pragma once

#include "Utilities/FInStreambuf.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The three 32-bit key words that start the traditional-encryption key state. They come from
// the program's configuration (the setting "ArchiveKey", 24 hexadecimal digits) and must equal
// those the archives were encrypted with; without them encrypted entries do not open. Secret:
// never log or show them.
struct FZipKeyMaterial {
    std::array<std::uint32_t, 3> words{};

    // Twelve bytes, three little-endian words.
    static FZipKeyMaterial fromBytes(const unsigned char bytes[12]);
    // The configuration form: 24 hexadecimal digits giving the twelve bytes in order. Empty
    // when the text is not of that form.
    static std::optional<FZipKeyMaterial> fromHex(std::string_view text);
};

// Key material as an archive holds it: none when the program has no "ArchiveKey" setting.
using FZipKey = std::optional<FZipKeyMaterial>;

// An opened archive file shared by the archive and every entry stream. A chunk read is a seek
// followed by a read; the lock keeps those of different threads from interleaving.
struct FZipSource : FHeapObject {
    explicit FZipSource(FSharedPtr<FInStreambuf> stream) : m_stream(std::move(stream)) {}

    FSharedPtr<FInStreambuf> m_stream;
    FMutexWindows m_lock;
};

// What a stream maker needs to read one entry.
struct FZipEntryParams {
    FSharedPtr<FZipSource> source;
    std::int64_t dataStart = 0;  // absolute offset of the entry's first data byte
    std::int64_t uncompressedSize = 0;
    std::int64_t compressedSize = 0;  // encryption header included
    std::uint32_t crc = 0;  // CRC-32 of the uncompressed bytes
};

class FSubStreambuf;

// Traditional zip decryption, installed under an entry stream. Not a stream of its own: the
// entry stream reads its chunks through it. Building it consumes the 12-byte header.
class FZipCryptStreambuf : public FHeapObject {
public:
    // `check` is the byte the decrypted header must end with (a wrong key or a damaged entry
    // raises the corrupted-file error).
    FZipCryptStreambuf(FSubStreambuf& stream, const FZipKeyMaterial& key, std::uint8_t check);
    virtual ~FZipCryptStreambuf() = default;

    // Reads `count` bytes through the stream's chunk reader and decrypts them in place.
    virtual void read(char* buffer, std::int64_t count, std::ios_base::openmode mode = std::ios_base::in);
    // Back to the initial keys; re-reads and checks the encryption header.
    virtual void reset();

    // One step of the key schedule with a plain byte.
    static void updateKeys(std::uint32_t keys[3], std::uint8_t plain);

    static constexpr std::int64_t k_headerSize = 12;

private:
    std::uint8_t decryptByte(std::uint8_t cipher);

    std::uint32_t m_keys[3];
    std::uint32_t m_initialKeys[3];
    std::uint8_t m_check;
    FSubStreambuf& m_stream;
};

// A read window on the archive stream. Also checks the CRC-32 of the bytes it delivers, in
// order from the start, when they reach the end of the data. Once a check has failed (the CRC,
// the inflated size, damaged data) the stream delivers nothing more: every later read raises
// the same error.
class FSubStreambuf : public FInStreambuf {
public:
    explicit FSubStreambuf(const FZipEntryParams& params);
    ~FSubStreambuf() override;

    bool isDirect() const override;

    // Reads `count` bytes of the window at the current input position and advances it; a
    // short read raises the corrupted-file error. Any thread; serialised per archive.
    void readChunk(char* buffer, std::int64_t count);

    // Installs the decrypting filter (replacing one already there).
    void setFilter(std::unique_ptr<FZipCryptStreambuf> filter);

    // Window bytes not yet taken.
    std::int64_t inputLeft() const { return m_inputSize - m_inputCurrentPos; }

protected:
    // Reads the next `count` window bytes, through the filter when one is installed.
    void readInput(char* buffer, std::int64_t count);
    // The next `count` window bytes where the archive stream keeps them in memory and no filter
    // is installed, taken without a copy or the archive's lock; null otherwise (nothing taken).
    const char* takeInPlace(std::int64_t count);
    // Feeds bytes delivered at stream position `at` to the CRC check; a mismatch fails the stream.
    void checkDelivered(std::int64_t at, const char* data, std::size_t count);
    // Raises again the error that failed the stream, if one did. The reader's thread.
    void rethrowFailure() const {
        if (m_failure) std::rethrow_exception(m_failure);
    }
    // From a handler, on the reader's thread: the stream fails with the error in flight. The get
    // area gives up what it holds (the bytes past a failed check included) and the error is
    // rethrown.
    [[noreturn]] void failWithCurrentError();

    FSharedPtr<FZipSource> m_source;
    std::int64_t m_inputStart;
    std::int64_t m_inputCurrentPos = 0;
    std::int64_t m_inputSize;
    std::unique_ptr<FZipCryptStreambuf> m_filter;

private:
    std::exception_ptr m_failure;
    std::uint32_t m_expectedCrc;
    std::uint32_t m_crc = 0;
    std::int64_t m_crcPos = 0;
};

// A stored (uncompressed) entry.
class FZipStoredStreambuf : public FSubStreambuf {
public:
    explicit FZipStoredStreambuf(const FZipEntryParams& params);

    void start() override {}

protected:
    int_type underflow() override;
    std::int64_t seekTo(std::int64_t target) override;

private:
    std::vector<char> m_buffer;
    std::size_t m_capacity;
};
