// Do-nothing twins of the audio service and its voices: tests derive from them and override only
// what they record.
#pragma once

#include "Modules/Core/FAudioModuleService.h"
#include "Modules/Core/FQuietVoice.h"
#include "Utilities/FSyncWindows.h"

namespace testsupport {

using NullVoice = FQuietVoice;

class NullAudioService : public FAudioService {
public:
    void createVoice(FSharedPtr<FAudioVoiceHandle>& voice) override {
        voice = FSharedPtr<FAudioVoiceHandle>::wrap(new NullVoice);
    }
    void createVoiceOn(const FSharedPtr<FAudioMixer>&, FSharedPtr<FAudioVoiceHandle>& voice) override {
        createVoice(voice);
    }
    void removeVoice(const FSharedPtr<FAudioMixer>&, const FSharedPtr<FAudioConnection>&) override {}
    void createMixer(FSharedPtr<FAudioMixer>&) override {}
    std::int32_t bufferMs() override { return 150; }
    FMutexWindows& lock() override { return m_lock; }
    void keep(const void*, const FSharedPtr<void>&) override {}
    void release(const void*) override {}
    void releaseAll() override {}
    FAudioPlatformWindows* output() override { return nullptr; }

private:
    FMutexWindows m_lock;
};

}  // namespace testsupport
