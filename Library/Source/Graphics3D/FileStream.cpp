/*
 * Opens a file, brings its bytes into memory and lets a ResourceCursor walk that memory. The order
 * is open, then startRead, which binds the cursor to the buffer; m_started refuses a second read
 * until an error or close clears it. Without a listener the data is there when startRead returns.
 * With one, ReadFileEx delivers the result later through readCompleted.
 */
#include "Graphics3D/FileStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs in the alertable wait of the thread that issued the read: the record's event field holds
// the listener to tell.
void CALLBACK readCompleted(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
    static_cast<ReadCompletionListener*>(overlapped->hEvent)->onReadDone(error, bytes);
}

}  // namespace

FileStream::FileStream() = default;

FileStream::~FileStream() { close(); }

bool FileStream::open(const char* path, std::uint32_t chunkSize, ReadCompletionListener* listener) {
    if (isOpen() || !path) return false;
    if (chunkSize > 0 && !listener) return false;
    const bool overlapped = listener != nullptr;
    if (overlapped) {
        m_overlapped = std::make_unique<OVERLAPPED>();
        std::memset(m_overlapped.get(), 0, sizeof(OVERLAPPED));
        // ReadFileEx leaves hEvent to the caller, so it carries the listener pointer. It is stored
        // as ReadCompletionListener*, the exact type readCompleted casts back to. In chunked mode
        // the stream listens itself and keeps the caller's listener in m_outer.
        m_overlapped->hEvent = chunkSize > 0 ? static_cast<ReadCompletionListener*>(this) : listener;
        if (chunkSize > 0) m_outer = listener;
    }
    m_file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN | (overlapped ? FILE_FLAG_OVERLAPPED : 0), nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        // issueRead picks the overlapped path by this pointer, so one left behind would turn a
        // later open without a listener into an overlapped read.
        m_overlapped.reset();
        m_outer = nullptr;
        return false;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(m_file, &size);
    m_fileSize = static_cast<std::uint32_t>(size.QuadPart);
    m_chunkSize = std::min(chunkSize, m_fileSize);
    m_path = path;
    m_values = std::make_unique<ResourceCursor>(nullptr, 0, m_path);
    return true;
}

bool FileStream::issueRead(std::uint8_t* at, std::uint32_t count, std::uint32_t offset) {
    if (m_overlapped) {
        m_overlapped->Offset = offset;
        m_overlapped->OffsetHigh = 0;
        return ReadFileEx(m_file, at, count, m_overlapped.get(), readCompleted) != FALSE;
    }
    DWORD read = 0;
    const BOOL ok = ReadFile(m_file, at, count, &read, nullptr);
    m_bytesRead = read;
    return ok != FALSE;
}

bool FileStream::startRead(std::uint8_t* buffer, std::uint32_t maximum) {
    if (!isOpen() || m_started) return false;
    const std::uint32_t toRead = m_chunkSize > 0 ? m_chunkSize : std::min(m_fileSize, maximum);
    // A chunked stream gets room for the whole file: with 10000 bytes and chunks of 4096, the
    // first read brings 4096 into a buffer of 10000.
    m_dataSize = m_chunkSize > 0 ? m_fileSize : toRead;
    if (buffer) {
        m_buffer = buffer;
    } else {
        // Zeroed, so values read before an overlapped read completes are zeros, never stale memory.
        m_ownBuffer = std::make_unique<std::uint8_t[]>(std::max<std::uint32_t>(m_dataSize, 1));
        m_buffer = m_ownBuffer.get();
    }
    // Reset before the read is issued, because a plain read stores its byte count here inside
    // issueRead.
    m_bytesRead = 0;
    m_chunkDone = false;
    if (!issueRead(m_buffer, toRead, 0)) return false;
    // A plain read is complete: the data is what it brought.
    m_values->rebind(m_buffer, m_overlapped ? m_dataSize : m_bytesRead);
    m_started = true;
    return true;
}

std::uint32_t FileStream::seek(std::uint32_t offset) {
    const std::uint32_t position = std::min(offset, m_fileSize);
    m_values->seek(position);
    return m_values->position();
}

std::uint8_t* FileStream::skip(std::uint32_t count) {
    // Summed in 64 bits: position 16 plus 0xFFFFFFFF would wrap to 15 in 32 bits and move the
    // cursor backwards.
    const std::uint64_t target = std::uint64_t{m_values->position()} + count;
    m_values->seek(static_cast<std::uint32_t>(std::min<std::uint64_t>(target, m_fileSize)));
    return cursor();
}

void FileStream::onReadDone(std::uint32_t error, std::uint32_t bytes) {
    if (error != 0) {
        // With m_started cleared, cursor() answers null and startRead may be called again.
        m_error = error;
        m_started = false;
        return;
    }
    m_bytesRead += bytes;
    m_chunkDone = true;
}

void FileStream::close() {
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_overlapped.reset();
    m_outer = nullptr;
    m_ownBuffer.reset();
    m_buffer = nullptr;
    m_values->rebind(nullptr, 0);
    m_started = false;
    m_bytesRead = m_fileSize = m_chunkSize = m_dataSize = m_error = 0;
    m_chunkDone = false;
}
