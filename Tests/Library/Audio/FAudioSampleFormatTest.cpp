/*
 * Checks the sample arithmetic of the PCM buffer against numbers worked by hand: mixing a 32-bit
 * bus into 16-bit samples, reading frames through a cursor and writing frames over a fading tail.
 * A test builds its buffers in memory, lets a range or a cursor say which frames and gains apply,
 * and reads the result straight from the buffer or the cursor's output. The m_silent flag runs
 * through the mixing: while it is set the buffer counts as zeros, whatever its bytes hold.
 */
#include "Audio/FAudioSampleFormat.h"
#include "Support/Engine/AudioTesting.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// A cursor at full gain (volume 64, pans 64, master 64).
FAudioCursor fullCursor() {
    // Volume and pans stay as constructed; applyGains comes after m_master is set so that the
    // gains take it in.
    FAudioCursor cursor;
    cursor.m_master = 64;
    cursor.applyGains();
    return cursor;
}

// A 32-bit stereo bus holding the frames.
FSharedPtr<FAudioSampleFormat> bus32(const std::vector<std::int32_t>& samples) {
    // Only the shape of this 16-bit buffer matters: at two samples a frame, eight values give a
    // bus of four frames.
    auto device = pcm16(2, 44100, std::vector<std::int16_t>(samples.size(), 0));
    auto bus = FAudioSampleFormat::makeBusLike(*device);
    std::memcpy(bus->frameAt(0), samples.data(), samples.size() * 4);
    // A bus still flagged silent would mix as zeros despite the samples just copied in.
    bus->m_silent = 0;
    return bus;
}

TEST(FAudioSampleFormat, MixKernelsScaleByTheBusLawAndSaturate) {
    auto destination = pcm16(2, 44100, std::vector<std::int16_t>(8, 0));
    FAudioRange range;
    range.m_count = 4;
    FAudioCursor cursor;  // the mixer's bus cursor at volume 64: effective 60
    cursor.m_volume = 60;
    auto source = bus32({32767, -32767, 16384, 0, 32767, 32767, -32767, -32767});
    destination->mixSet(range, *source, cursor);
    const std::int16_t* out = destination->samples16();
    EXPECT_EQ(out[0], 30719);  // 32767 x 3840 >> 12
    EXPECT_EQ(out[1], -30720);
    EXPECT_EQ(out[2], 15360);  // 60/64 of 16384
    // Adding the same source again doubles the first frame: 30719 + 30719 = 61438 stops at 32767,
    // and -30720 - 30720 = -61440 stops at -32767.
    destination->mixAdd(range, *source, cursor);
    EXPECT_EQ(out[0], 32767);  // saturated
    EXPECT_EQ(out[1], -32767);  // the bound is symmetric
    EXPECT_EQ(out[2], 30720);
    EXPECT_EQ(out[6], -32767);
}

TEST(FAudioSampleFormat, SilenceIsFlaggedForWholeBuffersAndClearedForParts) {
    auto destination = pcm16(2, 44100, constant(4, 100, 100));
    // The samples are ones, so the zeros expected below can only come from the flag.
    auto silent = bus32({1, 1, 1, 1, 1, 1, 1, 1});
    silent->m_silent = 1;
    FAudioCursor cursor;
    FAudioRange part;
    part.m_start = 1;
    part.m_count = 2;
    destination->mixSet(part, *silent, cursor);
    EXPECT_EQ(destination->m_silent, 0);
    EXPECT_EQ((std::vector<std::int16_t>(destination->samples16(), destination->samples16() + 8)),
              (std::vector<std::int16_t>{100, 100, 0, 0, 0, 0, 100, 100}));

    FAudioRange whole;
    whole.m_count = 4;
    destination->mixSet(whole, *silent, cursor);
    EXPECT_EQ(destination->m_silent, 1);
    EXPECT_EQ(destination->samples16()[0], 100);  // flagged, bytes untouched

    // Mixing into part of a flagged buffer clears the rest.
    auto loud = bus32({4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096});
    // Volume 64 gives a gain of 64 x 64 = 4096, which the shift by 12 undoes, so 4096 arrives
    // unchanged. Frames 0 and 3 must read 0 and not the stale 100 still in the bytes.
    cursor.m_volume = 64;
    destination->mixAdd(part, *loud, cursor);
    EXPECT_EQ(destination->m_silent, 0);
    EXPECT_EQ((std::vector<std::int16_t>(destination->samples16(), destination->samples16() + 8)),
              (std::vector<std::int16_t>{0, 0, 4096, 4096, 4096, 4096, 0, 0}));
}

TEST(FAudioSampleFormat, FetchOutsideTheBufferIsSilent) {
    // The buffer starts at frame 10 and holds frames 10 and 11, so 9 and 12 are the nearest
    // positions outside it.
    auto source = pcm16(2, 44100, {1000, 2000, 3000, 4000}, 10);
    FAudioCursor cursor = fullCursor();
    std::int32_t out[2] = {7, 7};
    cursor.m_out = out;
    for (std::int32_t position : {9, 12}) {
        cursor.m_position = position;
        source->fetch(cursor);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(cursor.m_silentFrame, 1);
    }
    // The last frame is still delivered although fetch returns false: the result tells whether the
    // cursor is still inside, not whether the output is usable.
    cursor.m_position = 11;
    EXPECT_FALSE(source->fetch(cursor));  // read, then left the buffer
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(out[1], 4000);
    EXPECT_EQ(cursor.m_silentFrame, 0);
}

TEST(FAudioSampleFormat, LoopsForwardAndBackAndForth) {
    std::vector<std::int16_t> ramp;
    // A sample's value is its frame number, so the values read are the positions visited.
    for (int i = 0; i < 8; ++i) ramp.push_back(static_cast<std::int16_t>(i));
    auto source = pcm16(1, 44100, ramp);
    std::int32_t out[2];
    auto positions = [&](std::int32_t mode) {
        FAudioCursor cursor = fullCursor();
        cursor.m_out = out;
        cursor.m_loopMode = mode;
        cursor.m_loopStart = 2;
        cursor.m_loopEnd = 4;
        std::vector<std::int32_t> read;
        for (int i = 0; i < 9; ++i) {
            source->fetch(cursor);
            read.push_back(out[0]);
        }
        return read;
    };
    // The loop end is inclusive: frames 2, 3 and 4 repeat. Mode 2 turns round at both ends without
    // playing the end frame twice.
    EXPECT_EQ(positions(1), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 2, 3, 4, 2}));
    EXPECT_EQ(positions(2), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 3, 2, 3, 4}));

    FAudioCursor skipper = fullCursor();
    skipper.m_loopMode = 1;
    skipper.m_loopStart = 2;
    skipper.m_loopEnd = 4;
    // Skipping must land where as many single fetches would: entry 7 of the mode 1 list above is
    // also 4.
    EXPECT_TRUE(source->skip(skipper, 7));
    EXPECT_EQ(skipper.m_position, 4);  // 0 1 2 3 4 2 3 4
}

TEST(FAudioSampleFormat, EightBitSamplesWidenByRepeatingTheirByte) {
    const std::int8_t bytes[] = {-128, -1, 127, 0};
    FSharedPtr<void> data = wrapBuffer(FHeapRegistry::allocate(4));
    std::memcpy(data.get(), bytes, 4);
    auto source = FAudioSampleFormat::describeTyped(FAudioSampleFormat::k_type8, data, 0, 1, 8000, 4, 0);
    std::int32_t l = 0, r = 0;
    // The low byte repeats the bits unsigned: -128 is 0x80, giving 0x8080 = -32640, and 127 gives
    // 0x7F7F = 32639. The single channel goes to both left and right.
    const std::int32_t expected[] = {-32640, -1, 32639, 0};
    for (int i = 0; i < 4; ++i) {
        source->readFrame(source->frameAt(i), l, r);
        EXPECT_EQ(l, expected[i]);
        EXPECT_EQ(r, expected[i]);
    }
}

TEST(FAudioSampleFormat, WriteFrameFadesThePreviousSoundsLastFrameOut) {
    auto destination = pcm16(2, 44100, std::vector<std::int16_t>(8, 0));
    FAudioVolume volume;
    // The tail weighs m_declickFrames / 32 and the count drops by one a frame: 3200 x 32 >> 5 =
    // 3200 at first, then 3100.
    volume.m_declickFrames = 32;
    volume.m_lastLeft = 3200;
    volume.m_lastRight = -3200;
    destination->m_volume = &volume;
    destination->writeFrame(0, 10, 10);
    destination->writeFrame(1, 10, 10);
    EXPECT_EQ(destination->samples16()[0], 3210);
    EXPECT_EQ(destination->samples16()[1], -3190);
    EXPECT_EQ(destination->samples16()[2], 3110);  // 3200 x 31 >> 5 + 10
    EXPECT_EQ(volume.m_declickFrames, 30);
}

}  // namespace
