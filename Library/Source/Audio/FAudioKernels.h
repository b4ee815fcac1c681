// The mixing loops that run for every frame of every playing voice, in a portable form and, on
// x86-64, an SSE2 form. Every form gives the same samples bit for bit as the portable one: the
// vector forms take the values they can compute exactly in 16- and 32-bit lanes and hand the
// rest to the portable code.
//
// Threads: the routines keep no state; the path is chosen once at start (tests may switch it
// while no audio runs).
#pragma once

#include <cstdint>

struct FAudioKernels {
    // Source frames scaled by the fetch gains: out[2i] = (gainLeft x in[i].L) >> 12 and
    // out[2i + 1] = (gainRight x in[i].R) >> 12 for i < count, in 64-bit arithmetic; a mono source
    // frame is its own L and R.
    void (*gainFrames)(const std::int16_t* in, std::int32_t channels, std::int32_t count, std::int32_t gainLeft,
                       std::int32_t gainRight, std::int32_t* out);
    // The linear resampler over a run of stereo frames: output frame j (j < count) lies at the
    // 16.16 position phase + j x step; with k its whole part and f its fraction,
    // out[2j + c] = (frames[2(k + 1) + c] x f + frames[2k + c] x (65535 - f)) >> 16 in 64-bit
    // arithmetic. `phase` is below 65536; frames holds every pair the run reaches.
    void (*interpolate)(const std::int32_t* frames, std::int32_t phase, std::int32_t step, std::int32_t count,
                        std::int32_t* out);
    // A 32-bit stereo bus scaled by gainLeft / gainRight (shift 12, 64-bit arithmetic) into a 16-bit
    // stereo buffer, clamped to +-32767: replacing its samples (set) or added to them (add).
    void (*setBusInto16)(std::int16_t* out, const std::int32_t* in, std::int32_t count, std::int32_t gainLeft,
                         std::int32_t gainRight);
    void (*addBusInto16)(std::int16_t* out, const std::int32_t* in, std::int32_t count, std::int32_t gainLeft,
                         std::int32_t gainRight);
};

enum class FAudioKernelPath { k_portable, k_sse2 };

// The fastest path this CPU runs.
FAudioKernelPath bestAudioKernelPath();
FAudioKernelPath audioKernelPath();
// Falls back to the best path when this one cannot run here.
void setAudioKernelPath(FAudioKernelPath path);
const FAudioKernels& audioKernels();
// The routines of one path (the portable ones where the path cannot run here).
const FAudioKernels& audioKernelsFor(FAudioKernelPath path);
