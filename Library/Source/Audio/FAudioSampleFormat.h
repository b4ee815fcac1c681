// Sample buffers and the kernels that read, write and mix them. Every run of frames in the
// audio system (the device buffer, a mixer's bus, a decoded sound, a streamed chunk) is an
// FAudioSampleFormat: where its frames are, how many, how they are stored, and the operations
// chosen for that storage when it is described. All arithmetic is integer; a gain is a volume
// (0..64) times a pan (0..64), applied with a shift of 12.
//
// Silence is lazy: a buffer that is wholly silent is flagged, and its bytes are cleared only when
// something is mixed into part of it or when it is handed to the device.
//
// Threads: the refill worker, under the audio lock; decoders fill buffers before publishing them.
#pragma once

#include "Audio/FAudioMixParams.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <cstring>

// The reading position of one sound on one voice (and of a mixer's bus). Frames are found from
// the position (position - firstFrame of the buffer read) rather than through a byte pointer kept
// between fetches: the same frame, and nothing that points into a chunk the ring has reused.
struct FAudioCursor {
    std::int32_t m_position = 0;  // frame number within the sound
    std::int32_t* m_out = nullptr;  // receives a fetched frame (L, R)
    std::uint8_t m_silentFrame = 0;
    std::int32_t m_step = 1;  // +1 or -1
    std::int32_t m_leftGain = 0;
    std::int32_t m_rightGain = 0;
    std::int32_t m_master = 0;
    std::int32_t m_volume = 64;
    std::int32_t m_leftPan = 64;
    std::int32_t m_rightPan = 64;
    std::int32_t m_loopMode = 0;  // 0 none, 1 forward, other back and forth
    std::int32_t m_loopStart = -1;
    std::int32_t m_loopEnd = -1;
    std::uint8_t m_loopLatch = 0;  // set: the loop rules apply only while stepping backwards

    // gain = (master x volume) >> 6; left and right gains = pans x gain.
    void applyGains();
};

class FAudioSampleFormat : public FHeapObject {
public:
    enum Type : std::int32_t { k_type8 = 0, k_type16 = 1, k_type32 = 2 };

    // A 16-bit buffer over `data` (volume null, not silent).
    static FSharedPtr<FAudioSampleFormat> describe(const FSharedPtr<void>& data, std::int32_t byteOffset,
                                                   std::int32_t channels, float rate, std::int32_t capacity,
                                                   std::int32_t firstFrame);
    // A buffer of any type over `data`.
    static FSharedPtr<FAudioSampleFormat> describeTyped(Type type, const FSharedPtr<void>& data,
                                                        std::int32_t byteOffset, std::int32_t channels, float rate,
                                                        std::int32_t capacity, std::int32_t firstFrame);
    // A new silent 32-bit buffer with the destination's capacity, channels and rate.
    static FSharedPtr<FAudioSampleFormat> makeBusLike(const FAudioSampleFormat& destination);
    // A new zeroed 16-bit buffer of `frames` frames.
    static FSharedPtr<FAudioSampleFormat> allocate16(std::int32_t channels, float rate, std::int32_t frames,
                                                     std::int32_t firstFrame);

    // Bytes of the frame at a buffer index (no range check).
    std::uint8_t* frameAt(std::int32_t index) const {
        return m_base + m_byteOffset + (static_cast<std::int64_t>(index) << m_frameShift);
    }
    std::int32_t bytes() const { return m_capacity << m_frameShift; }
    std::int16_t* samples16() const { return reinterpret_cast<std::int16_t*>(frameAt(0)); }

    // Reads the frame at `pointer` (8-bit samples widened by repeating their byte; mono L = R).
    void readFrame(const std::uint8_t* pointer, std::int32_t& left, std::int32_t& right) const {
        m_ops->read(pointer, left, right);
    }
    // Reads the frame at the cursor's position with its gains into its out pair, applies the
    // loop rules and advances; true while the new position lies inside this buffer. Outside
    // the buffer, with zero gains or in a silent buffer the frame is (0, 0) and silentFrame set.
    bool fetch(FAudioCursor& cursor) const;
    // The loop rules at the cursor's position: true when a forward loop jumped.
    static bool applyLoop(FAudioCursor& cursor);
    // Advances n frames with the loop rules, reading nothing; false once the position left.
    bool skip(FAudioCursor& cursor, std::int32_t n) const;
    // Stores one frame at buffer index `index`, after the declick of the rendering voice.
    void writeFrame(std::int32_t index, std::int32_t left, std::int32_t right);
    // Replaces (set) or adds to (add) the range's frames the source's frames from the cursor's
    // position on, scaled by the cursor's volume and pans.
    void mixSet(const FAudioRange& range, const FAudioSampleFormat& source, const FAudioCursor& cursor);
    void mixAdd(const FAudioRange& range, const FAudioSampleFormat& source, const FAudioCursor& cursor);

    // Nothing when flagged silent; flags a range over the whole buffer; else clears its bytes.
    void silenceRange(const FAudioRange& range);
    // Silences frames done..count of the range (flagging the buffer when the range is all of it
    // and nothing was produced); then done = count and the write cursor and pending frame clear.
    void finishWithSilence(FAudioRange& range);
    // Writes min(n, count - done) frames of zeros at start + done; answers the number written.
    std::int32_t writeSilence(std::int32_t n, FAudioRange& range);
    // Clears the bytes of buffer frames first .. first + count - 1 (clipped to the buffer).
    void clearFrames(std::int32_t first, std::int32_t count);

    FSharedPtr<void> m_data;
    std::uint8_t* m_base = nullptr;  // m_data's bytes, read once when described
    std::int32_t m_byteOffset = 0;
    std::int32_t m_capacity = 0;
    std::int32_t m_firstFrame = 0;
    std::int32_t m_channels = 2;
    float m_rate = 44100.0f;
    Type m_type = k_type16;
    FAudioVolume* m_volume = nullptr;  // the voice rendering into this buffer
    std::uint8_t m_silent = 0;
    std::int32_t m_pendingLeft = 0;
    std::int32_t m_pendingRight = 0;
    std::int32_t m_frameShift = 2;
    std::int32_t m_expandShift = 0;

    struct Ops {
        void (*read)(const std::uint8_t* pointer, std::int32_t& left, std::int32_t& right);
        void (*store)(std::uint8_t* pointer, std::int32_t left, std::int32_t right);
        void (*set)(std::uint8_t* out, const FAudioSampleFormat& source, const std::uint8_t* in, std::int32_t count,
                    std::int32_t gainLeft, std::int32_t gainRight);
        void (*add)(std::uint8_t* out, const FAudioSampleFormat& source, const std::uint8_t* in, std::int32_t count,
                    std::int32_t gainLeft, std::int32_t gainRight);
    };

private:
    void choose();
    bool inside(std::int32_t position) const {
        const std::int32_t rel = position - m_firstFrame;
        return rel >= 0 && rel < m_capacity;
    }
    // Clears the bytes outside the range after the buffer was flagged silent.
    void clearOutside(const FAudioRange& range);
    // Source frames the mix may read: what lies in the source from the cursor's position on.
    std::int32_t readable(const FAudioSampleFormat& source, const FAudioCursor& cursor, std::int32_t count) const;

    const Ops* m_ops = nullptr;
};

// The per-frame operations, inline: the resamplers call them once per frame.

inline bool FAudioSampleFormat::applyLoop(FAudioCursor& cursor) {
    if (cursor.m_loopMode == 0 || (cursor.m_loopLatch && cursor.m_step >= 0)) return false;
    if (cursor.m_position == cursor.m_loopEnd) {
        if (cursor.m_loopMode == 1) {
            cursor.m_position = cursor.m_loopStart;
            return true;
        }
        cursor.m_step = -cursor.m_step;
    } else if (cursor.m_step < 0 && cursor.m_position == cursor.m_loopStart) {
        cursor.m_step = -cursor.m_step;
    }
    return false;
}

inline bool FAudioSampleFormat::fetch(FAudioCursor& cursor) const {
    std::int32_t* out = cursor.m_out;
    const bool silent =
        (cursor.m_leftGain == 0 && cursor.m_rightGain == 0) || !inside(cursor.m_position) || m_silent || !m_base;
    if (silent) {
        if (out) out[0] = out[1] = 0;
        cursor.m_silentFrame = 1;
    } else {
        cursor.m_silentFrame = 0;
        std::int32_t l = 0, r = 0;
        readFrame(frameAt(cursor.m_position - m_firstFrame), l, r);
        if (out) {
            out[0] = static_cast<std::int32_t>((static_cast<std::int64_t>(cursor.m_leftGain) * l) >> 12);
            out[1] = static_cast<std::int32_t>((static_cast<std::int64_t>(cursor.m_rightGain) * r) >> 12);
        }
    }
    if (applyLoop(cursor)) return true;
    cursor.m_position += cursor.m_step;
    return inside(cursor.m_position);
}

inline void FAudioSampleFormat::writeFrame(std::int32_t index, std::int32_t left, std::int32_t right) {
    m_pendingLeft = left;
    m_pendingRight = right;
    if (FAudioVolume* volume = m_volume; volume && volume->m_declickFrames != 0) {
        m_pendingLeft += (volume->m_lastLeft * volume->m_declickFrames) >> 5;
        m_pendingRight += (volume->m_lastRight * volume->m_declickFrames) >> 5;
        --volume->m_declickFrames;
    }
    if (index < 0 || index >= m_capacity) return;
    m_ops->store(frameAt(index), m_pendingLeft, m_pendingRight);
}
