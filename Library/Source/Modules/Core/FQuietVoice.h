// A voice that takes every call and plays nothing: the voices of a sound path where no audio
// exists, and the base of test voices that record only some calls.
//
// Threads: any.
#pragma once

#include "Modules/Core/FAudioModuleService.h"

class FQuietVoice : public FAudioVoiceHandle {
public:
    void pause() override {}
    void resume() override {}
    void setSound(FSharedPtr<FSoundAsset>) override {}
    void setNodeSound(const FAudioNodeRef&) override {}
    void setVolume(std::int32_t) override {}
    void fadeVolume(std::int32_t, std::int32_t) override {}
    void setMuted(bool) override {}
    void addEndListener(const FAudioEndListener&) override {}
    void removeEndListener(const FAudioEndListener&) override {}
};
