// FAudioModule: owns the audio graph's root mixer, the audio lock and the output, and publishes
// the audio service. A threaded module without a period (start group 11): its start, on its own
// thread, opens the output.
#pragma once

#include "Audio/FAudioGraph.h"
#include "Audio/FAudioPlatformWindows.h"
#include "Modules/Core/FAudioModuleService.h"
#include "Modules/Core/FThreadedModule.h"

#include <map>
#include <memory>

// The voice handle the audio service hands out. It shares the audio lock and its mixer, so it
// may outlive the module that made it.
class FAudioGraphVoiceHandle final : public FAudioVoiceHandle, public FHeapObject {
public:
    FAudioGraphVoiceHandle(const std::shared_ptr<FAudioLockRecord>& lock,
                           const FSharedPtr<FAudioConnection>& connection, const FSharedPtr<FAudioMixer>& mixer);
    // Removes the voice from its mixer and releases what the audio service kept under this
    // handle.
    ~FAudioGraphVoiceHandle() override;

    void pause() override;
    void resume() override;
    void setSound(FSharedPtr<FSoundAsset> sound) override;
    void setNodeSound(const FAudioNodeRef& node) override;
    void setVolume(std::int32_t volume) override;
    void fadeVolume(std::int32_t volume, std::int32_t ms) override;
    void setMuted(bool muted) override;
    void addEndListener(const FAudioEndListener& listener) override;
    void removeEndListener(const FAudioEndListener& listener) override;

    FAudioVoice* voice() const;
    FAudioVolume* volume() const;
    const FSharedPtr<FAudioConnection>& connection() const { return m_connection; }

private:
    FMutexWindows& lock() const { return m_lock->m_section; }

    std::shared_ptr<FAudioLockRecord> m_lock;
    FSharedPtr<FAudioConnection> m_connection;
    FSharedPtr<FAudioMixer> m_mixer;
    bool m_owned = true;
};

class FAudioModule : public FThreadedModule {
public:
    // Main thread: publishes the service; the root mixer is made, the output is not.
    FAudioModule();
    // Main thread: the output first (closing the device), then what is kept, the root mixer and
    // the service's slot.
    ~FAudioModule() override;

    int startGroup() const override { return 11; }
    // The module's thread: opens the output.
    void onStart() override;

    // Any thread.
    FAudioService& service() { return m_service; }
    FAudioLockRecord& lockRecord() { return *m_lock; }
    // Makes the output now on the calling thread (tests use k_noDevice and drive it).
    void createOutput(FAudioPlatformWindows::DeviceMode mode);

private:
    class Service final : public FAudioService {
    public:
        explicit Service(FAudioModule& module) : m_module(module) {}
        void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) override;
        void createVoiceOn(const FSharedPtr<FAudioMixer>& mixer, FSharedPtr<FAudioVoiceHandle>& voice) override;
        void removeVoice(const FSharedPtr<FAudioMixer>& mixer, const FSharedPtr<FAudioConnection>& connection) override;
        void createMixer(FSharedPtr<FAudioMixer>& mixer) override;
        std::int32_t bufferMs() override { return 150; }
        FMutexWindows& lock() override { return m_module.m_lock->m_section; }
        void keep(const void* key, const FSharedPtr<void>& object) override;
        void release(const void* key) override;
        void releaseAll() override;
        FAudioPlatformWindows* output() override { return m_module.m_output.get(); }

    private:
        FAudioModule& m_module;
    };

    Service m_service{*this};
    std::shared_ptr<FAudioLockRecord> m_lock = std::make_shared<FAudioLockRecord>();
    std::map<const void*, FSharedPtr<void>> m_keepAlive;
    FSharedPtr<FAudioPlatformWindows> m_output;
};
