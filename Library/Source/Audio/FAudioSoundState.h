// The playback of one sound on one voice (component kind 16 of the voice's block) and, for a
// sound that is not decoded in advance, the ring of five chunks that a worker decodes ahead of
// playback.
//
// Threads: the state is made when a sound is attached (the attaching thread) and used by the
// refill worker inside the audio lock. The ring's decoder runs on a pooled thread; the two
// signals carry every hand-over. The render waits for the decoder only on an output that says so
// (FAudioClock::waitsForDecoders: one stepped by hand); on a device it never does.
#pragma once

#include "Audio/FAudioSampleFormat.h"
#include "Modules/Core/FAudioModuleService.h"
#include "Modules/Core/FThreadWindows.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>
#include <set>

class FAudioSoundState;
class FSoundAsset;
struct FMusicSampleHeader;

// Decodes a sound ahead of playback into five chunk slots: the one being played and up to four
// decoded ahead.
class FAudioStreamRing : public FRunnable {
public:
    static constexpr int k_slots = 5;

    explicit FAudioStreamRing(FSoundAsset& sound);
    // Stops the decoder (ended, one free token to wake it) and joins it.
    ~FAudioStreamRing() override;

    // Starts the decoder on a pooled thread. The attaching thread.
    void begin();
    // Refill worker: the chunk to play. When the render used up the previous one (underrun), the
    // next filled chunk is taken without waiting, or with `waitForDecoder` (the output's choice)
    // once the decoder has announced it or ended; an empty handle when none is ready.
    FSharedPtr<FAudioSampleFormat> currentChunk(bool waitForDecoder = false);

    // Decoder: waits for a free slot; false when the decoder must stop.
    bool waitFree();
    // Decoder: stores a chunk in the next slot and announces it.
    void push(const FSharedPtr<FAudioSampleFormat>& chunk);

    FSoundAsset& sound() { return m_sound; }

    std::atomic<std::uint8_t> m_ended{0};  // the decoder has finished or must stop
    std::uint8_t m_underrun = 1;  // the render needs the next chunk

protected:
    void work() override;

private:
    // Takes the next filled chunk's token: at once, or waiting for the decoder.
    bool takeFilled(bool waitForDecoder);

    FSoundAsset& m_sound;
    FSharedPtr<FAudioSampleFormat> m_slots[k_slots];
    std::int32_t m_readCount = -1;
    std::int32_t m_writeCount = 0;
    FSignalWindows m_free;
    FSignalWindows m_filled;
};

// A listener of a sound's position: (sound, position before, position after, clock answer).
using FAudioPositionListener = FAudioCallback<FSoundAsset*, std::int32_t, std::int32_t, std::int32_t>;

class FAudioSoundState : public FHeapObject {
public:
    // Starts a ring for a sound that has no decoded buffer but a stream decoder.
    explicit FAudioSoundState(FSoundAsset& sound);
    ~FAudioSoundState();
    FAudioSoundState(const FAudioSoundState&) = delete;
    FAudioSoundState& operator=(const FAudioSoundState&) = delete;

    // Calls every end listener (a copy of the set, in order) once per playback.
    void deliverEnd(FSoundAsset& sound);

    std::uint8_t m_pairSelect = 0;  // which frame pair is the previous one
    FAudioCursor m_cursor;
    std::int32_t m_phase = 0;  // 16.16 fraction kept between passes
    std::int32_t m_total = 0;
    std::int32_t m_frames[2][2] = {{0, 0}, {0, 0}};
    std::int32_t m_note = 48;  // 48 plays at the recorded pitch
    std::int32_t m_fineTune = 0;  // 1/128 semitone
    std::uint8_t m_primed = 0;
    std::uint8_t m_firstPass = 1;
    std::uint8_t m_endDelivered = 0;
    FAudioStreamRing* m_ring = nullptr;
    std::set<FAudioEndListener> m_endListeners;
    std::set<FAudioPositionListener> m_positionListeners;
    const FMusicSampleHeader* m_sampleHeader = nullptr;  // set by the music player
};
