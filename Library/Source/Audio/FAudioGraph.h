// The audio graph: nodes pulled by the output once per pass. A mixer renders each of its inputs
// into a bus buffer of its own and mixes that into its destination; a voice renders the node
// attached to it (a sound, a piece of music or another mixer) with its volume, fade, mute, delay
// and pause. Each connection of a node to a mixer has a parameter block holding the node's
// per-connection component.
//
// Threads: rendering runs on the output's refill worker inside the audio lock; every change of
// the graph takes the same lock (the voice handles and the audio service do).
#pragma once

#include "Audio/FAudioMixParams.h"
#include "Images/FAsset.h"
#include "Modules/Core/FAudioModuleService.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>
#include <vector>

class FAudioNode : public FAsset {
public:
    // Fills the frames the block chain asks for into the destination found through the chain.
    virtual void render(FAudioMixParams& block) = 0;
    // Creates the node's per-connection component in the block (once per connection or attach).
    virtual void makeComponent(FAudioMixParams& block) = 0;
};

// One input of a mixer: the node and the block holding its per-connection component.
class FAudioConnection : public FHeapObject {
public:
    FAudioNodeRef m_node;
    FAudioMixParams m_block;
};

class FAudioVoice;

class FAudioMixer : public FAudioNode {
public:
    // Announces its kind on the debug link, as every asset does.
    FAudioMixer();
    ~FAudioMixer() override;

    void render(FAudioMixParams& block) override;
    // An FAudioBus in the block's kind 24.
    void makeComponent(FAudioMixParams& block) override;

    // Connects a node: the free slot with the highest index, else a new last entry; answers the
    // index.
    std::int32_t connect(const FAudioNodeRef& node);
    // Connects n new voices; the index of the last one, -1 for n <= 0.
    std::int32_t addNewVoices(std::int32_t n);
    // The index holding the connection, or -1.
    std::int32_t indexOf(const FAudioConnection* connection) const;
    // The entry moves to the retired list (released at the next pass); its slot becomes free.
    void removeAt(std::int32_t index);
    FSharedPtr<FAudioConnection> connectionAt(std::int32_t index) const;
    std::int32_t inputCount() const { return static_cast<std::int32_t>(m_inputs.size()); }

    // Voice-list operations on the inputs (each input i a voice). Under the audio lock.
    // Attaches the sound to voice i; the old sound's last frame fades out under the new one.
    void setSound(std::int32_t i, const FAudioNodeRef& sound);
    // Detaches the sound of every voice, last to first.
    void clearSounds();
    FAudioNodeRef getSound(std::int32_t i) const;
    FAudioVoice* voiceAt(std::int32_t i) const;

    FAudioMixParams& block() { return m_block; }

private:
    std::vector<FSharedPtr<FAudioConnection>> m_inputs;  // an empty entry is a free slot
    std::vector<FSharedPtr<FAudioConnection>> m_retired;
    FAudioMixParams m_block;
};

class FAudioVoice : public FAudioNode {
public:
    // Announces its kind on the debug link, as every asset does.
    FAudioVoice();
    // Ends the attached sound's owner and use.
    ~FAudioVoice() override;

    void render(FAudioMixParams& block) override;
    // An FAudioVolume in the block's kind 28.
    void makeComponent(FAudioMixParams& block) override;

    // Swaps in a new sound (or none): under `lock` the voice is paused, the sound swapped and the
    // old sound's components taken out of the voice's block; outside it they are released (a
    // streamed sound's decoder is joined there), the new sound takes an owner and a use (loading
    // it) and makes its component; then the pause flag is restored and the old sound's owner and
    // use end (the last use may unload it). `lock` may be null when the caller holds the audio
    // lock.
    void setSound(const FAudioNodeRef& sound, FMutexWindows* lock);

    const FAudioNodeRef& sound() const { return m_sound; }
    FAudioMixParams& block() { return m_block; }
    std::uint8_t m_paused = 0;

private:
    FAudioNodeRef m_sound;
    FAudioMixParams m_block;
};

// Silence over the range in the destination: nothing when it is flagged silent; the flag when
// the range covers it from 0; else the range's bytes cleared.
void silenceDestination(FAudioMixParams& block);
