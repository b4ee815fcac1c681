// FSoundAsset (asset kind 4): a sound decoded in memory or streamed through a ring of chunks,
// and a node of the audio graph. Its loader is chosen by the exact extension of its file
// (".gwsample" the sample loader, ".vorbis" the Vorbis loader; ".speex" and anything else none).
// When a voice renders it, it resamples its frames to the output rate and its pitch, applies the
// volumes of its chain, writes into the destination and tells its listeners where it is and when
// it has ended.
//
// Threads: loading runs under the asset's lock on the loading thread; render on the refill
// worker inside the audio lock; the stream decoder on the ring's pooled thread.
#pragma once

#include "Audio/FAudioGraph.h"
#include "Audio/FAudioSampleFormat.h"
#include "Audio/FAudioSoundState.h"
#include "Modules/Files/FFileModule.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>

class FSoundAsset : public FAudioNode {
public:
    // Decodes the sound into the ring, chunk by chunk, from a reserved source. The ring's thread.
    using StreamDecoder = void (*)(FSoundAsset& sound, FAudioStreamRing& ring);

    // Announces its kind on the debug link.
    FSoundAsset();
    ~FSoundAsset() override;

    void resolveLoader() override;
    FSoundAsset* asSound() override { return this; }
    // The record's kind part: the length value (an int32), until the decoder replaces it.
    void readRecordData(FInStreambuf& in) override;
    // The decoded sound and the decoder state are dropped.
    void releaseData(bool full) override;
    void render(FAudioMixParams& block) override;
    // Loads the sound, then makes its playback state in the block (kind 16).
    void makeComponent(FAudioMixParams& block) override;

    // The loader slot of a file extension (with its dot, compared exactly), or -1 for none.
    static int loaderSlotOf(const FString& extension);
    // 16.16 source frames per output frame for a note and fine tune (48 and 0: the sound's rate).
    static std::int32_t pitchStep(std::int32_t note, std::int32_t fineTune, double sourceRate, double destinationRate);

    // Decoded frames, or empty for a streamed sound. Under the asset's lock or once loaded.
    const FSharedPtr<FAudioSampleFormat>& decoded() const { return m_decoded; }
    void setDecoded(const FSharedPtr<FAudioSampleFormat>& decoded) { m_decoded = decoded; }

    // Streaming: the loader installs the decoder and keeps the source for it.
    void setStreamDecoder(StreamDecoder decoder, const FInStreamPtr& source);
    bool hasStreamDecoder() const { return m_streamDecoder != nullptr; }
    void streamDecode(FAudioStreamRing& ring);
    // A source of its own for one stream decoder: the kept source, or when another decoder holds
    // it a new stream of the same file; an empty handle when neither is to be had. Any thread.
    FInStreamPtr reserveSource();
    // Gives back what reserveSource answered.
    void returnSource(const FInStreamPtr& source);

    bool m_loop = false;
    std::uint8_t m_secondFlag = 0;
    std::int32_t m_loopStart = 0;
    std::int32_t m_loopLength = 0;
    std::int32_t m_length = 0;  // from the record; the decoder replaces it with the duration in ms
    std::uint16_t m_id = 0;  // the asset's id in messages

private:
    // Resamplers; both count `remaining` down and advance the range's done count.
    void interpolate(FAudioSoundState& state, const FAudioSampleFormat& source, FAudioSampleFormat& destination,
                     FAudioRange& range, std::int32_t& remaining, std::int32_t step);
    // The general interpolating loop, for any buffer types and with the declick.
    void interpolateFrames(FAudioSoundState& state, const FAudioSampleFormat& source, FAudioSampleFormat& destination,
                           FAudioRange& range, std::int32_t& remaining, std::int32_t step);
    void skipOver(FAudioSoundState& state, const FAudioSampleFormat& source, FAudioRange& range,
                  std::int32_t& remaining, std::int32_t step);
    void prime(FAudioSoundState& state, const FAudioSampleFormat& source);
    void finishSilent(FAudioSampleFormat& destination, FAudioRange& range);

    FSharedPtr<FAudioSampleFormat> m_decoded;
    StreamDecoder m_streamDecoder = nullptr;
    FMutexWindows m_sourceLock;
    FInStreamPtr m_keptSource;  // empty while a decoder holds it
    bool m_sourceOut = false;
    bool m_missingReported = false;
};

// The source of one stream decoder for its whole run: reserved when made (a note in the log when
// none is to be had), given back when it goes.
class FSoundSourceReservation {
public:
    explicit FSoundSourceReservation(FSoundAsset& sound);
    ~FSoundSourceReservation() { m_sound.returnSource(m_source); }
    FSoundSourceReservation(const FSoundSourceReservation&) = delete;
    FSoundSourceReservation& operator=(const FSoundSourceReservation&) = delete;

    FInStreambuf* stream() const { return m_source.get(); }

private:
    FSoundAsset& m_sound;
    FInStreamPtr m_source;
};

// The playback state's effective chain volume: 0 when a block's volume is 0, else the next
// block's effective volume times this one >> 6, or the root's own volume.
std::int32_t effectiveVolume(const FAudioMixParams& block);
