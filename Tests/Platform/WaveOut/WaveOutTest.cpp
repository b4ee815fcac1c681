#include "WaveOut/WaveOut.h"
#include "WaveOut/WaveOutTesting.h"
#include "Support/AudioCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Done {
    std::atomic<int> count{0};
    std::atomic<WAVEHDR*> header{nullptr};
};

void CALLBACK onDone(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    if (message != MM_WOM_DONE) return;
    auto* done = reinterpret_cast<Done*>(instance);
    done->header = reinterpret_cast<WAVEHDR*>(param1);
    ++done->count;
}

WAVEFORMATEX stereo16() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    return format;
}

HWAVEOUT openReporting(Done& done) {
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX format = stereo16();
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&onDone),
                          reinterpret_cast<DWORD_PTR>(&done), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return device;
}

DWORD position(HWAVEOUT device) {
    MMTIME time{};
    time.wType = TIME_BYTES;
    EXPECT_EQ(waveOutGetPosition(device, &time, sizeof time), MMSYSERR_NOERROR);
    return time.u.cb;
}

// A header that loops over the samples until its loop is broken.
WAVEHDR endlessLoop(std::vector<std::int16_t>& samples) {
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = 0xFFFFFFFFu;
    return header;
}

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST(WaveOut, ALoopingHeaderPlaysUntilItsLoopIsBrokenThenReportsDone) {
    testsupport::AudioCapture disk;
    Done done;
    HWAVEOUT device = openReporting(done);
    ASSERT_NE(device, nullptr);
    std::vector<std::int16_t> ramp(2000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i + 1);
    WAVEHDR header = endlessLoop(ramp);
    EXPECT_EQ(waveOutWrite(device, &header, sizeof header), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(position(device), 0u);  // paused: nothing plays
    ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitFor([&] { return position(device) > 3 * header.dwBufferLength; }));  // looped
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof header), WAVERR_STILLPLAYING);
    EXPECT_EQ(done.count, 0);
    ASSERT_EQ(waveOutBreakLoop(device), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitFor([&] { return done.count == 1; }));
    EXPECT_EQ(done.header.load(), &header);
    EXPECT_TRUE(header.dwFlags & WHDR_DONE);
    const DWORD played = position(device);
    EXPECT_EQ(played % header.dwBufferLength, 0u);  // whole passes
    EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

    // The disk driver got the ramp, pass after pass.
    const std::vector<std::int16_t> out = disk.samples();
    const auto first = std::find(out.begin(), out.end(), 1);
    ASSERT_NE(first, out.end());
    ASSERT_GE(out.end() - first, 4000);
    for (int i = 0; i < 4000; ++i) EXPECT_EQ(first[i], ramp[static_cast<std::size_t>(i % 2000)]) << i;
}

TEST(WaveOut, ClosingWithAQueuedHeaderReportsItDone) {
    testsupport::AudioCapture disk;  // a device that opens on any machine
    Done done;
    HWAVEOUT device = openReporting(done);
    ASSERT_NE(device, nullptr);
    std::vector<std::int16_t> data(4000);
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = 8000;
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = 0xFFFFFFFFu;
    waveOutPrepareHeader(device, &header, sizeof header);
    waveOutWrite(device, &header, sizeof header);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_TRUE(waitFor([&] { return done.count == 1; }));
}

// An unplugged device plays no more and cannot tell its position; it still closes as any other.
TEST(WaveOut, AnUnpluggedDeviceStopsAndCannotTellItsPosition) {
    testsupport::AudioCapture disk;
    Done done;
    HWAVEOUT device = openReporting(done);
    ASSERT_NE(device, nullptr);
    std::vector<std::int16_t> samples(4000, 1000);
    WAVEHDR header = endlessLoop(samples);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitFor([&] { return position(device) > 0; }));
    waveouttesting::unplugOpenDevices();
    MMTIME time{};
    time.wType = TIME_BYTES;
    EXPECT_EQ(waveOutGetPosition(device, &time, sizeof time), MMSYSERR_NODRIVER);
    const std::size_t heard = disk.samples().size();
    ASSERT_TRUE(waitFor([&] { return disk.samples().size() > heard + 8000; }));  // SDL goes on taking sound
    const auto after = disk.samples();
    EXPECT_TRUE(std::all_of(after.end() - 4000, after.end(), [](std::int16_t s) { return s == 0; }))
        << "the unplugged device still plays";
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_TRUE(waitFor([&] { return done.count == 1; }));
}

// The reports that come after the close still get a live handle.
TEST(WaveOut, ReportsAfterTheCloseGetALiveHandle) {
    testsupport::AudioCapture disk;
    struct Late {
        std::atomic<int> count{0};
        std::atomic<MMRESULT> position{MMSYSERR_ERROR};
        static void CALLBACK report(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
            if (message != MM_WOM_DONE) return;
            auto* late = reinterpret_cast<Late*>(instance);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the close returns meanwhile
            MMTIME time{};
            time.wType = TIME_BYTES;
            late->position = waveOutGetPosition(device, &time, sizeof time);
            ++late->count;
        }
    } late;
    HWAVEOUT device = nullptr;
    const WAVEFORMATEX format = stereo16();
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&Late::report),
                          reinterpret_cast<DWORD_PTR>(&late), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    std::vector<std::int16_t> data(4000);
    WAVEHDR header = endlessLoop(data);
    waveOutPrepareHeader(device, &header, sizeof header);
    waveOutWrite(device, &header, sizeof header);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    EXPECT_TRUE(waitFor([&] { return late.count == 1; }));
    EXPECT_EQ(late.position.load(), MMSYSERR_NOERROR);
}

// The engine's output refills its playing loop in place and asks for the position between
// refills. The caller's thread writes here while the device plays on; the device must hear each
// rewrite (from the next ask on) without ever reading the bytes as they are written.
TEST(WaveOut, ALoopRewrittenInPlaceIsHeardFromTheNextAsk) {
    testsupport::AudioCapture disk;
    Done done;
    HWAVEOUT device = openReporting(done);
    ASSERT_NE(device, nullptr);
    std::vector<std::int16_t> loop(4000, 100);  // 2000 frames, 45 ms
    WAVEHDR header = endlessLoop(loop);
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
    for (std::int16_t value : {200, 300}) {
        const DWORD asked = position(device);
        // The device plays the loop as it is through at least once (however long that takes on a
        // busy machine), then it is rewritten while the device plays on.
        ASSERT_TRUE(waitFor([&] { return position(device) > asked + 2 * header.dwBufferLength; }));
        std::fill(loop.begin(), loop.end(), value);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_TRUE(waitFor([&] { return position(device) > asked + 3 * header.dwBufferLength; }));
    }
    ASSERT_EQ(waveOutBreakLoop(device), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitFor([&] { return done.count == 1; }));
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

    // Each value is heard in turn, and no earlier one comes back after a later one.
    const std::vector<std::int16_t> out = disk.samples();
    const auto first200 = std::find(out.begin(), out.end(), 200);
    const auto first300 = std::find(out.begin(), out.end(), 300);
    ASSERT_NE(first300, out.end());
    EXPECT_LT(std::find(out.begin(), out.end(), 100), first200);
    EXPECT_LT(first200, first300);
    EXPECT_EQ(std::find(first200, out.end(), 100), out.end());
    EXPECT_EQ(std::find(first300, out.end(), 200), out.end());
}

// The engine opens its device on the audio module's thread, which ends before the program
// does; SDL keeps state for every thread that calls it. The leak check of the sanitizer run
// sees whatever such a thread leaves behind.
TEST(WaveOut, AThreadThatOpensAndClosesTheDeviceLeavesNothingBehind) {
    testsupport::AudioCapture disk;
    std::thread([] {
        Done done;
        HWAVEOUT device = openReporting(done);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }).join();
}

TEST(WaveOut, FormatsOtherThanPcmAreRefused) {
    HWAVEOUT device = nullptr;
    WAVEFORMATEX format = stereo16();
    format.wFormatTag = 2;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    format = stereo16();
    format.nBlockAlign = 3;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
}

}  // namespace
