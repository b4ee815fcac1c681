// The application's interface sounds: the short sounds of widgets (clicks, hovers) play on eight
// voices in turn, so that a new sound does not cut the last few off.
//
// Threads: the application thread (the one running the screens' widget code).
#pragma once

#include "Utilities/FSharedPtr.h"

#include <array>
#include <cstddef>

class FAudioVoiceHandle;
class FSoundAsset;

class FApplicationUiSounds {
public:
    static constexpr std::size_t k_voiceCount = 8;

    FApplicationUiSounds();
    ~FApplicationUiSounds();
    FApplicationUiSounds(const FApplicationUiSounds&) = delete;
    FApplicationUiSounds& operator=(const FApplicationUiSounds&) = delete;

    // Plays the sound on the next voice in turn, made through the audio service on first use;
    // without an audio service nothing plays.
    void play(FSharedPtr<FSoundAsset> sound);
    // Pauses every voice made so far.
    void stop();
    // Lets go of the voices (the module's teardown).
    void release();

private:
    std::array<FSharedPtr<FAudioVoiceHandle>, k_voiceCount> m_voices;
    std::size_t m_nextVoice = 0;
};
