/*
 * Hands out voices as handles and owns the root mixer they play through. A handle finds its voice
 * or volume through its connection and changes it under the audio lock, which the output also
 * holds while it renders, or passes that lock to the voice. The constructor makes the root,
 * onStart builds the output that renders it, and the destructor drops the output before the root.
 * An object given to keep stays in the service's map until release is called with its key or
 * releaseAll empties the map; a handle releases its own address when destroyed.
 */
#include "Audio/FAudioModule.h"

#include "Audio/FSoundAsset.h"

// --- Voice handle ---

FAudioGraphVoiceHandle::FAudioGraphVoiceHandle(const std::shared_ptr<FAudioLockRecord>& lock,
                                               const FSharedPtr<FAudioConnection>& connection,
                                               const FSharedPtr<FAudioMixer>& mixer)
    : m_lock(lock), m_connection(connection), m_mixer(mixer) {}

FAudioGraphVoiceHandle::~FAudioGraphVoiceHandle() {
    if (m_owned && m_mixer) {
        FScopedLock guard(lock());
        // The index is looked up afresh because other removals may have shifted it; a negative one
        // means the voice has already left the mixer.
        const std::int32_t index = m_mixer->indexOf(m_connection.get());
        if (index >= 0) m_mixer->removeAt(index);
    }
    // The guard above has ended by now, so release takes the lock itself and lets the kept object
    // go outside it.
    if (const FServiceUse<FAudioService> audio(FEngine::k_slotAudio); audio) audio->release(this);
    m_mixer.release();
    m_connection.release();
}

// Null for a missing connection and also for a node of another kind, so callers test the result.
FAudioVoice* FAudioGraphVoiceHandle::voice() const {
    return m_connection ? dynamic_cast<FAudioVoice*>(m_connection->m_node.get()) : nullptr;
}

FAudioVolume* FAudioGraphVoiceHandle::volume() const { return m_connection ? m_connection->m_block.volume() : nullptr; }

void FAudioGraphVoiceHandle::pause() {
    FScopedLock guard(lock());
    if (FAudioVoice* v = voice()) v->m_paused = 1;
}

void FAudioGraphVoiceHandle::resume() {
    FScopedLock guard(lock());
    if (FAudioVoice* v = voice()) v->m_paused = 0;
}

void FAudioGraphVoiceHandle::setSound(FSharedPtr<FSoundAsset> sound) {
    // The asset is loaded before the voice gets it and without taking the lock here; a null sound
    // skips the load but is still passed on.
    if (sound) sound->load();
    if (FAudioVoice* v = voice()) v->setSound(FAudioNodeRef(sound), &lock());
}

void FAudioGraphVoiceHandle::setNodeSound(const FAudioNodeRef& node) {
    if (FAudioVoice* v = voice()) v->setSound(node, &lock());
}

// Keeps the low eight bits of the volume, scaled by 256: 128 is stored as 32768, and 256 wraps to
// 0. Zeroing the fade time cancels a fade in progress.
void FAudioGraphVoiceHandle::setVolume(std::int32_t volume) {
    FScopedLock guard(lock());
    if (FAudioVolume* state = this->volume()) {
        state->m_fadeMs = 0;
        state->m_current = (volume & 255) << 8;
    }
}

void FAudioGraphVoiceHandle::fadeVolume(std::int32_t volume, std::int32_t ms) {
    FScopedLock guard(lock());
    FAudioVolume* state = this->volume();
    if (!state) return;
    // A fade sets just the target and the time and leaves m_current where it is; zero milliseconds
    // acts as setVolume does.
    if (ms != 0) {
        state->m_target = (volume & 255) << 8;
        state->m_fadeMs = ms;
    } else {
        state->m_fadeMs = 0;
        state->m_current = (volume & 255) << 8;
    }
}

void FAudioGraphVoiceHandle::setMuted(bool muted) {
    FScopedLock guard(lock());
    if (FAudioVolume* state = volume()) {
        state->m_muted = muted ? 1 : 0;
        state->m_fadeMs = 0;
    }
}

void FAudioGraphVoiceHandle::addEndListener(const FAudioEndListener& listener) {
    FScopedLock guard(lock());
    FAudioVoice* v = voice();
    // Listeners belong to the sound state, so without a voice or a state the listener is dropped,
    // not remembered for later.
    if (FAudioSoundState* state = v ? v->block().m_soundState.get() : nullptr) state->m_endListeners.insert(listener);
}

void FAudioGraphVoiceHandle::removeEndListener(const FAudioEndListener& listener) {
    FScopedLock guard(lock());
    FAudioVoice* v = voice();
    if (FAudioSoundState* state = v ? v->block().m_soundState.get() : nullptr) state->m_endListeners.erase(listener);
}

// --- Module ---

FAudioModule::FAudioModule() : FThreadedModule(k_noPeriod) {
    m_lock->m_root = makeSharedPtr<FAudioMixer>();
    if (!m_lock->m_root) throw std::bad_alloc();
}

FAudioModule::~FAudioModule() {
    // Callers on other threads find no service from here on (those inside finish first).
    m_service.withdraw();
    // The output goes first because its worker renders the root and uses the lock record by
    // reference.
    m_output.release();
    m_keepAlive.clear();
    m_lock->m_root.release();
}

void FAudioModule::onStart() {
    FThreadedModule::onStart();
    createOutput(FAudioPlatformWindows::k_openDevice);
}

void FAudioModule::createOutput(FAudioPlatformWindows::DeviceMode mode) {
    m_output = makeSharedPtr<FAudioPlatformWindows>(*m_lock, mode);
}

void FAudioModule::Service::createVoice(FSharedPtr<FAudioVoiceHandle>& voice) {
    createVoiceOn(m_module.m_lock->m_root, voice);
}

void FAudioModule::Service::createVoiceOn(const FSharedPtr<FAudioMixer>& mixer, FSharedPtr<FAudioVoiceHandle>& voice) {
    if (!mixer) return;
    FScopedLock guard(lock());
    // The lock stays held until the connection is fetched, so that the new index still names the
    // new voice.
    const std::int32_t index = mixer->addNewVoices(1);
    voice = FSharedPtr<FAudioVoiceHandle>::wrap(
        new FAudioGraphVoiceHandle(m_module.m_lock, mixer->connectionAt(index), mixer));
}

void FAudioModule::Service::removeVoice(const FSharedPtr<FAudioMixer>& mixer,
                                        const FSharedPtr<FAudioConnection>& connection) {
    if (!mixer) return;
    FScopedLock guard(lock());
    const std::int32_t index = mixer->indexOf(connection.get());
    if (index >= 0) mixer->removeAt(index);
}

void FAudioModule::Service::createMixer(FSharedPtr<FAudioMixer>& mixer) {
    mixer = makeSharedPtr<FAudioMixer>();
    if (!mixer) throw std::bad_alloc();
}

void FAudioModule::Service::keep(const void* key, const FSharedPtr<void>& object) {
    FScopedLock guard(lock());
    // emplace does not replace: a key already present keeps its first object.
    m_module.m_keepAlive.emplace(key, object);
}

void FAudioModule::Service::release(const void* key) {
    FSharedPtr<void> dropped;  // released outside the lock
    {
        FScopedLock guard(lock());
        auto it = m_module.m_keepAlive.find(key);
        if (it == m_module.m_keepAlive.end()) return;
        // This copy keeps the object alive through the erase, so its destructor runs after the
        // guard is gone.
        dropped = it->second;
        m_module.m_keepAlive.erase(it);
    }
}

void FAudioModule::Service::releaseAll() {
    std::map<const void*, FSharedPtr<void>> dropped;
    {
        FScopedLock guard(lock());
        dropped.swap(m_module.m_keepAlive);
    }
}
