/*
 * Carries one load from opening the file to a ready or failed state. Without a listener loadWhole
 * does every step itself; with one it returns early, readDone parses the record, and finishLoad
 * must follow to close the stream and mark the load ready.
 */
#include "Graphics3D/StagedFileLoad.h"

#include "Graphics3D/StreamManager.h"

void StagedFileLoad::closeStream() {
    if (m_stream) StreamManager::instance().close(m_stream);
    m_stream = nullptr;
}

void StagedFileLoad::loadWhole(const std::string& name, ReadCompletionListener* listener) {
    m_loadState = k_loadIdle;
    m_stream = StreamManager::instance().open(name.c_str(), 0, listener);
    if (!m_stream) {
        m_loadState = k_loadFailed;
        return;
    }
    // Set before the read starts, because readDone fails the load in any other state.
    m_loadState = k_loadLoading;
    if (!m_stream->readAll()) {
        m_loadState = k_loadFailed;
        closeStream();
        return;
    }
    if (listener) return;  // readDone goes on
    try {
        m_stream->seek(0);
        parseRecord(m_stream->values());
    } catch (...) {
        m_loadState = k_loadFailed;
        closeStream();
        throw;
    }
    closeStream();
    m_loadState = k_loadReady;
}

void StagedFileLoad::readDone(std::uint32_t error) {
    if (error != 0 || m_loadState != k_loadLoading) {
        m_loadState = k_loadFailed;
        return;
    }
    try {
        // The record is parsed from the start of the buffer, wherever the cursor stands.
        m_stream->seek(0);
        parseRecord(m_stream->values());
    } catch (...) {
        // Completions run inside a wait: a malformed record fails the resource there and is
        // raised to the loading thread.
        m_loadState = k_loadFailed;
        throw;
    }
    m_loadState = k_loadRead;
}

void StagedFileLoad::finishLoad() {
    closeStream();
    m_loadState = k_loadReady;
}
