// StreamManager: the process's one owner of the streams read in chunks. It issues each next
// chunk and tells the stream's listener when the whole file is in. Used by the thread that loads
// the resources (the completions run in its alertable waits).
#pragma once

#include "Graphics3D/FileStream.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class StreamManager {
public:
    static StreamManager& instance();

    // A stream opened on `path`, or null. Chunked streams (chunk size above 0) are serviced.
    FileStream* open(const char* path, std::uint32_t chunkSize, ReadCompletionListener* listener);
    // Closes and deletes the stream (dropping it from the serviced list).
    void close(FileStream* stream);
    // Issues the next chunk of every stream whose chunk is in; a complete file is reported to its
    // listener (error 0 and the bytes read) and leaves the list, and so does a failed read (its
    // error and the bytes read until then).
    void service();

    std::size_t pendingCount() const { return m_streams.size(); }

private:
    std::list<FileStream*> m_streams;
};

// A stream closed through the manager when it goes.
struct StreamCloser {
    void operator()(FileStream* stream) const { StreamManager::instance().close(stream); }
};
using StreamHolder = std::unique_ptr<FileStream, StreamCloser>;

// The whole file read synchronously, or null when it cannot be opened or read.
StreamHolder readWholeFile(const std::string& name);
