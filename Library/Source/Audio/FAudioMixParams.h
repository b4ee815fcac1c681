// The parameter block of one level of the audio graph and its components. A pass of the output
// walks the graph from the root mixer down; each level has a block whose `m_next` points at the
// level above, and a node finds what it needs for the pass (where to write, which frames, at
// which volume) by component kind along that chain (findComponent).
//
// Kinds: 4 position (the output's frame count and clock), 8 range (the frames of the pass),
// 12 destination buffer, 16 sound state (a sound on a voice), 20 music player state, 24 mixer
// bus, 28 voice volume.
//
// Threads: blocks and components change under the audio lock (the refill worker renders inside
// it; callers of the voice operations take it).
#pragma once

#include "Modules/Core/FAudioModuleService.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <set>

class FAudioSampleFormat;
class FAudioSoundState;
class FMusicPlayerState;
struct FAudioCursor;

// When a frame of the output will be heard. Implemented by the output. Any thread.
class FAudioClock {
public:
    // Milliseconds until output frame `frame` (in the position component's count) is heard.
    virtual std::int32_t timeUntilHeard(std::int64_t frame) const = 0;
    // Whether a streamed sound waits for its decoder when the render has used up its chunks,
    // instead of playing silence: an output stepped by hand on a clock of its own has no
    // deadline, so its sounds last their length however slow their decoders run.
    virtual bool waitsForDecoders() const { return false; }

protected:
    ~FAudioClock() = default;
};

// Kind 4: frames handed to the device, and the output's clock (null: no clock).
struct FAudioPosition : FHeapObject {
    std::uint64_t m_frames = 0;
    const FAudioClock* m_clock = nullptr;

    // The clock's answer for `frame`, or 0 without a clock.
    std::int32_t timeUntilHeard(std::int64_t frame) const { return m_clock ? m_clock->timeUntilHeard(frame) : 0; }
    // The clock's answer; no without a clock.
    bool waitsForDecoders() const { return m_clock && m_clock->waitsForDecoders(); }
};

// Kind 8: the frames a pass produces in its destination.
struct FAudioRange : FHeapObject {
    std::int32_t m_start = 0;  // first destination frame
    std::int32_t m_count = 0;  // frames to produce
    std::int32_t m_third = 0;
    std::int32_t m_done = 0;  // frames produced so far
    std::int32_t m_writeCursor = 0;  // optional byte cursor, advanced only when non-zero
};

// A listener of the end of a voice's fade, with the volume reached.
using FAudioFadeEndListener = FAudioCallback<std::int32_t>;

// Kind 28: a voice's volume (8.8 fixed point), fade, mute, delay and declick.
struct FAudioVolume : FHeapObject {
    std::int32_t m_current = 0x4000;
    std::uint8_t m_muted = 0;
    std::int32_t m_target = 0;
    std::int32_t m_fadeMs = 0;  // > 0 requested over that many ms, -1 running, 0 none
    std::int32_t m_step = 0;  // the change of the last pass
    std::int64_t m_fadeFrames = 0;  // frames of the running fade still to render
    std::set<FAudioFadeEndListener> m_fadeEndListeners;
    std::int32_t m_delayFrames = 0;
    std::int32_t m_declickFrames = 0;
    std::int32_t m_lastLeft = 0;
    std::int32_t m_lastRight = 0;
};

// Kind 24: a mixer's bus: its buffer, the cursor that mixes it into the destination and the
// range handed to the mixer's inputs.
struct FAudioBus : FHeapObject {
    FAudioBus();
    ~FAudioBus();
    FAudioBus(const FAudioBus&) = delete;
    FAudioBus& operator=(const FAudioBus&) = delete;

    FSharedPtr<FAudioSampleFormat> m_buffer;
    FAudioCursor* m_cursor;  // owned
    FSharedPtr<FAudioRange> m_inputRange;
    std::int32_t m_volume = 64;
};

class FAudioMixParams : public FHeapObject {
public:
    FAudioMixParams() = default;
    ~FAudioMixParams();
    FAudioMixParams(const FAudioMixParams&) = delete;
    FAudioMixParams& operator=(const FAudioMixParams&) = delete;

    // Empties every component and sets the volume to 64; the counters keep their values.
    void reset();
    // Exchanges the seven components with another block's (nothing else).
    void swapComponents(FAudioMixParams& other);
    // Kind 8 becomes {start, count, 0, 0, 0}, reusing the record there is.
    void setRange(std::int32_t start, std::int32_t count);

    // The end of the chain (the block itself when it has no next).
    FAudioMixParams& root();

    // The first non-empty component of a kind along the chain, from this block up; null when
    // the chain ends first.
    template <class T>
    T* find(FSharedPtr<T> FAudioMixParams::*kind) {
        return findComponent<FAudioMixParams, T>(this, &FAudioMixParams::m_next, kind);
    }
    FAudioPosition* position() { return find(&FAudioMixParams::m_position); }
    FAudioRange* range() { return find(&FAudioMixParams::m_range); }
    FAudioSampleFormat* format() { return find(&FAudioMixParams::m_format); }
    FAudioSoundState* soundState() { return find(&FAudioMixParams::m_soundState); }
    FMusicPlayerState* musicState() { return find(&FAudioMixParams::m_musicState); }
    FAudioBus* bus() { return find(&FAudioMixParams::m_bus); }
    FAudioVolume* volume() { return find(&FAudioMixParams::m_volumeState); }

    FAudioMixParams* m_next = nullptr;
    FSharedPtr<FAudioPosition> m_position;  // 4
    FSharedPtr<FAudioRange> m_range;  // 8
    FSharedPtr<FAudioSampleFormat> m_format;  // 12
    FSharedPtr<FAudioSoundState> m_soundState;  // 16
    FSharedPtr<FMusicPlayerState> m_musicState;  // 20
    FSharedPtr<FAudioBus> m_bus;  // 24
    FSharedPtr<FAudioVolume> m_volumeState;  // 28
    std::int32_t m_volume = 64;  // 0..64, 64 = unity
    std::int32_t m_voicesPlaying = 0;
    std::int32_t m_voicesVisited = 0;
};
