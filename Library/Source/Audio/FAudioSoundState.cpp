/*
 * Runs a stream decoder on its own thread ahead of the render and tells listeners once that a
 * sound ended. The decoder takes a free token before each push into the circle of slots. The
 * render gives one back with each filled chunk it takes.
 */
#include "Audio/FAudioSoundState.h"

#include "Audio/FSoundAsset.h"

FAudioStreamRing::FAudioStreamRing(FSoundAsset& sound) : m_sound(sound) {
    // One token fewer than slots: chunk 5 reuses slot 0 and needs the token released when chunk 1
    // is taken, so the slot being played is not overwritten.
    for (int i = 0; i < k_slots - 1; ++i) m_free.release();
}

FAudioStreamRing::~FAudioStreamRing() {
    // Set before the release, so a decoder woken in waitFree sees it and stops.
    m_ended = 1;
    m_free.release();
    join();
    for (auto& slot : m_slots) slot.release();
}

void FAudioStreamRing::begin() { start(); }

void FAudioStreamRing::work() {
    try {
        m_sound.streamDecode(*this);
    } catch (...) {
        // Without this, a render waiting in takeFilled would loop forever after a failed decode.
        m_ended = 1;
        throw;
    }
    m_ended = 1;
}

FSharedPtr<FAudioSampleFormat> FAudioStreamRing::currentChunk(bool waitForDecoder) {
    if (m_underrun) {
        if (!takeFilled(waitForDecoder)) return {};
        m_underrun = 0;
        m_free.release();
        ++m_readCount;
    }
    if (m_readCount < 0) return {};
    return m_slots[m_readCount % k_slots];
}

bool FAudioStreamRing::takeFilled(bool waitForDecoder) {
    if (m_filled.wait(0)) return true;
    if (!waitForDecoder) return false;
    for (;;) {
        // Every chunk is announced before the decoder ends: once it has ended, one look is enough.
        const bool ended = m_ended.load() != 0;
        if (m_filled.wait(ended ? 0 : 5)) return true;
        if (ended) return false;
    }
}

bool FAudioStreamRing::waitFree() {
    m_free.wait(INFINITE);
    return !m_ended;
}

void FAudioStreamRing::push(const FSharedPtr<FAudioSampleFormat>& chunk) {
    m_slots[m_writeCount % k_slots] = chunk;
    ++m_writeCount;
    m_filled.release();
}

FAudioSoundState::FAudioSoundState(FSoundAsset& sound) {
    if (!sound.decoded() && sound.hasStreamDecoder()) {
        m_ring = new FAudioStreamRing(sound);
        m_ring->begin();
    }
}

FAudioSoundState::~FAudioSoundState() {
    delete m_ring;
    m_endListeners.clear();
    m_positionListeners.clear();
}

void FAudioSoundState::deliverEnd(FSoundAsset& sound) {
    if (m_endDelivered) return;
    // Set before the calls, so a listener that re-enters returns at once.
    m_endDelivered = 1;
    const auto listeners = m_endListeners;
    for (const FAudioEndListener& listener : listeners) listener(&sound);
}
