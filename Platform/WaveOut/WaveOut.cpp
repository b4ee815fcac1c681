// waveOut over SDL audio. Each open device has a state shared by SDL's audio callback (which
// copies queued headers into SDL's buffer and counts the bytes it took), the caller's thread
// and a notifier thread that delivers MM_WOM_DONE to the caller's callback function.
#include "WaveOut/WaveOut.h"
#include "WaveOut/WaveOutTesting.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

void logLine(const std::string& text) { std::fprintf(stderr, "waveOut: %s\n", text.c_str()); }

// SDL keeps per-thread state (its error text among it) for every thread that calls it, and frees
// it by itself only for threads it made. A thread of ours that has called SDL here frees it as it
// ends.
void sdlCalledOnThisThread() {
    struct Cleanup {
        ~Cleanup() { SDL_TLSCleanup(); }
    };
    thread_local Cleanup cleanup;
    (void)cleanup;
}

bool looping(const WAVEHDR& header) { return (header.dwFlags & WHDR_BEGINLOOP) && (header.dwFlags & WHDR_ENDLOOP); }

// A queued header and the device's own copy of its bytes, which is all that SDL's thread reads.
struct Queued {
    WAVEHDR* header;
    std::vector<char> bytes;

    // The caller's thread, with `mutex` held.
    void readData() { bytes.assign(header->lpData, header->lpData + header->dwBufferLength); }
};

struct DeviceState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;  // headers to play, the playing one first
    std::deque<WAVEHDR*> done;  // headers to report
    std::vector<char> spare;  // storage for the next copy of a looping header's bytes
    DWORD offset = 0;  // bytes of the front header already played in this pass
    DWORD loopsLeft = 0;  // further passes of a looping front header
    bool loopStarted = false;
    bool breakLoop = false;
    bool paused = false;
    bool stopping = false;
    bool gone = false;  // unplugged: nothing plays, the position cannot be read
    bool closing = false;  // SDL's device is being closed or is closed
    std::uint64_t bytesPlayed = 0;
    LPWAVECALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    HWAVEOUT handle = nullptr;
    std::shared_ptr<void> closedHandle;  // the handle after waveOutClose, until the last report
    int silenceByte = 0;

    // SDL's audio thread, with `mutex` free.
    void fill(Uint8* out, int length) {
        std::lock_guard<std::mutex> guard(mutex);
        while (length > 0 && !paused && !gone && !queue.empty()) {
            const Queued& front = queue.front();
            WAVEHDR* header = front.header;
            if (!loopStarted) {
                loopStarted = true;
                loopsLeft = (header->dwFlags & WHDR_BEGINLOOP) ? header->dwLoops : 0;
            }
            const DWORD left = static_cast<DWORD>(front.bytes.size()) - offset;
            const DWORD n = std::min<DWORD>(left, static_cast<DWORD>(length));
            if (n > 0) std::memcpy(out, front.bytes.data() + offset, n);
            out += n;
            length -= static_cast<int>(n);
            offset += n;
            bytesPlayed += n;
            if (offset < front.bytes.size()) break;
            offset = 0;
            if (looping(*header) && !breakLoop && loopsLeft > 0 && !front.bytes.empty()) {
                if (loopsLeft != 0xFFFFFFFFu) --loopsLeft;  // all bits set: endless
                continue;
            }
            finishFront();
        }
        if (length > 0) std::memset(out, silenceByte, static_cast<std::size_t>(length));
    }

    // With `mutex` held: the front header is done and goes to the notifier.
    void finishFront() {
        WAVEHDR* header = queue.front().header;
        queue.pop_front();
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        done.push_back(header);
        loopStarted = false;
        breakLoop = false;
        offset = 0;
        wake.notify_all();
    }

    // The notifier thread: reports done headers until stopped and nothing is left to report.
    void notify() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !done.empty(); });
            while (!done.empty()) {
                WAVEHDR* header = done.front();
                done.pop_front();
                if (callback) {
                    lock.unlock();
                    callback(handle, MM_WOM_DONE, instance, reinterpret_cast<DWORD_PTR>(header), 0);
                    lock.lock();
                }
            }
            if (stopping) {
                // The callback got the handle with every report: it goes only now.
                const std::shared_ptr<void> last = std::move(closedHandle);
                lock.unlock();
                return;
            }
        }
    }
};

// The devices open now, for the test hook that unplugs them.
std::mutex openDevicesMutex;
std::vector<std::weak_ptr<DeviceState>> openDevices;

void forgetClosedDevices() {
    std::erase_if(openDevices, [](const std::weak_ptr<DeviceState>& state) { return state.expired(); });
}

}  // namespace

void waveouttesting::unplugOpenDevices() {
    std::lock_guard<std::mutex> guard(openDevicesMutex);
    for (const auto& weak : openDevices) {
        if (const auto state = weak.lock()) {
            std::lock_guard<std::mutex> stateGuard(state->mutex);
            state->gone = true;
        }
    }
}

struct HWAVEOUT__ {
    std::shared_ptr<DeviceState> state;
    SDL_AudioDeviceID device = 0;
};

namespace {

void sdlCallback(void* userdata, Uint8* stream, int length) {
    static_cast<DeviceState*>(userdata)->fill(stream, length);
}

// SDL's buffer: the largest power of two that holds at most 47 ms of sound at the rate (2048
// frames at 44.1 and 48 kHz), at least 256 frames.
Uint16 waveBufferFrames(DWORD rate) {
    std::uint32_t frames = 256;
    while (frames < 8192 && frames * 2 * 1000 <= std::uint64_t{rate} * 47) frames *= 2;
    return static_cast<Uint16>(frames);
}

bool validHeader(LPWAVEHDR header, UINT size) { return header && size >= sizeof(WAVEHDR); }

}  // namespace

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
    if (!device || !format) return MMSYSERR_INVALPARAM;
    *device = nullptr;
    if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
    if ((flags & 0x00070000) != CALLBACK_FUNCTION && (flags & 0x00070000) != CALLBACK_NULL) {
        logLine("only CALLBACK_FUNCTION and CALLBACK_NULL are supported");
        return MMSYSERR_INVALFLAG;
    }
    const bool pcm = format->wFormatTag == WAVE_FORMAT_PCM && (format->nChannels == 1 || format->nChannels == 2) &&
                     (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) && format->nSamplesPerSec > 0 &&
                     format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8;
    if (!pcm) return WAVERR_BADFORMAT;
    sdlCalledOnThisThread();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logLine(std::string("no audio subsystem: ") + SDL_GetError());
        return MMSYSERR_NODRIVER;
    }
    auto handle = std::make_unique<HWAVEOUT__>();
    handle->state = std::make_shared<DeviceState>();
    DeviceState& state = *handle->state;
    state.callback = (flags & CALLBACK_FUNCTION) ? reinterpret_cast<LPWAVECALLBACK>(callback) : nullptr;
    state.instance = instance;
    state.handle = handle.get();
    state.silenceByte = format->wBitsPerSample == 8 ? 0x80 : 0;

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format->nSamplesPerSec);
    wanted.format = format->wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format->nChannels);
    // SDL's thread wakes once per buffer it takes: ~46 ms keeps it to about 22 wake-ups a second
    // where 512 frames woke it 86 times. The caller's own looping buffer runs further ahead of the
    // position than that, so only the buffer's own length is added to what is heard.
    wanted.samples = waveBufferFrames(format->nSamplesPerSec);
    wanted.callback = &sdlCallback;
    wanted.userdata = &state;
    SDL_AudioSpec obtained{};
    handle->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (handle->device == 0) {
        logLine(std::string("cannot open the audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_ERROR;
    }
    std::thread(&DeviceState::notify, handle->state).detach();
    SDL_PauseAudioDevice(handle->device, 0);
    {
        std::lock_guard<std::mutex> guard(openDevicesMutex);
        forgetClosedDevices();
        openDevices.push_back(handle->state);
    }
    *device = handle.release();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    sdlCalledOnThisThread();
    {
        std::lock_guard<std::mutex> guard(device->state->mutex);
        device->state->closing = true;  // SDL's stopped device is no longer a lost one
    }
    SDL_CloseAudioDevice(device->device);  // SDL's thread is gone after this
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    {
        DeviceState& state = *device->state;
        std::lock_guard<std::mutex> guard(state.mutex);
        while (!state.queue.empty()) state.finishFront();
        state.stopping = true;  // the notifier reports what is left, then ends
        state.closedHandle = std::shared_ptr<HWAVEOUT__>(device);  // and then frees the handle
        state.wake.notify_all();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, size) || !header->lpData) return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, size)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->state->mutex);
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!validHeader(header, size)) return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    std::lock_guard<std::mutex> guard(device->state->mutex);
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    device->state->queue.push_back({header, {}});
    device->state->queue.back().readData();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->state->mutex);
    device->state->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->state->mutex);
    device->state->paused = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutBreakLoop(HWAVEOUT device) {
    if (!device) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->state->mutex);
    if (!device->state->queue.empty()) device->state->breakLoop = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    DeviceState& state = *device->state;
    sdlCalledOnThisThread();
    {
        // SDL goes on calling a lost device's callback as if it played: the device is gone once
        // SDL has stopped it (asked under the lock, which a close takes before it closes SDL's).
        std::lock_guard<std::mutex> guard(state.mutex);
        if (!state.gone && !state.closing && SDL_GetAudioDeviceStatus(device->device) == SDL_AUDIO_STOPPED) {
            state.gone = true;
            logLine("the audio device is gone");
        }
        if (state.gone) return MMSYSERR_NODRIVER;
    }
    // The caller refills looping headers behind the position it asks for: the device takes their
    // bytes again now, on the caller's thread, so it never reads them while they are written. The
    // copy is made outside the lock (SDL's thread does not wait for it) and swapped in under it.
    std::vector<WAVEHDR*> loops;
    std::vector<char> copy;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        for (const Queued& queued : state.queue) {
            if (looping(*queued.header)) loops.push_back(queued.header);
        }
        copy.swap(state.spare);
    }
    for (WAVEHDR* header : loops) {
        copy.assign(header->lpData, header->lpData + header->dwBufferLength);
        std::lock_guard<std::mutex> guard(state.mutex);
        for (Queued& queued : state.queue) {
            if (queued.header == header) queued.bytes.swap(copy);  // unless SDL's thread finished it meanwhile
        }
    }
    std::lock_guard<std::mutex> guard(state.mutex);
    state.spare.swap(copy);  // the bytes swapped out serve the next ask
    time->wType = TIME_BYTES;
    time->u.cb = static_cast<DWORD>(state.bytesPlayed);
    return MMSYSERR_NOERROR;
}
