/*
 * Plays the root mixer through one looping 16-bit stereo buffer. The refill worker wakes every 37
 * ms, learns how far playback has come from the device or from the clock, and refillPass renders
 * over the frames just played, which are heard on the next round. Where the position has wrapped,
 * a refill takes two passes, one to the buffer's end and one from its start. Refills are
 * serialised by m_refillSection, and the audio lock is taken inside it just for the render, so
 * code holding the audio lock must not start a refill.
 */
#include "Audio/FAudioPlatformWindows.h"

#include "Modules/Core/FThreadWindows.h"
#include "Modules/Core/FTimerModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "WaveOut/WaveOut.h"
#include "Win32/Windows.h"

#include <algorithm>
#include <cstring>

// The device state: the handle, the looping header and the close hand-shake.
struct FAudioPlatformWindows::Device : FHeapObject {
    HWAVEOUT m_handle = nullptr;
    WAVEHDR m_header{};
    // Released by closeDevice once it has finished with the handle; the callback waits on it
    // before it acknowledges.
    FSignalWindows m_doneGate;
    // Released as the callback's last use of this struct, after which closeDevice may delete it.
    FSignalWindows m_doneAck;
};

namespace {

// The device's callback: on the done message, waits (bounded) until the closer lets it go,
// then acknowledges.
void CALLBACK deviceCallback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    if (message != MM_WOM_DONE || !instance) return;
    auto* device = reinterpret_cast<FAudioPlatformWindows::Device*>(instance);
    try {
        device->m_doneGate.wait(FAudioPlatformWindows::k_closeWaitMs);
        device->m_doneAck.release();
    } catch (...) {
        // an earlier error is unwinding the program; nothing to hand over
    }
}

void raiseOnFailure(MMRESULT result, const char* call) {
    if (result != MMSYSERR_NOERROR) F_RAISE(16, call << " (" << static_cast<unsigned>(result) << ")");
}

}  // namespace

// The refill worker: a pooled thread at time-critical priority that refills every 37 ms until
// stopped, from the device or on the clock.
class FAudioPlatformWindows::Refill : public FRunnable {
public:
    explicit Refill(FAudioPlatformWindows& output) : m_output(output) {}
    // The thread uses m_stop and the output, so it has to end before either is destroyed. If stop
    // has already run, its second call returns at once and join does the waiting.
    ~Refill() override {
        stop();
        join();
    }

    // Ends the loop and waits, quietly and bounded as a join does, for the work to end: it may run
    // while an error unwinds the program, when every engine wait throws.
    void stop() {
        if (m_stopping) return;
        m_stopping = true;
        m_stop.release();
        join();
    }

protected:
    void work() override {
        // The wait below is both the period and the stop signal: it times out after 37 ms to
        // refill, about four times per 150 ms buffer, and ends the loop as soon as m_stop is
        // released.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        while (!m_stop.wait(FAudioPlatformWindows::k_refillMs)) m_output.refill();
    }

private:
    FAudioPlatformWindows& m_output;
    FSignalWindows m_stop;
    bool m_stopping = false;
};

FAudioPlatformWindows::FAudioPlatformWindows(FAudioLockRecord& lock, DeviceMode mode) : m_lock(lock) {
    void* bytes = FHeapRegistry::allocate(k_bytes);
    if (!bytes) throw std::bad_alloc();
    std::memset(bytes, 0, k_bytes);
    m_format = FAudioSampleFormat::describe(wrapBuffer(bytes), 0, 2, static_cast<float>(k_rate), k_frames, 0);

    m_block.setRange(0, k_frames);
    m_block.m_position = makeSharedPtr<FAudioPosition>();
    if (!m_block.m_position) throw std::bad_alloc();
    m_block.m_position->m_clock = this;
    m_block.m_format = m_format;
    {
        // The block's range, position and format are filled in before this point because the root
        // is given the block here.
        FScopedLock guard(m_lock.m_section);
        if (m_lock.m_root) m_lock.m_root->makeComponent(m_block);
    }
    if (mode == k_openDevice) openDevice();
}

FAudioPlatformWindows::~FAudioPlatformWindows() {
    // The worker renders into the block and the buffer, so it has to be stopped before they are
    // released.
    closeDevice();
    m_block.reset();
    m_format.release();
}

void FAudioPlatformWindows::openDevice() {
    auto* device = new Device;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = k_rate;
    // A frame is two channels of two bytes, so 4 bytes, and a second is 44100 * 4 = 176400 bytes.
    format.nAvgBytesPerSec = k_rate * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    if (waveOutOpen(&device->m_handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&deviceCallback),
                    reinterpret_cast<DWORD_PTR>(device), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        F_LOG(System) << "no audio device: the game runs silent";
        delete device;
        // The switch to the clock comes before the worker starts, so that its first refill already
        // takes the clock path.
        playOnClock();
        m_refill = std::make_unique<Refill>(*this);
        m_refill->start();
        return;
    }
    // Set before the worker starts, because refill does nothing while there is neither a device
    // nor a clock.
    m_device = device;
    WAVEHDR& header = device->m_header;
    // The device plays straight from the buffer that the refills write into; nothing is copied in
    // between.
    header.lpData = static_cast<LPSTR>(m_format->m_data.get());
    header.dwBufferLength = k_bytes;
    header.dwUser = 0;
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = 0xFFFFFFFFu;
    raiseOnFailure(waveOutPrepareHeader(device->m_handle, &header, sizeof header), "waveOutPrepareHeader");
    // Paused first, so that the write below only queues the buffer and playback starts at
    // waveOutRestart, with the worker already running. Until the position moves, refillPass finds
    // it equal to m_lastWrite and renders nothing.
    raiseOnFailure(waveOutPause(device->m_handle), "waveOutPause");
    m_refill = std::make_unique<Refill>(*this);
    m_refill->start();
    raiseOnFailure(waveOutWrite(device->m_handle, &header, sizeof header), "waveOutWrite 1");
    raiseOnFailure(waveOutRestart(device->m_handle), "waveOutRestart");
}

void FAudioPlatformWindows::closeDevice() {
    Device* device = m_device;
    // The loop count is practically endless, so the loop has to be broken for the buffer to finish
    // and the done message to come.
    if (device && device->m_handle) waveOutBreakLoop(device->m_handle);
    // Ends the worker while the handle is still open, since a refill asks that handle for its
    // position.
    m_refill.reset();
    if (!device) return;
    m_device = nullptr;
    waveOutUnprepareHeader(device->m_handle, &device->m_header, sizeof device->m_header);
    waveOutClose(device->m_handle);
    device->m_doneGate.release();
    bool acknowledged = false;
    try {
        acknowledged = device->m_doneAck.wait(k_closeWaitMs);
    } catch (...) {
        // A wait that throws counts as no acknowledgement, so the state is kept, not freed.
        acknowledged = false;
    }
    if (!acknowledged) {
        // The callback may still come: its state stays allocated rather than freed under it.
        F_LOG(System) << "the audio device did not report its buffer done";
        return;
    }
    delete device;
}

std::int32_t FAudioPlatformWindows::timeUntilHeard(std::int64_t frame) const {
    const std::int64_t position = static_cast<std::int64_t>(m_block.m_position->m_frames);
    // The sum is 64-bit, so multiplying by 1000 does not overflow. With the frame equal to the
    // position and a lead of 4980, (4980 + 4410) * 1000 / 44100 gives 212 ms.
    return static_cast<std::int32_t>(((frame - position + m_lead + k_clockLeadFrames) * 1000) / k_rate);
}

void FAudioPlatformWindows::refill() {
    FScopedLock serial(m_refillSection);
    if (!m_onClock.load()) {
        if (!m_device) return;
        std::uint64_t bytes = 0;
        while (devicePosition(bytes)) {
            // A true result means the pass stopped at the buffer's end, so the position is read
            // again and the rest rendered from the start. A failed read leaves the loop and moves
            // the output to the clock.
            if (!refillPass(bytes)) return;
        }
        F_LOG(System) << "the audio device is gone: the game runs silent";
        playOnClock();
    }
    refillFromClock();
}

bool FAudioPlatformWindows::devicePosition(std::uint64_t& bytes) const {
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(m_device->m_handle, &time, sizeof time) != MMSYSERR_NOERROR) return false;
    bytes = time.u.cb;
    return true;
}

void FAudioPlatformWindows::playOnClock() {
    // Counting starts at the last written frame, so the clock's positions continue from the same
    // place in the buffer.
    m_clockBaseFrames = m_clockFrames = static_cast<std::uint64_t>(m_lastWrite);
    m_clockMs = 0;
    m_clockLastMs = clockNow();
    m_onClock.store(true);
}

void FAudioPlatformWindows::refillFromClock() {
    const std::uint32_t now = clockNow();
    // A clock set back plays nothing until it has moved on again.
    const auto moved = static_cast<std::int32_t>(now - m_clockLastMs);
    m_clockLastMs = now;
    if (moved > 0) m_clockMs += static_cast<std::uint64_t>(moved);
    // Frames come from the total milliseconds, not from each step, so rounding does not add up: 74
    // ms gives 3263 frames, while two steps of 37 ms would give 1631 each, 3262 in all.
    const std::uint64_t played = m_clockBaseFrames + m_clockMs * k_rate / 1000;
    while (m_clockFrames < played) {
        // refillPass sees the position only modulo 6615, so a longer step could pass for a shorter
        // one. Steps of at most 3307 avoid that: 8820 frames, or 200 ms, go as 3307, 6614 and
        // 8820.
        m_clockFrames = std::min(played, m_clockFrames + k_frames / 2);
        while (refillPass(m_clockFrames * 4)) {}
    }
}

void FAudioPlatformWindows::refillAt(std::uint64_t bytes) {
    refillFrom([bytes] { return bytes; });
}

bool FAudioPlatformWindows::refillPass(std::uint64_t bytes) {
    m_block.m_format = m_format;
    const auto pos = static_cast<std::int32_t>((bytes / 4) % k_frames);
    if (pos == m_lastWrite) return false;
    const std::int32_t start = m_lastWrite;
    std::int32_t count = 0;
    bool wrapped = false;
    // The lead is the distance from the play position forward to the first frame written. From
    // 1635 to 3270 it is 1635 - 3270 + 6615 = 4980, with 1635 frames to render. From 6000 to 500
    // it is 5500, and this pass renders the 615 frames up to the end; the next one renders 500
    // from the start.
    if (pos > m_lastWrite) {
        m_lead = m_lastWrite - pos + k_frames;
        count = pos - m_lastWrite;
        m_lastWrite = pos;
    } else {
        m_lead = m_lastWrite - pos;
        count = k_frames - m_lastWrite;
        m_lastWrite = 0;
        wrapped = true;
    }
    m_block.setRange(start, count);
    m_block.m_voicesPlaying = 0;
    m_block.m_voicesVisited = 0;
    {
        FScopedLock guard(m_lock.m_section);
        if (FAudioMixer* root = m_lock.m_root.get()) root->render(m_block);
        else m_format->silenceRange(*m_block.m_range);
    }
    // A silent buffer is only flagged and may still hold old samples. The device reads the bytes
    // and not the flag, so they are zeroed here.
    if (m_format->m_silent) std::memset(m_format->frameAt(0), 0, k_bytes);
    m_block.m_position->m_frames += k_frames;
    return wrapped;
}
