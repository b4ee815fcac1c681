/*
 * Opens and closes file streams and drives the chunked ones. Each call of service moves a listed
 * stream on by at most one chunk, so it has to be called repeatedly until the listener is told of
 * the end or of an error.
 */
#include "Graphics3D/StreamManager.h"

#include <algorithm>

StreamManager& StreamManager::instance() {
    static StreamManager manager;
    return manager;
}

FileStream* StreamManager::open(const char* path, std::uint32_t chunkSize, ReadCompletionListener* listener) {
    auto stream = std::make_unique<FileStream>();
    if (!stream->open(path, chunkSize, listener)) return nullptr;
    if (chunkSize > 0) m_streams.push_back(stream.get());
    // Ownership passes to the caller, who gives the stream back through close; the list only
    // borrows the pointer.
    return stream.release();
}

void StreamManager::close(FileStream* stream) {
    if (!stream) return;
    // Unlisting comes before the delete, so service never meets a freed stream. For a stream that
    // was not listed this does nothing.
    m_streams.remove(stream);
    delete stream;
}

void StreamManager::service() {
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        FileStream& s = **it;
        if (s.m_error != 0) {
            // A failed chunk is reported, not left waiting for ever.
            it = m_streams.erase(it);
            if (s.m_outer) s.m_outer->onReadDone(s.m_error, s.m_bytesRead);
            continue;
        }
        if (!s.m_chunkDone) {
            ++it;
            continue;
        }
        if (s.m_bytesRead >= s.m_fileSize) {
            // Erased before the listener is called, so the iterator stays valid even if the
            // listener closes this stream.
            it = m_streams.erase(it);
            if (s.m_outer) s.m_outer->onReadDone(0, s.m_bytesRead);
            continue;
        }
        // The next chunk lands after the previous one; the last may be shorter.
        s.m_values->seek(s.m_values->position() + s.m_chunkSize);
        // Cleared before the read is issued, so the flag cannot wipe out that read's own
        // completion.
        s.m_chunkDone = false;
        // With chunks of 4096 and 8192 of 10000 bytes in, this asks for the last 1808.
        const std::uint32_t count = std::min(s.m_chunkSize, s.m_fileSize - s.m_bytesRead);
        if (!s.issueRead(s.m_buffer + s.m_bytesRead, count, s.m_bytesRead)) s.m_error = GetLastError();
        ++it;
    }
}

StreamHolder readWholeFile(const std::string& name) {
    StreamHolder stream(StreamManager::instance().open(name.c_str(), 0, nullptr));
    if (stream && !stream->readAll()) stream.reset();
    return stream;
}
