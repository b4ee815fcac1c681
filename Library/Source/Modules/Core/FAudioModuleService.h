// What the engine and the game see of the audio module: the audio service (its slot) and the
// voice handles it hands out. The audio graph behind them (mixers, voices, sounds) is built by
// the audio module; here its types are only named.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>
#include <functional>

class FAudioConnection;
class FAudioMixer;
class FAudioNode;
class FAudioPlatformWindows;
class FSoundAsset;

// A counted reference to a node of the audio graph made from a typed handle of any node type:
// it shares that handle's holder, so the node is destroyed by the holder it was made with.
class FAudioNodeRef {
public:
    FAudioNodeRef() = default;
    template <class T>
    FAudioNodeRef(const FSharedPtr<T>& node) : m_node(node.get()) {
        if (FSharedPtrHolder* holder = node.holder(); holder && m_node) {
            holder->addRef();
            m_keep = FSharedPtr<void>::fromHolder(holder);
        } else {
            m_node = nullptr;
        }
    }

    FAudioNode* get() const { return m_keep.get() ? m_node : nullptr; }
    FAudioNode* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const FAudioNodeRef& other) const { return get() == other.get(); }
    void release() {
        m_keep.release();
        m_node = nullptr;
    }

private:
    FAudioNode* m_node = nullptr;
    FSharedPtr<void> m_keep;
};

// A listener of the audio graph: a function with a context, called with the event's arguments.
// Ordered, so that a set holds each listener once.
template <class... Args>
struct FAudioCallback {
    void (*m_function)(void* context, Args... args) = nullptr;
    void* m_context = nullptr;

    void operator()(Args... args) const {
        if (m_function) m_function(m_context, args...);
    }
    bool operator<(const FAudioCallback& other) const {
        if (m_function != other.m_function)
            return std::less<>()(reinterpret_cast<void*>(m_function), reinterpret_cast<void*>(other.m_function));
        return std::less<>()(m_context, other.m_context);
    }
    bool operator==(const FAudioCallback& other) const {
        return m_function == other.m_function && m_context == other.m_context;
    }
};

// A listener of the end of a sound: called once with the sound when it has played to its end,
// on the output's refill worker inside the audio lock; it must not block.
using FAudioEndListener = FAudioCallback<FSoundAsset*>;

// One voice of the audio graph, held by whoever plays on it; dropping the last reference removes
// the voice from its mixer. Any thread: each operation changes the voice under the audio lock.
class FAudioVoiceHandle {
public:
    virtual ~FAudioVoiceHandle() = default;

    // The voice renders silence and its sound does not advance, until resumed.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Loads the sound (outside the lock), then attaches it (an empty handle detaches). End
    // listeners belong to the attached sound: add them after attaching.
    virtual void setSound(FSharedPtr<FSoundAsset> sound) = 0;
    // Attaches any node (a mixer, a piece of music) without the asset's load.
    virtual void setNodeSound(const FAudioNodeRef& node) = 0;
    // Volume 0..255 (low 8 bits used; 64 = unity); a running fade is cancelled.
    virtual void setVolume(std::int32_t volume) = 0;
    // Fades to the volume over ms from the next pass; ms 0 sets it at once.
    virtual void fadeVolume(std::int32_t volume, std::int32_t ms) = 0;
    // Muting freezes a running fade where it is.
    virtual void setMuted(bool muted) = 0;
    // Adds (once) or removes an end listener of the attached sound; without a sound, nothing.
    virtual void addEndListener(const FAudioEndListener& listener) = 0;
    virtual void removeEndListener(const FAudioEndListener& listener) = 0;
};

// The audio service (slot 5). Any thread.
class FAudioService : public FEngineInterface {
public:
    FAudioService() : FEngineInterface(FEngine::k_slotAudio) {}

    // At once on the calling thread: a new voice on the root mixer into `voice` (the previous
    // object of `voice` is released).
    virtual void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) = 0;
    // The same on the given mixer; the handle keeps the mixer.
    virtual void createVoiceOn(const FSharedPtr<FAudioMixer>& mixer, FSharedPtr<FAudioVoiceHandle>& voice) = 0;
    // Removes the connection when the mixer holds it (released at the mixer's next pass).
    virtual void removeVoice(const FSharedPtr<FAudioMixer>& mixer, const FSharedPtr<FAudioConnection>& connection) = 0;
    // A new mixer, connected to nothing: silent until a voice plays it (setNodeSound).
    virtual void createMixer(FSharedPtr<FAudioMixer>& mixer) = 0;
    // The output buffer's length: 150.
    virtual std::int32_t bufferMs() = 0;
    // The audio lock: taken around every change of the graph or of a voice.
    virtual FMutexWindows& lock() = 0;
    // Keeps `object` alive under `key` unless the key is present already.
    virtual void keep(const void* key, const FSharedPtr<void>& object) = 0;
    virtual void release(const void* key) = 0;
    virtual void releaseAll() = 0;
    // The output, or null before the module started.
    virtual FAudioPlatformWindows* output() = 0;
};
