// StagedFileLoad: the load in steps shared by the resources whose record is read whole from one
// file (scene nodes, effect materials). Synchronously the record is parsed at once; overlapped,
// the owner's completion (onReadDone) hands over to readDone, which parses it. The load state
// changes atomically because completions run in the loading thread's alertable waits.
#pragma once

#include "Graphics3D/GraphicsResource.h"

#include <atomic>
#include <cstdint>
#include <string>

class ResourceCursor;

class StagedFileLoad {
public:
    std::atomic<std::int32_t> m_loadState{k_loadIdle};

protected:
    ~StagedFileLoad() { closeStream(); }

    // Opens `name` and reads it whole. Without a listener the record is parsed at once (ready,
    // the stream closed); with one, the listener's completion goes on with readDone. A file that
    // cannot be opened or read fails the load; a malformed record fails it and raises.
    void loadWhole(const std::string& name, ReadCompletionListener* listener);
    // The overlapped read is complete: the record is parsed (read, the stream kept until
    // finishLoad), or the load fails. A malformed record fails the load and raises.
    void readDone(std::uint32_t error);
    // The record is read and what it depends on is ready: ready, the stream closed.
    void finishLoad();
    void closeStream();

    // Reads the record from the start of the file's values.
    virtual void parseRecord(ResourceCursor& values) = 0;

private:
    FileStream* m_stream = nullptr;
};
