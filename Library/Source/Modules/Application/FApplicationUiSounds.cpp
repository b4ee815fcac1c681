/*
 * Plays each sound on the next slot of a fixed ring of voices, creating a voice the first time its
 * slot comes up and reusing it afterwards. Stopping only pauses the voices.
 */
#include "Modules/Application/FApplicationUiSounds.h"

#include "Modules/Application/FApplicationModuleNeighbours.h"

#include <utility>

FApplicationUiSounds::FApplicationUiSounds() = default;

FApplicationUiSounds::~FApplicationUiSounds() = default;

void FApplicationUiSounds::play(FSharedPtr<FSoundAsset> sound) {
    FSharedPtr<FAudioVoiceHandle>& voice = m_voices[m_nextVoice];
    if (!voice) {
        if (const FServiceUse<FAudioService> audio(FEngine::k_slotAudio); audio) audio->createVoice(voice);
    }
    if (voice) {
        voice->setSound(std::move(sound));
        // A sound played starts, whatever an earlier stop of the interface sounds left.
        voice->resume();
    }
    // The turn advances even when no voice could be made; after slot 7 it wraps to 0.
    m_nextVoice = (m_nextVoice + 1) % k_voiceCount;
}

void FApplicationUiSounds::stop() {
    for (const FSharedPtr<FAudioVoiceHandle>& voice : m_voices) {
        if (voice) voice->pause();
    }
}

void FApplicationUiSounds::release() {
    for (FSharedPtr<FAudioVoiceHandle>& voice : m_voices) voice.release();
}
