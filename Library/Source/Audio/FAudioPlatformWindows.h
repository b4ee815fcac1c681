// The audio output: one 150 ms buffer that the waveOut device plays in an endless loop, refilled
// every 37 ms from the root mixer with what the device has just played, and the clock that tells
// how long until an output frame is heard.
//
// With no device to play to (none could be opened, or the one playing is gone) the output goes on
// without one: its refill worker renders what the engine's clock says has been played since, so
// sounds advance, fade and end by their length as if heard, silently.
//
// Threads: built and destroyed on the audio module's thread; the refill worker renders (inside
// the audio lock); any thread may ask the clock. Refills are one at a time: a test that steps the
// engine's clock may refill too. Tests drive `refillAt` with a fake device position on an output
// built without a device.
#pragma once

#include "Audio/FAudioGraph.h"
#include "Audio/FAudioMixParams.h"
#include "Audio/FAudioSampleFormat.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The audio lock and the root mixer, owned by the audio module.
struct FAudioLockRecord {
    FMutexWindows m_section;
    FSharedPtr<FAudioMixer> m_root;
};

class FAudioPlatformWindows final : public FHeapObject, public FAudioClock {
public:
    static constexpr std::int32_t k_rate = 44100;
    static constexpr std::int32_t k_frames = 6615;  // 150 ms
    static constexpr std::int32_t k_bytes = k_frames * 4;
    static constexpr std::int32_t k_refillMs = 37;
    static constexpr std::int32_t k_clockLeadFrames = 4410;
    // How long closing waits for the device's done message before giving up on it.
    static constexpr std::int32_t k_closeWaitMs = 2000;

    enum DeviceMode { k_openDevice, k_noDevice };

    // Builds the root block and, with k_openDevice, opens the device and starts the refill
    // worker. A device that cannot be opened leaves the output playing on the clock (nothing is
    // raised). With k_noDevice nothing refills but `refillAt`.
    explicit FAudioPlatformWindows(FAudioLockRecord& lock, DeviceMode mode = k_openDevice);
    ~FAudioPlatformWindows();

    std::int32_t timeUntilHeard(std::int64_t frame) const override;
    // Off unless set: an output built without a device and stepped by hand (`refillAt`) sets it,
    // so that its streamed sounds play whole at any speed of their decoders. Any thread.
    bool waitsForDecoders() const override { return m_waitsForDecoders.load(); }
    void setWaitsForDecoders(bool waits) { m_waitsForDecoders.store(waits); }

    // A device was opened (it may have gone since).
    bool isOpen() const { return m_device != nullptr; }
    // The output renders on the engine's clock: no device could be opened, or it is gone.
    bool playsOnClock() const { return m_onClock.load(); }
    // One refill from the device's play position, or on the clock with no device to play to. A
    // device found gone moves the output to the clock from where it was. The refill worker; any
    // thread.
    void refill();
    // One refill as if the device had played `bytes` bytes since it opened.
    void refillAt(std::uint64_t bytes);
    // One refill with the bytes the device has played asked of `position`: once, and again after
    // each pass that reached the end of the buffer (the device has played on meanwhile).
    template <class Position>
    void refillFrom(Position position) {
        FScopedLock serial(m_refillSection);
        while (refillPass(position())) {}
    }

    FAudioMixParams& block() { return m_block; }
    const FAudioSampleFormat& buffer() const { return *m_format; }
    const std::int16_t* samples() const { return m_format->samples16(); }
    std::int32_t lastWrite() const { return m_lastWrite; }
    std::int32_t lead() const { return m_lead; }

    struct Device;

private:
    class Refill;

    void openDevice();
    void closeDevice();
    // The device's bytes played; false when the device is gone.
    bool devicePosition(std::uint64_t& bytes) const;
    // From now on the clock tells what has been played, from the last frame written on.
    void playOnClock();
    // Renders what the clock says has been played since the last refill, in parts of at most
    // half the buffer, so that a long wait is rendered whole.
    void refillFromClock();
    // Renders from the last write up to the device's position `bytes`, or to the buffer's end
    // when the device has wrapped; true in that case, when the refill goes on from the start.
    bool refillPass(std::uint64_t bytes);

    FAudioLockRecord& m_lock;
    FAudioMixParams m_block;
    FSharedPtr<FAudioSampleFormat> m_format;
    std::int32_t m_lastWrite = 0;
    std::int32_t m_lead = 0;
    std::unique_ptr<Refill> m_refill;
    Device* m_device = nullptr;
    FMutexWindows m_refillSection;  // one refill at a time
    // Playing on the clock: the frames counted so far (from the last frame written when it
    // began), the milliseconds the clock has moved on since, and its last reading.
    std::atomic<bool> m_onClock{false};
    std::uint64_t m_clockBaseFrames = 0;
    std::uint64_t m_clockFrames = 0;
    std::uint64_t m_clockMs = 0;
    std::uint32_t m_clockLastMs = 0;
    std::atomic<bool> m_waitsForDecoders{false};
};
