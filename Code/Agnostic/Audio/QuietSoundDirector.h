// QuietSoundDirector: the sound director where no audio exists (no audio module, or a screen run
// without one). It builds no audio graph and plays nothing, but keeps the director's promises to
// the game: a sound played with notify ends, and the group's end hook runs, either at once or
// after the sound's length in milliseconds as update advances it. Its voices are quiet handles
// that take every call and do nothing.
//
// An end hook runs once per end. A sound that ends while its group has no hook armed leaves the
// end waiting: the next hook armed on the group runs as it is armed (a step that arms its line's
// end after starting the line still follows it). While the buses are held (the show's pause) no
// sound ends: one played then ends at the first update after the release, or after its length.
//
// Threads: the application thread (no audio output calls back).
#pragma once

#include "Agnostic/Audio/SoundDirector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QuietSoundDirector final : public SoundDirector {
public:
    enum class Ending { k_atOnce, k_afterLength };

    // `random` picks random lines as the director does; without it the first line of a list.
    explicit QuietSoundDirector(Ending ending = Ending::k_atOnce, FRandomService* random = nullptr);
    ~QuietSoundDirector() override;

    void playEffect(const SoundRef& sound, bool notify) override;
    void playMusic(const FAudioNodeRef&) override {}
    void playLine(bool notify, const SoundRef& sound, bool abortable) override;
    void playRandomLine(const std::vector<SoundRef>& sounds, bool notify, bool abortable) override;
    void playBackground(const SoundRef& sound, bool notify) override;

    void fadeOutMusic() override {}
    // A background faded out (to 0) is started again by the next playBackground of it.
    void fadeBackground(std::int32_t, std::int32_t volume) override { backgroundFades(volume); }
    void crossfadeBackground(std::int32_t, const SoundRef& sound) override { takeBackground(sound); }

    // Sounds still playing (after their length) stop without ending.
    void clearAllSounds() override;
    void stopEffectsAndLines() override;
    // An abortable line with notify that still plays ends now.
    void abortLine() override;
    void setLinesMuted(bool) override {}

    void setEffectsVolume(std::int32_t) override {}
    void setMusicVolume(std::int32_t) override {}
    void setVoiceVolume(std::int32_t) override {}

    FAudioVoiceHandle& masterVoice() override { return *m_voice; }
    FAudioVoiceHandle& routeVoice(Group) override { return *m_voice; }
    FAudioVoiceHandle& currentVoice(Group) override { return *m_voice; }
    std::int32_t currentIndex(Group) const override { return 0; }
    FAudioVoiceHandle& voice(Group, std::int32_t) override { return *m_voice; }
    bool isArmed(Group group) const override { return at(group).armed; }
    // A hook armed and not yet run, or a sound with notify still playing.
    bool isEndPending(Group group) const override;
    bool hasEndHook(Group group) const override { return at(group).hook != nullptr; }

    // Sounds that end after their length end when their time has passed.
    void update(std::int32_t elapsedMs) override;

private:
    struct QuietGroup {
        bool armed = false;
        Hook* hook = nullptr;  // owned; runs at the next end
        bool endWaiting = false;  // a sound ended with no hook armed
        bool playing = false;  // a sound with notify still playing (after its length)
        std::int32_t remainingMs = 0;
    };

    void setEndHook(Group group, Hook* hook) override;
    // A sound played on the group: with notify it ends at once, or after its length.
    void start(Group group, const SoundRef& sound, bool notify);
    // The group's sound ended: its hook runs once, or the end waits for the next hook.
    void end(Group group);
    QuietGroup& at(Group group) { return m_groups[static_cast<std::size_t>(group)]; }
    const QuietGroup& at(Group group) const { return m_groups[static_cast<std::size_t>(group)]; }

    Ending m_ending;
    std::array<QuietGroup, k_groupCount> m_groups;
    std::unique_ptr<FAudioVoiceHandle> m_voice;
    bool m_lineAbortable = false;
};
