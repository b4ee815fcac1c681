#include "Audio/FSoundAsset.h"

#include "Modules/FAssetLoader.h"
#include "Modules/FEngine.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"

#include <cmath>

std::int32_t effectiveVolume(const FAudioMixParams& block) {
    if (block.m_volume == 0) return 0;
    if (!block.m_next) return block.m_volume;
    return (effectiveVolume(*block.m_next) * block.m_volume) >> 6;
}

FSoundAsset::FSoundAsset() = default;

FSoundAsset::~FSoundAsset() {
    m_decoded.release();
    m_keptSource.release();
}

int FSoundAsset::loaderSlotOf(const FString& extension) {
    if (extension == FString(u".gwsample")) return FEngine::k_slotLoaderSample;
    if (extension == FString(u".vorbis")) return FEngine::k_slotLoaderVorbis;
    return -1;  // ".speex" has a slot that no module fills; other extensions have none
}

void FSoundAsset::readRecordData(FInStreambuf& in) { m_length = in.readS32(); }

void FSoundAsset::resolveLoader() {
    if (loader()) return;
    const int slot = loaderSlotOf(FFile::extensionOf(fileName()));
    if (slot >= 0) setLoader(getService<FAssetLoaderService>(static_cast<FEngine::Slot>(slot)));
}

void FSoundAsset::releaseData(bool) {
    m_decoded.release();
    FScopedLock guard(m_sourceLock);
    m_streamDecoder = nullptr;
    m_keptSource.release();
}

void FSoundAsset::makeComponent(FAudioMixParams& block) {
    load();
    block.m_soundState = makeSharedPtr<FAudioSoundState>(*this);
    if (!block.m_soundState) throw std::bad_alloc();
}

std::int32_t FSoundAsset::pitchStep(std::int32_t note, std::int32_t fineTune, double sourceRate, double destinationRate) {
    if (destinationRate <= 0) return 65536;
    const double semitones = fineTune / 128.0 + note - 48;
    return static_cast<std::int32_t>(std::pow(2.0, semitones / 12.0) * sourceRate / destinationRate * 65536.0);
}

void FSoundAsset::setStreamDecoder(StreamDecoder decoder, const FInStreamPtr& source) {
    FScopedLock guard(m_sourceLock);
    m_streamDecoder = decoder;
    m_keptSource = source;
    m_sourceOut = false;
}

void FSoundAsset::streamDecode(FAudioStreamRing& ring) {
    StreamDecoder decoder = nullptr;
    {
        FScopedLock guard(m_sourceLock);
        decoder = m_streamDecoder;
    }
    if (decoder) decoder(*this, ring);
}

FInStreamPtr FSoundAsset::reserveSource() {
    {
        FScopedLock guard(m_sourceLock);
        if (!m_sourceOut && m_keptSource) {
            m_sourceOut = true;
            return m_keptSource;
        }
    }
    // Another voice streams this sound: this one reads the file again through a stream of its own.
    auto* files = getService<FFileSystemService>(FEngine::k_slotFileSystem);
    if (!files || fileName().empty()) return {};
    const auto result = makeAsyncResult<FInStreambuf>();
    files->open(result, fileName());
    if (!FAsyncResult::wait(result)) return {};
    return result;
}

FSoundSourceReservation::FSoundSourceReservation(FSoundAsset& sound) : m_sound(sound), m_source(sound.reserveSource()) {
    if (!m_source) F_LOG(Warn) << "Audio Stream already reserved for asset ID " << static_cast<int>(sound.m_id);
}

void FSoundAsset::returnSource(const FInStreamPtr& source) {
    FScopedLock guard(m_sourceLock);
    if (source == m_keptSource) m_sourceOut = false;
}

void FSoundAsset::prime(FAudioSoundState& state, const FAudioSampleFormat& source) {
    if (state.m_primed) return;
    FAudioCursor& cursor = state.m_cursor;
    cursor.m_out = state.m_frames[state.m_pairSelect];
    source.fetch(cursor);
    cursor.m_out = state.m_frames[state.m_pairSelect ^ 1];
    source.fetch(cursor);
    state.m_primed = 1;
}

void FSoundAsset::interpolate(FAudioSoundState& state, const FAudioSampleFormat& source,
                              FAudioSampleFormat& destination, FAudioRange& range, std::int32_t& remaining,
                              std::int32_t step) {
    if (destination.m_silent) {
        destination.clearFrames(0, destination.m_capacity);
        destination.m_silent = 0;
    }
    prime(state, source);
    FAudioCursor& cursor = state.m_cursor;
    bool fetched = true;
    while (remaining > 0 && fetched) {
        const std::int64_t f = state.m_phase & 0xFFFF;
        const std::int32_t* previous = state.m_frames[state.m_pairSelect];
        const std::int32_t* next = state.m_frames[state.m_pairSelect ^ 1];
        const auto left = static_cast<std::int32_t>((next[0] * f + previous[0] * (65535 - f)) >> 16);
        const auto right = static_cast<std::int32_t>((previous[1] * (65535 - f) + next[1] * f) >> 16);
        destination.writeFrame(range.m_start + range.m_done, left, right);
        ++range.m_done;
        if (range.m_writeCursor != 0) range.m_writeCursor += 1 << destination.m_frameShift;
        --remaining;
        const std::int64_t phase = (state.m_phase & 0xFFFF) + static_cast<std::int64_t>(step);
        state.m_phase = static_cast<std::int32_t>(phase & 0xFFFF);
        const std::int64_t n = phase >> 16;
        if (n == 1) {
            state.m_pairSelect ^= 1;
            cursor.m_out = state.m_frames[state.m_pairSelect ^ 1];
            fetched = source.fetch(cursor);
        } else if (n >= 2) {
            if (n > 2) fetched = source.skip(cursor, static_cast<std::int32_t>(n - 2));
            if (fetched) {
                cursor.m_out = state.m_frames[state.m_pairSelect];
                fetched = source.fetch(cursor);
                cursor.m_out = state.m_frames[state.m_pairSelect ^ 1];
                if (fetched) fetched = source.fetch(cursor);
            }
        }
    }
    if (FAudioVolume* volume = destination.m_volume; volume && volume->m_declickFrames == 0) {
        volume->m_lastLeft = destination.m_pendingLeft;
        volume->m_lastRight = destination.m_pendingRight;
    }
}

void FSoundAsset::skipOver(FAudioSoundState& state, const FAudioSampleFormat& source, FAudioRange& range,
                           std::int32_t& remaining, std::int32_t step) {
    prime(state, source);
    FAudioCursor& cursor = state.m_cursor;
    while (remaining > 0) {
        const std::int32_t piece = std::min(remaining, 32766);
        const std::int64_t phase = (state.m_phase & 0xFFFF) + static_cast<std::int64_t>(piece) * step;
        state.m_phase = static_cast<std::int32_t>(phase & 0xFFFF);
        const std::int64_t n = phase >> 16;
        remaining -= piece;
        range.m_done += piece;
        bool ok = true;
        if (n > 2) ok = source.skip(cursor, static_cast<std::int32_t>(std::min<std::int64_t>(n - 2, 0x7FFFFFFF)));
        if (ok) {
            cursor.m_out = state.m_frames[state.m_pairSelect];
            ok = source.fetch(cursor);
            if (ok) {
                cursor.m_out = state.m_frames[state.m_pairSelect ^ 1];
                ok = source.fetch(cursor);
            }
        }
        if (!ok) return;
    }
}

void FSoundAsset::finishSilent(FAudioSampleFormat& destination, FAudioRange& range) {
    destination.finishWithSilence(range);
}

void FSoundAsset::render(FAudioMixParams& block) {
    FAudioSoundState* state = block.soundState();
    FAudioSampleFormat* destination = block.format();
    FAudioRange* range = block.range();
    if (!destination || !range) return;
    if (!state) {
        finishSilent(*destination, *range);
        return;
    }
    FAudioCursor& cursor = state->m_cursor;
    cursor.m_master = effectiveVolume(block);
    cursor.applyGains();

    std::int32_t remaining = range->m_count - range->m_done;
    const FAudioSampleFormat* previousSource = nullptr;
    FSharedPtr<FAudioSampleFormat> chunk;
    while (remaining > 0) {
        const FAudioSampleFormat* source = m_decoded.get();
        if (!source) {
            if (FAudioStreamRing* ring = state->m_ring) {
                chunk = ring->currentChunk();
                source = chunk.get();
                if (!source) {
                    if (ring->m_ended) state->deliverEnd(*this);
                    break;
                }
            } else {
                // Nothing can ever come of this sound: say so once, and let waiters go at once.
                if (!m_missingReported) {
                    m_missingReported = true;
                    F_LOG(Warn) << "sound " << fileName() << " has no decoder; it ends at once";
                }
                state->deliverEnd(*this);
                break;
            }
        }
        if (source == previousSource) break;
        if (source == m_decoded.get() && cursor.m_position >= source->m_capacity) {
            state->deliverEnd(*this);
            break;
        }
        previousSource = source;
        if (m_loop && cursor.m_loopMode != 1) {
            cursor.m_loopMode = 1;
            cursor.m_loopStart = m_loopStart;
            cursor.m_loopEnd = m_loopStart + m_loopLength - 1;
        }
        const std::int32_t step = pitchStep(state->m_note, state->m_fineTune, source->m_rate, destination->m_rate);
        const std::int32_t before = cursor.m_position;
        const std::int32_t passStart = range->m_start + range->m_done;
        const bool audible = cursor.m_master * cursor.m_volume >= 64 && !source->m_silent &&
                             static_cast<std::int64_t>(range->m_count) + cursor.m_position >= 0;
        if (audible) {
            interpolate(*state, *source, *destination, *range, remaining, step);
        } else {
            if (!destination->m_silent) destination->silenceRange(*range);
            skipOver(*state, *source, *range, remaining, step);
        }
        if (!state->m_positionListeners.empty()) {
            FAudioMixParams& root = block.root();
            FAudioPosition* position = root.m_position.get();
            const std::int32_t time =
                position ? position->timeUntilHeard(static_cast<std::int64_t>(position->m_frames) + passStart) : 0;
            const auto listeners = state->m_positionListeners;
            for (const FAudioPositionListener& listener : listeners)
                listener(this, before, cursor.m_position, time);
        }
        if (remaining > 0 && state->m_ring) state->m_ring->m_underrun = 1;
        if (source == m_decoded.get() && cursor.m_position >= source->m_capacity) {
            state->deliverEnd(*this);
            break;
        }
    }
    if (range->m_done < range->m_count) finishSilent(*destination, *range);
}
