// The waveOut subset the engine's audio output calls: one device, PCM formats, headers played
// in order (a header flagged as a loop plays until its loop count runs out or the loop is
// broken), the position in bytes played, pause and restart, and a callback function that is
// told when a header is done (MM_WOM_DONE).
//
// The device is an SDL audio device; the position advances by what SDL has taken from the
// queue. The device plays its own copy of a header's bytes, taken when the header is written
// and, for a looping header, again each time the caller asks for the position: a caller that
// refills a playing loop in place (behind the position it asked for) is heard from its next
// ask on, and the device never reads the caller's bytes while the caller writes them. With
// SDL's dummy or disk driver it runs headless. The callback runs on a thread of the layer's own,
// never on SDL's audio thread, so it may wait for the caller of waveOutClose. A device that is
// gone (unplugged, or its driver stopped it) plays nothing more, and asking its position answers
// MMSYSERR_NODRIVER; it is still closed as any other.
#pragma once

#include "Win32/Types.h"

struct HWAVEOUT__;
typedef HWAVEOUT__* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;
typedef UINT MMRESULT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;  // 957

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;

typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

typedef struct wavehdr_tag {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;
    DWORD_PTR reserved;
} WAVEHDR, *LPWAVEHDR;

typedef struct mmtime_tag {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
    } u;
} MMTIME, *LPMMTIME;

// The callback function of CALLBACK_FUNCTION: (device, message, instance data, param1, param2).
typedef void(CALLBACK* LPWAVECALLBACK)(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// Opens the default device (WAVE_MAPPER or 0) for 8- or 16-bit PCM, mono or stereo.
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
// Stops playback and closes; a header still queued is marked done and reported first.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// WAVERR_STILLPLAYING while the header is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Queues a prepared header; the caller keeps its data alive until the header is done.
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// The looping header plays to the end of its current pass, then is done.
MMRESULT waveOutBreakLoop(HWAVEOUT device);
// TIME_BYTES (other kinds answer bytes too, as the real call does for kinds it lacks). The
// device takes the bytes of queued looping headers again. MMSYSERR_NODRIVER once the device is
// gone.
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
