// FileStream: a graphics resource file loaded into memory, whole or in chunks, synchronously or
// with overlapped reads whose completion runs in an alertable wait of the thread that started
// them; then read as little-endian values from the memory copy. Files are opened by plain narrow
// path, not through the file module. A stream is used by one thread (the one that loads).
#pragma once

#include "Graphics3D/ResourceCursor.h"

#include "Win32/Windows.h"

#include <cstdint>
#include <memory>
#include <string>

// Told when an overlapped read is complete (error 0 or a Win32 error, and the bytes read).
class ReadCompletionListener {
public:
    virtual ~ReadCompletionListener() = default;
    virtual void onReadDone(std::uint32_t error, std::uint32_t bytes) = 0;
};

class FileStream : public ReadCompletionListener {
public:
    FileStream();
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // The low 32 bits of the file size.
    std::uint32_t size() const { return m_fileSize; }

    // Typed reads at the cursor. Unlike a raw pointer walk they stop at the end of the data
    // read: a value past it raises the format error naming the file.
    std::uint8_t readU8() { return m_values->readU8(); }
    std::uint16_t readU16() { return m_values->readU16(); }
    std::uint32_t readU32() { return m_values->readU32(); }
    float readFloat() { return m_values->readF32(); }
    void readBytes(void* out, std::uint32_t count) { m_values->readBytes(out, count); }

    // Starts reading the whole file into `buffer` (the caller's, at least size() bytes) or into
    // one of the stream's own.
    bool readAll(std::uint8_t* buffer = nullptr) { return startRead(buffer, m_fileSize); }
    // Starts reading: a chunked stream reads its first chunk, any other min(size, maximum)
    // bytes. False when a read was started already or the system refuses it.
    bool startRead(std::uint8_t* buffer, std::uint32_t maximum);

    std::uint8_t* buffer() const { return m_buffer; }
    // Null until a read started.
    std::uint8_t* cursor() const { return m_started ? m_buffer + m_values->position() : nullptr; }
    // cursor = buffer + min(offset, size); answers min(offset, size).
    std::uint32_t seek(std::uint32_t offset);
    // The cursor moves on by count, but not past the end of the data; answers the new cursor.
    std::uint8_t* skip(std::uint32_t count);

    // Chunk size 0 reads the whole file, overlapped when a listener is given; a chunk size above
    // 0 needs a listener, told once every chunk is in (StreamManager::service).
    bool open(const char* path, std::uint32_t chunkSize, ReadCompletionListener* listener);
    void close();
    bool isOpen() const { return m_file != INVALID_HANDLE_VALUE; }

    // The reader over the data (its position is the cursor); the name is the file's.
    ResourceCursor& values() { return *m_values; }
    const std::string& path() const { return m_path; }

    // The stream's own listener, for chunked reads.
    void onReadDone(std::uint32_t error, std::uint32_t bytes) override;

private:
    friend class StreamManager;

    bool issueRead(std::uint8_t* at, std::uint32_t count, std::uint32_t offset);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::unique_ptr<OVERLAPPED> m_overlapped;
    ReadCompletionListener* m_outer = nullptr;
    std::uint8_t* m_buffer = nullptr;
    std::unique_ptr<std::uint8_t[]> m_ownBuffer;
    std::unique_ptr<ResourceCursor> m_values = std::make_unique<ResourceCursor>(nullptr, 0, std::string());
    bool m_started = false;
    std::uint32_t m_bytesRead = 0;
    std::uint32_t m_fileSize = 0;
    std::uint32_t m_chunkSize = 0;
    std::uint32_t m_dataSize = 0;
    std::uint32_t m_error = 0;
    bool m_chunkDone = false;
    std::string m_path;
};
