/*
 * Plays a sound at a given pitch and volume into an output range, from samples decoded whole or
 * from the chunks of a stream ring. render refreshes the gains, picks the source, works out the
 * step and hands over to interpolate, or to skipOver when nothing would be heard; what remains of
 * the range becomes silence. Both work on the FAudioSoundState: a cursor into the source, a 16-bit
 * phase, and two fetched frames whose slots swap roles. prime fills these slots before first use.
 * The stream decoder and its source are shared between threads under m_sourceLock.
 */
#include "Audio/FSoundAsset.h"

#include "Audio/FAudioKernels.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Modules/Core/FEngine.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"

#include <cmath>
#include <cstring>

// Multiplies the volumes from this block up through its parents, with 64 as full: 32 inside a
// parent of 32 gives 16. The shift rounds down at each level, so very small products become 0.
std::int32_t effectiveVolume(const FAudioMixParams& block) {
    if (block.m_volume == 0) return 0;
    if (!block.m_next) return block.m_volume;
    return (effectiveVolume(*block.m_next) * block.m_volume) >> 6;
}

FSoundAsset::FSoundAsset() {
    if (auto link = debugLink()) link->assetType(this);
}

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
    // A loader once set is kept; otherwise the file's extension chooses the slot, and an unknown
    // extension leaves the sound without a loader.
    if (loader()) return;
    const int slot = loaderSlotOf(FFile::extensionOf(fileName()));
    if (slot >= 0) setLoaderFromSlot(static_cast<FEngine::Slot>(slot));
}

void FSoundAsset::releaseData(bool) {
    m_decoded.release();
    // Decoder and source are cleared together under the lock, because streamDecode and
    // reserveSource may read them from another thread.
    FScopedLock guard(m_sourceLock);
    m_streamDecoder = nullptr;
    m_keptSource.release();
}

void FSoundAsset::makeComponent(FAudioMixParams& block) {
    // Loading comes before the state is built from this sound, so the state's constructor sees the
    // loaded asset.
    load();
    block.m_soundState = makeSharedPtr<FAudioSoundState>(*this);
    if (!block.m_soundState) throw std::bad_alloc();
}

// How far the source moves per output frame, in 16.16 fixed point. Note 48 at equal rates gives
// 65536 (1.0), note 60 gives 131072, and note 48 from 22050 to 44100 gives 32768. A fine tune of
// 128 is one semitone.
std::int32_t FSoundAsset::pitchStep(std::int32_t note, std::int32_t fineTune, double sourceRate,
                                    double destinationRate) {
    // Without a usable output rate the sound advances one source frame per output frame instead of
    // dividing by zero.
    if (destinationRate <= 0) return 65536;
    const double semitones = fineTune / 128.0 + note - 48;
    return static_cast<std::int32_t>(std::pow(2.0, semitones / 12.0) * sourceRate / destinationRate * 65536.0);
}

void FSoundAsset::setStreamDecoder(StreamDecoder decoder, const FInStreamPtr& source) {
    FScopedLock guard(m_sourceLock);
    m_streamDecoder = decoder;
    m_keptSource = source;
    // The new source has not been lent out, whatever became of the one before.
    m_sourceOut = false;
}

void FSoundAsset::streamDecode(FAudioStreamRing& ring) {
    StreamDecoder decoder = nullptr;
    {
        FScopedLock guard(m_sourceLock);
        // Copied under the lock but called outside it: a decoder runs for long, and reserveSource
        // and returnSource take the same lock.
        decoder = m_streamDecoder;
    }
    if (decoder) decoder(*this, ring);
}

// Lends the kept stream to the first caller and opens a separate one for others. The stream has a
// single read position, so two decoders on it would disturb each other. An empty result means that
// no stream could be had.
FInStreamPtr FSoundAsset::reserveSource() {
    {
        FScopedLock guard(m_sourceLock);
        if (!m_sourceOut && m_keptSource) {
            m_sourceOut = true;
            return m_keptSource;
        }
    }
    // Another voice streams this sound: this one reads the file again through a stream of its own
    // rather than failing with "Audio Stream already reserved": one sound may well play on two
    // voices at once (a cross-fade back to a background that is still fading out).
    const auto result = makeAsyncResult<FInStreambuf>();
    {
        // The file system service is held just long enough to start the opening, and is let go
        // before the wait below.
        const FServiceUse<FFileSystemService> files(FEngine::k_slotFileSystem);
        if (!files || fileName().empty()) return {};
        files->open(result, fileName());
    }
    if (!FAsyncResult::wait(result)) return {};
    return result;
}

FSoundSourceReservation::FSoundSourceReservation(FSoundAsset& sound) : m_sound(sound), m_source(sound.reserveSource()) {
    // A failed reservation is logged and not raised; m_source is then empty.
    if (!m_source) F_LOG(Warn) << "Audio Stream already reserved for asset ID " << static_cast<int>(sound.m_id);
}

void FSoundAsset::returnSource(const FInStreamPtr& source) {
    FScopedLock guard(m_sourceLock);
    // Only the kept stream is marked as back. A separately opened one, or one replaced by
    // setStreamDecoder in the meantime, must not release the loan of the current source.
    if (source == m_keptSource) m_sourceOut = false;
}

// Fetches the first two frames: the previous one into the slot m_pairSelect names, the next one
// into the other. It runs once per state; a second run would fetch two further frames and skip
// part of the sound.
void FSoundAsset::prime(FAudioSoundState& state, const FAudioSampleFormat& source) {
    if (state.m_primed) return;
    FAudioCursor& cursor = state.m_cursor;
    cursor.m_out = state.m_frames[state.m_pairSelect];
    source.fetch(cursor);
    cursor.m_out = state.m_frames[state.m_pairSelect ^ 1];
    source.fetch(cursor);
    state.m_primed = 1;
}

namespace {

// The most source frames one kernel run advances over.
constexpr std::int32_t k_runFrames = 512;

// The interpolating loop of the common case: 16-bit source frames into a 32-bit stereo bus with
// no declick running; frame for frame what the general loop writes. The state is kept in locals
// for the loop: the bus is written through byte pointers, after which the compiler would read
// every field of the state again.
template <int Channels>
void interpolateIntoBus(FAudioSoundState& state, const FAudioSampleFormat& source, FAudioSampleFormat& destination,
                        FAudioRange& range, std::int32_t& remaining, std::int32_t step) {
    // Worked on as a copy and written back at the end. Code in between that uses state.m_cursor,
    // such as the skip below, has to copy it out and in again.
    FAudioCursor cursor = state.m_cursor;
    // fetch for this source, on copies of its fields.
    const std::uint8_t* const start = source.frameAt(0);
    const std::int32_t first = source.m_firstFrame;
    const std::int32_t frames = source.m_capacity;
    const bool silentSource = source.m_silent || !source.m_base;
    const auto inside = [&](std::int32_t position) { return position - first >= 0 && position - first < frames; };
    // Reads one frame, scales it and moves the cursor. The answer tells whether a further frame
    // can follow. With both gains 0, or outside the source, it gives silence but still advances,
    // so timing does not depend on volume.
    const auto fetch = [&](std::int32_t& left, std::int32_t& right) {
        if ((cursor.m_leftGain == 0 && cursor.m_rightGain == 0) || !inside(cursor.m_position) || silentSource) {
            left = right = 0;
            cursor.m_silentFrame = 1;
        } else {
            cursor.m_silentFrame = 0;
            std::int16_t frame[Channels];
            std::memcpy(frame, start + static_cast<std::int64_t>(cursor.m_position - first) * Channels * 2,
                        sizeof frame);
            // A gain of 4096 is 1. The product is 64 bits wide, since a 16-bit sample times a
            // larger gain could exceed 32. For a mono source, frame[Channels - 1] below is the
            // same sample, so it feeds both sides.
            left = static_cast<std::int32_t>((static_cast<std::int64_t>(cursor.m_leftGain) * frame[0]) >> 12);
            right =
                static_cast<std::int32_t>((static_cast<std::int64_t>(cursor.m_rightGain) * frame[Channels - 1]) >> 12);
        }
        // Tested before the step, so the frame at the loop end is still played. When applyLoop
        // answers true, the normal step is left out and the fetch counts as successful.
        if (FAudioSampleFormat::applyLoop(cursor)) return true;
        cursor.m_position += cursor.m_step;
        return inside(cursor.m_position);
    };
    const int select = state.m_pairSelect;
    // The previous and the next frame; `flips` counts how often the slots swapped roles, `last`
    // is the slot the last fetch wrote (relative to the slots at the start).
    std::int32_t previousLeft = state.m_frames[select][0], previousRight = state.m_frames[select][1];
    std::int32_t nextLeft = state.m_frames[select ^ 1][0], nextRight = state.m_frames[select ^ 1][1];
    // Only the parity of the swaps matters, so 0 and 1 are enough. last stays -1 if nothing is
    // fetched, and the cursor's output pointer is then left alone.
    int flips = 0;
    int last = -1;
    std::int64_t phase = state.m_phase & 0xFFFF;
    // The caller checked that the range lies in the bus.
    std::int32_t* const begin = reinterpret_cast<std::int32_t*>(destination.frameAt(range.m_start + range.m_done));
    std::int32_t* const end = begin + 2 * static_cast<std::int64_t>(remaining);
    std::int32_t* out = begin;
    // Start from the pending values, so that these are kept if the loop writes no frame.
    std::int32_t left = destination.m_pendingLeft;
    std::int32_t right = destination.m_pendingRight;
    bool fetched = true;
    // A run of output frames whose fetches all lie inside the source and meet no loop end goes to
    // the kernels whole: the fetched frames scaled at once, then the resampler over them.
    // fetchedFrames holds the previous and next pair, then the pairs fetched after them.
    std::int32_t fetchedFrames[2 * (k_runFrames + 2)];
    // Answers how many output frames the kernels may produce at once, or 0 when the next frame
    // needs the single-frame path: a silent source, a cursor step other than 1, a negative pitch
    // step, or a position outside the source.
    const auto plainRun = [&]() -> std::int32_t {
        if (silentSource || cursor.m_step != 1 || step < 0) return 0;
        const std::int32_t offset = cursor.m_position - first;
        if (offset < 0 || offset >= frames) return 0;
        // The most frames the run may advance over: the position stays inside after each step,
        // and no step starts at the loop end while the loop rules apply.
        std::int64_t most = std::min(frames - 1 - offset, k_runFrames);
        // With the loop end at 1499 and the position at 1490, at most 9 frames are taken; the loop
        // end itself is left to fetch, which applies the loop.
        if (cursor.m_loopMode != 0 && !cursor.m_loopLatch && cursor.m_loopEnd >= cursor.m_position)
            most = std::min<std::int64_t>(most, cursor.m_loopEnd - cursor.m_position);
        const std::int64_t wanted = (end - out) / 2;
        // The largest run whose advance does not exceed most. For most 10, phase 0 and step 98304
        // (1.5) it is 720895 / 98304 = 7, and 7 x 1.5 = 10.5 advances 10 frames. A step of 0
        // advances nothing and would divide by zero, so it takes the whole rest.
        return static_cast<std::int32_t>(step == 0 ? wanted
                                                   : std::min(wanted, (((most + 1) << 16) - 1 - phase) / step));
    };
    while (out != end && fetched) {
        if (const std::int32_t run = plainRun(); run > 0) {
            const std::int64_t reached = phase + static_cast<std::int64_t>(run) * step;
            const auto advance = static_cast<std::int32_t>(reached >> 16);
            const FAudioKernels& kernels = audioKernels();
            // The buffer is bounded by source frames, not output frames: at most k_runFrames are
            // fetched behind these two pairs, however long a slow run is.
            fetchedFrames[0] = previousLeft;
            fetchedFrames[1] = previousRight;
            fetchedFrames[2] = nextLeft;
            fetchedFrames[3] = nextRight;
            // The cursor points at the frame to be fetched next, the one after nextLeft and
            // nextRight, so the scaled frames continue the buffer without a gap.
            kernels.gainFrames(reinterpret_cast<const std::int16_t*>(start) + (cursor.m_position - first) * Channels,
                               Channels, advance, cursor.m_leftGain, cursor.m_rightGain, fetchedFrames + 4);
            kernels.interpolate(fetchedFrames, static_cast<std::int32_t>(phase), step, run, out);
            out += 2 * run;
            left = out[-2];
            right = out[-1];
            phase = reached & 0xFFFF;
            // Advances of one frame swap the slots' roles: every advance below 1.0 a step, the
            // single ones between 1.0 and 2.0, none above.
            const std::int32_t whole = step >> 16;
            // Between 1.0 and 2.0 an output frame advances by one or two source frames. With a
            // ones and b twos, a + b = run and a + 2b = advance, so a = 2 x run - advance: a run
            // of 7 that advances 10 has 4 ones and 3 twos.
            const std::int64_t singles = whole == 0   ? advance
                                         : whole == 1 ? 2 * static_cast<std::int64_t>(run) - advance
                                                      : 0;
            flips ^= static_cast<int>(singles & 1);
            // After the run the pair at index advance is the previous frame and the one behind it
            // the next. With an advance of 0 these are the values the run began with.
            previousLeft = fetchedFrames[2 * advance];
            previousRight = fetchedFrames[2 * advance + 1];
            nextLeft = fetchedFrames[2 * advance + 2];
            nextRight = fetchedFrames[2 * advance + 3];
            // Without an advance nothing was fetched, and the cursor and last must stay as they
            // were.
            if (advance > 0) {
                cursor.m_position += advance;
                cursor.m_silentFrame = cursor.m_leftGain == 0 && cursor.m_rightGain == 0 ? 1 : 0;
                last = flips ^ 1;
            }
            continue;
        }
        // The weights add up to 65535, not 65536, so a constant 1000 comes out as 999 at phase 0.
        // interpolateFrames uses the same formula, and the two must stay equal for both paths to
        // sound alike.
        left = static_cast<std::int32_t>((nextLeft * phase + previousLeft * (65535 - phase)) >> 16);
        right = static_cast<std::int32_t>((previousRight * (65535 - phase) + nextRight * phase) >> 16);
        out[0] = left;
        out[1] = right;
        out += 2;
        phase += step;
        const std::int64_t n = phase >> 16;
        phase &= 0xFFFF;
        if (n == 1) {
            // One source frame was crossed: the next frame becomes the previous one and a single
            // fetch replaces it.
            flips ^= 1;
            previousLeft = nextLeft;
            previousRight = nextRight;
            fetched = fetch(nextLeft, nextRight);
            last = flips ^ 1;
        } else if (n >= 2) {
            // Two or more frames were crossed, so neither old frame is of use. An advance of 5
            // skips 3 and fetches 2; an advance of 2 skips none.
            if (n > 2) {
                // skip works on a cursor by reference, so it gets the state's own, brought up to
                // date first and copied back after.
                state.m_cursor = cursor;
                fetched = source.skip(state.m_cursor, static_cast<std::int32_t>(n - 2));
                cursor = state.m_cursor;
            }
            // If the source ran out while skipping, the old pair stays and the loop ends.
            if (fetched) {
                fetched = fetch(previousLeft, previousRight);
                last = flips ^ 1;  // the general loop points the cursor at the next slot either way
                if (fetched) fetched = fetch(nextLeft, nextRight);
            }
        }
    }
    const auto written = static_cast<std::int32_t>((out - begin) / 2);
    remaining -= written;
    range.m_done += written;
    // A write cursor of 0 means that it is not in use and stays 0; otherwise it grows by the
    // frames written, shifted by the destination's frame size.
    if (range.m_writeCursor != 0) range.m_writeCursor += written << destination.m_frameShift;
    destination.m_pendingLeft = left;
    destination.m_pendingRight = right;
    // Back into the state's slots, with the roles as the general loop leaves them.
    const int now = select ^ flips;
    // An odd number of swaps means that the roles are exchanged against the start, so the previous
    // frame goes into the other slot and m_pairSelect follows.
    state.m_frames[now][0] = previousLeft;
    state.m_frames[now][1] = previousRight;
    state.m_frames[now ^ 1][0] = nextLeft;
    state.m_frames[now ^ 1][1] = nextRight;
    state.m_pairSelect = static_cast<std::uint8_t>(now);
    // The output pointer must lead into the state's slots, not into the locals, and to the slot
    // that was fetched last. It is set before the cursor is copied back.
    if (last >= 0) cursor.m_out = state.m_frames[select ^ last];
    state.m_cursor = cursor;
    state.m_phase = static_cast<std::int32_t>(phase);
}

}  // namespace

// Prepares the destination, primes the state and chooses the loop. The choice affects speed only:
// interpolateIntoBus covers the usual formats, interpolateFrames the rest.
void FSoundAsset::interpolate(FAudioSoundState& state, const FAudioSampleFormat& source,
                              FAudioSampleFormat& destination, FAudioRange& range, std::int32_t& remaining,
                              std::int32_t step) {
    // A destination marked silent is cleared whole before the mark is dropped, since this sound
    // may fill just part of it and the other frames would then count as valid.
    if (destination.m_silent) {
        destination.clearFrames(0, destination.m_capacity);
        destination.m_silent = 0;
    }
    prime(state, source);
    FAudioVolume* const volume = destination.m_volume;
    const std::int32_t first = range.m_start + range.m_done;
    // interpolateIntoBus writes through raw pointers and does no declick, so the range must lie
    // wholly inside the bus and no declick may be running. The 32-bit stereo layout is what its
    // two integers per frame assume.
    const bool intoBus = destination.m_type == FAudioSampleFormat::k_type32 && destination.m_channels == 2 &&
                         source.m_type == FAudioSampleFormat::k_type16 && (!volume || volume->m_declickFrames == 0) &&
                         first >= 0 && first + remaining <= destination.m_capacity;
    if (intoBus && source.m_channels == 2) {
        interpolateIntoBus<2>(state, source, destination, range, remaining, step);
    } else if (intoBus) {
        interpolateIntoBus<1>(state, source, destination, range, remaining, step);
    } else {
        interpolateFrames(state, source, destination, range, remaining, step);
    }
    // The last output frame is recorded while no declick runs; during one, the recorded values are
    // left untouched.
    if (volume && volume->m_declickFrames == 0) {
        volume->m_lastLeft = destination.m_pendingLeft;
        volume->m_lastRight = destination.m_pendingRight;
    }
}

// One output frame at a time through writeFrame, for the formats and the running declick that the
// fast loop does not handle. It stops when the range is full or the source has no further frame.
void FSoundAsset::interpolateFrames(FAudioSoundState& state, const FAudioSampleFormat& source,
                                    FAudioSampleFormat& destination, FAudioRange& range, std::int32_t& remaining,
                                    std::int32_t step) {
    FAudioCursor& cursor = state.m_cursor;
    bool fetched = true;
    while (remaining > 0 && fetched) {
        const std::int64_t f = state.m_phase & 0xFFFF;
        // Read anew for each frame, because the slots swap roles whenever one source frame is
        // crossed.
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
            // Swapping the roles keeps the old next frame as the previous one without a copy; the
            // fetch then overwrites the slot that is no longer needed.
            state.m_pairSelect ^= 1;
            cursor.m_out = state.m_frames[state.m_pairSelect ^ 1];
            fetched = source.fetch(cursor);
        } else if (n >= 2) {
            if (n > 2) fetched = source.skip(cursor, static_cast<std::int32_t>(n - 2));
            // The cursor's output pointer is set before each fetch, since fetch writes where it
            // points: first the previous frame's slot, then the next one's.
            if (fetched) {
                cursor.m_out = state.m_frames[state.m_pairSelect];
                fetched = source.fetch(cursor);
                cursor.m_out = state.m_frames[state.m_pairSelect ^ 1];
                if (fetched) fetched = source.fetch(cursor);
            }
        }
    }
}

// Moves the sound on without producing output, so that one turned down to nothing keeps its place
// in time. The source position comes from one multiplication per piece instead of a loop over
// frames.
void FSoundAsset::skipOver(FAudioSoundState& state, const FAudioSampleFormat& source, FAudioRange& range,
                           std::int32_t& remaining, std::int32_t step) {
    prime(state, source);
    FAudioCursor& cursor = state.m_cursor;
    while (remaining > 0) {
        // Limits the advance of one piece: even with the largest 32-bit step, 32766 x step >> 16
        // stays below 2^30.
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

// Fills the range from the decoded samples, or from one ring chunk after another, and reports the
// end of the sound through deliverEnd. Without a state it writes silence.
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
    // Worked out afresh for each call, so a volume changed on a parent reaches the sound with the
    // next range.
    cursor.m_master = effectiveVolume(block);
    cursor.applyGains();

    std::int32_t remaining = range->m_count - range->m_done;
    const FAudioPosition* output = block.root().m_position.get();
    const bool waitForDecoder = output && output->waitsForDecoders();
    const FAudioSampleFormat* previousSource = nullptr;
    FSharedPtr<FAudioSampleFormat> chunk;
    while (remaining > 0) {
        // Decoded samples take precedence; the ring is asked only when there are none. chunk holds
        // a reference, so the samples stay alive while source points at them.
        const FAudioSampleFormat* source = m_decoded.get();
        if (!source) {
            if (FAudioStreamRing* ring = state->m_ring) {
                chunk = ring->currentChunk(waitForDecoder);
                source = chunk.get();
                if (!source) {
                    // No chunk means one of two things: the stream has ended, or the decoder is
                    // behind. In the second case the rest is silence and the sound goes on in a
                    // later call.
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
        // The same source a second time means that the pass before could get no more out of it, so
        // going on would loop without progress.
        if (source == previousSource) break;
        // Catches a sound that had already reached its end when this call began.
        if (source == m_decoded.get() && cursor.m_position >= source->m_capacity) {
            state->deliverEnd(*this);
            break;
        }
        previousSource = source;
        if (m_loop && cursor.m_loopMode != 1) {
            cursor.m_loopMode = 1;
            cursor.m_loopStart = m_loopStart;
            // The loop end is the last frame that belongs to the loop: start 1000 and length 500
            // give 1499. The mode test lets this run once per cursor and not on each pass.
            cursor.m_loopEnd = m_loopStart + m_loopLength - 1;
        }
        // Computed per source, since the step depends on the source's own rate.
        const std::int32_t step = pitchStep(state->m_note, state->m_fineTune, source->m_rate, destination->m_rate);
        const std::int32_t before = cursor.m_position;
        const std::int32_t passStart = range->m_start + range->m_done;
        // Below 64 the product of master and volume shifts down to a gain of 0. A negative
        // position is a delayed start: at -1000 a range of 480 frames ends before the first sample
        // and is skipped, at -100 it is rendered.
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
            // Uses passStart, taken before the frames were produced, so listeners learn when the
            // first frame of this pass will be heard and not the last.
            const std::int32_t time =
                position ? position->timeUntilHeard(static_cast<std::int64_t>(position->m_frames) + passStart) : 0;
            // A copy, so that a listener can change the state's listeners while they are being
            // called.
            const auto listeners = state->m_positionListeners;
            for (const FAudioPositionListener& listener : listeners) listener(this, before, cursor.m_position, time);
        }
        // The chunk ran out before the range was full. The flag goes to the ring, and the loop
        // then asks for the next chunk.
        if (remaining > 0 && state->m_ring) state->m_ring->m_underrun = 1;
        if (source == m_decoded.get() && cursor.m_position >= source->m_capacity) {
            state->deliverEnd(*this);
            break;
        }
    }
    // Covers the ways out of the loop that leave frames unwritten: the end of the sound, a missing
    // decoder, or a chunk that is not ready.
    if (range->m_done < range->m_count) finishSilent(*destination, *range);
}
