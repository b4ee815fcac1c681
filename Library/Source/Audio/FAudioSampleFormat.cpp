/*
 * Reads, writes and mixes frames of 8-, 16- and 32-bit samples, mono or stereo. choose picks a
 * table of kernels for a format's type and channels, and mixSet and mixAdd work out the frames and
 * gains and call through it. Silence is mostly a flag: m_silent says the buffer counts as zero
 * whatever its bytes hold, so a whole buffer is silenced without being touched. The first mix into
 * a flagged buffer therefore has to overwrite and clear around its range instead of adding.
 */
#include "Audio/FAudioSampleFormat.h"

#include "Audio/FAudioKernels.h"

#include <algorithm>
#include <cstring>

namespace {

// The bounds are symmetric, so a 16-bit result stops at -32767 and an 8-bit one at -127.
inline std::int32_t clampTo(std::int64_t v, std::int32_t bound) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -bound, bound));
}

template <class Sample>
Sample loadSample(const std::uint8_t* p) {
    // Copied through memcpy because the byte pointer need not be aligned for the sample type.
    Sample s;
    std::memcpy(&s, p, sizeof s);
    return s;
}

template <class Sample>
void storeSample(std::uint8_t* p, std::int32_t v) {
    const Sample s = static_cast<Sample>(v);
    std::memcpy(p, &s, sizeof s);
}

// Repeats the low byte so that 8 bits spread over nearly the whole 16-bit range: 127 becomes
// 32639, where a plain shift would give 32512, and -1 stays -1.
inline std::int32_t widen8(std::int8_t s) { return (static_cast<std::int32_t>(s) << 8) | (s & 255); }

// Per storage: the sample type, its bound in writes and mixes, and the shifts of its kernels.
template <int Type>
struct Storage;
template <>
struct Storage<0> {
    using Sample = std::int8_t;
    static std::int32_t read(const std::uint8_t* p) { return widen8(loadSample<std::int8_t>(p)); }
};
template <>
struct Storage<1> {
    using Sample = std::int16_t;
    static std::int32_t read(const std::uint8_t* p) { return loadSample<std::int16_t>(p); }
};
template <>
struct Storage<2> {
    using Sample = std::int32_t;
    static std::int32_t read(const std::uint8_t* p) { return loadSample<std::int32_t>(p); }
};

template <int Type, int Channels>
struct Kernels {
    using S = typename Storage<Type>::Sample;
    static constexpr int k_size = sizeof(S);

    static void read(const std::uint8_t* p, std::int32_t& l, std::int32_t& r) {
        l = Storage<Type>::read(p);
        // A mono frame gives its one sample to both sides, so the mixing code can work on a left
        // and a right throughout.
        r = Channels == 2 ? Storage<Type>::read(p + k_size) : l;
    }

    // writeFrame's stored values.
    static void store(std::uint8_t* p, std::int32_t l, std::int32_t r) {
        if constexpr (Type == 0) {
            if constexpr (Channels == 1) {
                // Each side is shifted by 9, not 8, which halves it, so the sum is the average of
                // both sides at 8-bit scale.
                storeSample<S>(p, clampTo((l >> 9) + (r >> 9), 127));
            } else {
                storeSample<S>(p, clampTo(l >> 8, 127));
                storeSample<S>(p + 1, clampTo(r >> 8, 127));
            }
        } else if constexpr (Type == 1 || (Type == 2 && Channels == 1)) {
            // 32-bit mono shares the 16-bit bounds; of the 32-bit layouts, only stereo stores
            // values past them.
            if constexpr (Channels == 1) {
                storeSample<S>(p, clampTo((l >> 1) + (r >> 1), 32767));
            } else {
                storeSample<S>(p, clampTo(l, 32767));
                storeSample<S>(p + k_size, clampTo(r, 32767));
            }
        } else {
            storeSample<S>(p, l);
            storeSample<S>(p + k_size, r);
        }
    }

    // The set kernel of this destination for one source frame (L, R) at gains gl, gr.
    static void setOne(std::uint8_t* p, std::int64_t gl, std::int64_t gr, std::int32_t l, std::int32_t r) {
        // The products are 64-bit because a 32-bit bus sample times a gain can exceed 32 bits. A
        // gain of 4096 leaves a sample unchanged, as the 16-bit stereo shift of 12 shows: 10000 *
        // 4096 >> 12 is 10000. 8-bit targets shift by 8 more, giving 39.
        const std::int64_t a = gl * l;
        const std::int64_t b = gr * r;
        if constexpr (Type == 0) {
            if constexpr (Channels == 1) {
                storeSample<S>(p, clampTo((a >> 21) + (b >> 21), 127));
            } else {
                storeSample<S>(p, clampTo(a >> 20, 127));
                storeSample<S>(p + 1, clampTo(b >> 20, 127));
            }
        } else if constexpr (Channels == 1) {
            // The extra bit of shift halves each side before they are added: two sides of 10000 at
            // gain 4096 give 5000 + 5000.
            storeSample<S>(p, clampTo((a >> 13) + (b >> 13), 32767));
        } else if constexpr (Type == 1) {
            storeSample<S>(p, clampTo(a >> 12, 32767));
            storeSample<S>(p + k_size, clampTo(b >> 12, 32767));
        } else {
            // Not clamped, so sums on a 32-bit stereo bus may pass the 16-bit range and are
            // limited when mixed into a smaller format.
            storeSample<S>(p, static_cast<std::int32_t>(a >> 12));
            storeSample<S>(p + k_size, static_cast<std::int32_t>(b >> 12));
        }
    }

    // Scales as setOne does, then adds what the destination already holds. A stereo bus again
    // keeps its sum unclamped.
    static void addOne(std::uint8_t* p, std::int64_t gl, std::int64_t gr, std::int32_t l, std::int32_t r) {
        const std::int64_t a = gl * l;
        const std::int64_t b = gr * r;
        if constexpr (Type == 0) {
            const std::int64_t dl = loadSample<S>(p);
            if constexpr (Channels == 1) {
                storeSample<S>(p, clampTo((((a >> 20) + dl) >> 1) + (((b >> 20) + dl) >> 1), 127));
            } else {
                const std::int64_t dr = loadSample<S>(p + 1);
                storeSample<S>(p, clampTo((a >> 20) + dl, 127));
                storeSample<S>(p + 1, clampTo((b >> 20) + dr, 127));
            }
        } else if constexpr (Channels == 1) {
            const std::int64_t d = loadSample<S>(p);
            // The old sample is added to both sides before the halving, so it counts once in the
            // end: with 100 stored and both sides at 1000, 550 + 550 gives 1100.
            storeSample<S>(p, clampTo((((a >> 12) + d) >> 1) + (((b >> 12) + d) >> 1), 32767));
        } else if constexpr (Type == 1) {
            storeSample<S>(p, clampTo((a >> 12) + loadSample<S>(p), 32767));
            storeSample<S>(p + k_size, clampTo((b >> 12) + loadSample<S>(p + k_size), 32767));
        } else {
            storeSample<S>(p, static_cast<std::int32_t>(loadSample<S>(p) + (a >> 12)));
            storeSample<S>(p + k_size, static_cast<std::int32_t>(loadSample<S>(p + k_size) + (b >> 12)));
        }
    }

    template <bool Add>
    static void mix(std::uint8_t* out, const FAudioSampleFormat& source, const std::uint8_t* in, std::int32_t count,
                    std::int32_t gainLeft, std::int32_t gainRight) {
        // The shift is the base-2 logarithm of the frame size, so 16-bit stereo with shift 2 steps
        // 4 bytes.
        const std::int32_t inStep = 1 << source.m_frameShift;
        // The common case of this system: a 32-bit stereo bus into a 16- or 32-bit stereo buffer.
        if (source.m_type == FAudioSampleFormat::k_type32 && source.m_channels == 2) {
            if constexpr (Type == 1 && Channels == 2) {
                const FAudioKernels& kernels = audioKernels();
                (Add ? kernels.addBusInto16 : kernels.setBusInto16)(reinterpret_cast<std::int16_t*>(out),
                                                                    reinterpret_cast<const std::int32_t*>(in), count,
                                                                    gainLeft, gainRight);
                return;
            }
            // Other destinations still read the bus directly, 8 bytes a frame, without a readFrame
            // call for each one.
            for (std::int32_t i = 0; i < count; ++i, in += 8, out += Channels * k_size) {
                const std::int32_t l = loadSample<std::int32_t>(in);
                const std::int32_t r = loadSample<std::int32_t>(in + 4);
                if constexpr (Add) addOne(out, gainLeft, gainRight, l, r);
                else setOne(out, gainLeft, gainRight, l, r);
            }
            return;
        }
        std::int32_t l = 0, r = 0;
        for (std::int32_t i = 0; i < count; ++i, in += inStep, out += Channels * k_size) {
            // readFrame brings any source to a left and right pair, with 8-bit samples widened, so
            // one loop serves the remaining source layouts.
            source.readFrame(in, l, r);
            if constexpr (Add) addOne(out, gainLeft, gainRight, l, r);
            else setOne(out, gainLeft, gainRight, l, r);
        }
    }

    static constexpr FAudioSampleFormat::Ops k_ops{&read, &store, &mix<false>, &mix<true>};
};

// The tables are static constants, so a format can keep the pointer without owning it. A type
// outside the enum's cases gets the 32-bit kernels.
const FAudioSampleFormat::Ops* opsFor(FAudioSampleFormat::Type type, std::int32_t channels) {
    const bool stereo = channels == 2;
    switch (type) {
        case FAudioSampleFormat::k_type8:
            return stereo ? &Kernels<0, 2>::k_ops : &Kernels<0, 1>::k_ops;
        case FAudioSampleFormat::k_type16:
            return stereo ? &Kernels<1, 2>::k_ops : &Kernels<1, 1>::k_ops;
        case FAudioSampleFormat::k_type32:
            break;
    }
    return stereo ? &Kernels<2, 2>::k_ops : &Kernels<2, 1>::k_ops;
}

FSharedPtr<void> allocateBytes(std::size_t bytes) {
    // Asks for at least one byte, so an empty buffer still has a block and a null result means
    // only that allocation failed.
    void* block = FHeapRegistry::allocate(bytes ? bytes : 1);
    if (!block) throw std::bad_alloc();
    std::memset(block, 0, bytes);
    return wrapBuffer(block);
}

}  // namespace

void FAudioCursor::applyGains() {
    // A master of 64 leaves the volume as it is, and 32 halves it: 32 * 64 >> 6 is 32. The gains
    // are stored values, so this has to run again after the master, volume or a pan changes.
    const std::int32_t gain = (m_master * m_volume) >> 6;
    m_leftGain = m_leftPan * gain;
    m_rightGain = m_rightPan * gain;
}

void FAudioSampleFormat::choose() {
    m_ops = opsFor(m_type, m_channels);
    // Despite its name this is a shift, not a count: 0, 1 and 2 stand for 1, 2 and 4 bytes. Stereo
    // adds one more, so 32-bit stereo gets 3, or 8 bytes a frame.
    const int bytesPerSample = m_type == k_type8 ? 0 : m_type == k_type16 ? 1 : 2;
    m_frameShift = bytesPerSample + (m_channels == 2 ? 1 : 0);
    m_expandShift = m_type == k_type8 ? 8 : 0;
}

FSharedPtr<FAudioSampleFormat> FAudioSampleFormat::describeTyped(Type type, const FSharedPtr<void>& data,
                                                                 std::int32_t byteOffset, std::int32_t channels,
                                                                 float rate, std::int32_t capacity,
                                                                 std::int32_t firstFrame) {
    auto format = makeSharedPtr<FAudioSampleFormat>();
    if (!format) throw std::bad_alloc();
    format->m_data = data;
    // A raw pointer into the block that m_data keeps alive. With no data it is null, which the
    // mixing and clearing methods check for.
    format->m_base = static_cast<std::uint8_t*>(data.get());
    format->m_byteOffset = byteOffset;
    // Any count but 1 is taken as stereo.
    format->m_channels = channels == 1 ? 1 : 2;
    format->m_rate = rate;
    format->m_capacity = capacity;
    format->m_firstFrame = firstFrame;
    format->m_type = type;
    // Has to follow the type and channels, from which it derives the kernels and the shifts.
    format->choose();
    return format;
}

FSharedPtr<FAudioSampleFormat> FAudioSampleFormat::describe(const FSharedPtr<void>& data, std::int32_t byteOffset,
                                                            std::int32_t channels, float rate, std::int32_t capacity,
                                                            std::int32_t firstFrame) {
    return describeTyped(k_type16, data, byteOffset, channels, rate, capacity, firstFrame);
}

FSharedPtr<FAudioSampleFormat> FAudioSampleFormat::makeBusLike(const FAudioSampleFormat& destination) {
    // Four bytes a sample: 8 a frame in stereo, 4 in mono, so a stereo bus of 6615 frames takes
    // 52920 bytes.
    const std::int32_t shift = destination.m_channels == 2 ? 3 : 2;
    auto bus = describeTyped(k_type32, allocateBytes(static_cast<std::size_t>(destination.m_capacity) << shift), 0,
                             destination.m_channels, destination.m_rate, destination.m_capacity, 0);
    // Starting out silent makes the first mixAdd into the bus a plain set.
    bus->m_silent = 1;
    return bus;
}

FSharedPtr<FAudioSampleFormat> FAudioSampleFormat::allocate16(std::int32_t channels, float rate, std::int32_t frames,
                                                              std::int32_t firstFrame) {
    // The size uses the channel count as given while describe reads any count but 1 as stereo, so
    // callers must pass 1 or 2.
    const std::size_t bytes = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * 2;
    return describe(allocateBytes(bytes), 0, channels, rate, frames, firstFrame);
}

bool FAudioSampleFormat::skip(FAudioCursor& cursor, std::int32_t n) const {
    // Judged at the position before the move, so it tells whether the frame being left was silent.
    cursor.m_silentFrame =
        ((cursor.m_leftGain == 0 && cursor.m_rightGain == 0) || !inside(cursor.m_position) || m_silent || !m_base) ? 1
                                                                                                                   : 0;
    if (cursor.m_loopMode == 0 || (cursor.m_loopLatch && cursor.m_step >= 0)) {
        // No loop rule can apply: one move.
        cursor.m_position += cursor.m_step * n;
        return inside(cursor.m_position);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        // applyLoop returns true when it has placed the cursor itself, and the normal step is then
        // left out. Leaving the buffer ends the walk at once, with the remaining frames not taken.
        if (!applyLoop(cursor)) cursor.m_position += cursor.m_step;
        if (!inside(cursor.m_position)) return false;
    }
    return true;
}

void FAudioSampleFormat::clearFrames(std::int32_t first, std::int32_t count) {
    // Both ends are cut to the buffer: with a capacity of 100, first 95 and count 10 clear frames
    // 95 to 99, and first -5 and count 10 clear 0 to 4.
    const std::int32_t from = std::max(first, 0);
    const std::int32_t to = std::min(first + count, m_capacity);
    if (to <= from || !m_base) return;
    std::memset(frameAt(from), 0, static_cast<std::size_t>(to - from) << m_frameShift);
}

void FAudioSampleFormat::clearOutside(const FAudioRange& range) {
    // For a capacity of 100 and a range of 30 frames from 20, this clears 0 to 19 and 50 to 99.
    clearFrames(0, range.m_start);
    clearFrames(range.m_start + range.m_count, m_capacity - (range.m_start + range.m_count));
}

void FAudioSampleFormat::silenceRange(const FAudioRange& range) {
    if (m_silent) return;
    // A range over the whole buffer only sets the flag and leaves the bytes stale, so whoever
    // reads them must look at m_silent first.
    if (range.m_start == 0 && range.m_count >= m_capacity) {
        m_silent = 1;
        return;
    }
    clearFrames(range.m_start, range.m_count);
}

void FAudioSampleFormat::finishWithSilence(FAudioRange& range) {
    // The flag may be set only if nothing has been written in this range yet; otherwise just the
    // unwritten tail is cleared. With start 20, count 30 and 10 done, that is frames 30 to 49.
    if (range.m_done == 0 && range.m_start == 0 && range.m_count >= m_capacity) {
        m_silent = 1;
    } else if (!m_silent) {
        clearFrames(range.m_start + range.m_done, range.m_count - range.m_done);
    }
    range.m_done = range.m_count;
    range.m_writeCursor = 0;
    m_pendingLeft = m_pendingRight = 0;
}

std::int32_t FAudioSampleFormat::writeSilence(std::int32_t n, FAudioRange& range) {
    // Never runs past the range, and the result tells the caller how many frames were taken, 0
    // when the range is full.
    const std::int32_t count = std::min(n, range.m_count - range.m_done);
    if (count <= 0) return 0;
    if (!m_silent) clearFrames(range.m_start + range.m_done, count);
    range.m_done += count;
    // The cursor moves in bytes, 40 for ten 16-bit stereo frames; a zero cursor is left at zero.
    if (range.m_writeCursor != 0) range.m_writeCursor += count << m_frameShift;
    m_pendingLeft = m_pendingRight = 0;
    return count;
}

std::int32_t FAudioSampleFormat::readable(const FAudioSampleFormat& source, const FAudioCursor& cursor,
                                          std::int32_t count) const {
    // The cursor counts from the source's own first frame. With first frame 1000, capacity 100 and
    // position 1080, only 20 frames are left, whatever more was asked for. A position outside the
    // source gives 0.
    const std::int32_t rel = cursor.m_position - source.m_firstFrame;
    if (rel < 0 || rel >= source.m_capacity) return 0;
    return std::min({count, source.m_capacity - rel, m_capacity});
}

void FAudioSampleFormat::mixSet(const FAudioRange& range, const FAudioSampleFormat& source,
                                const FAudioCursor& cursor) {
    // Setting from a silent source means silencing the range, by the flag alone when it covers the
    // buffer.
    if (source.m_silent || !source.m_base) {
        if (m_silent) return;
        if (range.m_count >= m_capacity) {
            m_silent = 1;
            return;
        }
        clearFrames(range.m_start, range.m_count);
        return;
    }
    if (m_silent) {
        m_silent = 0;
        // With the flag gone the bytes count again, and those outside the range may be old
        // samples. The range itself is written below.
        clearOutside(range);
    }
    const std::int32_t start = std::clamp(range.m_start, 0, m_capacity);
    const std::int32_t count = std::min(readable(source, cursor, range.m_count), m_capacity - start);
    // The gain is volume times pan, without the master that applyGains includes; 64 * 64 = 4096
    // keeps the level.
    m_ops->set(frameAt(start), source, source.frameAt(cursor.m_position - source.m_firstFrame), count,
               cursor.m_volume * cursor.m_leftPan, cursor.m_volume * cursor.m_rightPan);
    // A source that ends early leaves the rest of the range unwritten, so old samples there are
    // cleared.
    clearFrames(start + count, range.m_count - count);
}

void FAudioSampleFormat::mixAdd(const FAudioRange& range, const FAudioSampleFormat& source,
                                const FAudioCursor& cursor) {
    if (source.m_silent || !source.m_base || cursor.m_volume == 0) return;
    // Adding to a flagged buffer would bring its stale bytes back into the sound, so the first
    // source is set instead.
    if (m_silent) {
        mixSet(range, source, cursor);
        return;
    }
    const std::int32_t start = std::clamp(range.m_start, 0, m_capacity);
    // Frames past the end of the source keep what is already mixed there, so unlike mixSet nothing
    // is cleared afterwards.
    const std::int32_t count = std::min(readable(source, cursor, range.m_count), m_capacity - start);
    m_ops->add(frameAt(start), source, source.frameAt(cursor.m_position - source.m_firstFrame), count,
               cursor.m_volume * cursor.m_leftPan, cursor.m_volume * cursor.m_rightPan);
}
