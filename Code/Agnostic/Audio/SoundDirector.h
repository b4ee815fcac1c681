// SoundDirector: the game's front end to audio. It builds a fixed tree at construction (a master
// voice playing a master mixer; four bus voices playing four bus mixers; on each bus a route
// voice playing one group's mixer; the groups' own voices), plays each new sound of a group on
// the group's other voice so that the previous one is cut cleanly, applies the user's volumes
// (on the route voice and again on the playing voice), fades and cross-fades, and hands the
// game a group's end hook 50 ms after its sound ended, on the thread that calls update.
//
// It also follows the host lines as a listener hears them: each line's start, and its end or what
// cut it (the next line, a stop, an abort, a mute, the clearing of every sound), written to the
// log and told to a line listener when one is set. The quiet twin, which plays nothing, reports
// no lines.
//
// Where no audio exists, its quiet twin (QuietSoundDirector.h) stands in: the same operations, no
// audio graph, and sounds that end at once or after their length.
//
// Threads: play, stop, fade and volume operations and update from game threads; the end
// listeners run on the audio output's refill worker inside the audio lock and only start a
// timer.
#pragma once

#include "Modules/Core/FAudioModuleService.h"
#include "Modules/Core/FRandomModule.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class SoundDirector {
public:
    enum Group : int { k_effects = 0, k_music, k_lines, k_background, k_spare, k_groupCount };
    static constexpr std::int32_t k_endDelayMs = 50;

    using Hook = FDelegate<void()>;
    using SoundRef = FSharedPtr<FSoundAsset>;

    // How a line stopped being heard: played to its end, or cut by the next line, by
    // stopEffectsAndLines, by abortLine, by muting the lines, or by clearAllSounds.
    enum class LineEnd : std::int32_t { k_ended, k_nextLine, k_stopped, k_aborted, k_muted, k_cleared };
    static const char* nameOf(LineEnd how);
    // Told of every line heard. Called on the thread that plays lines and calls update (the
    // application thread), never on the audio output's worker.
    class LineListener {
    public:
        virtual void onLineStarted(const SoundRef& line) = 0;
        // `by`: the line that cut it (k_nextLine only; empty otherwise).
        virtual void onLineEnded(const SoundRef& line, LineEnd how, const SoundRef& by) = 0;

    protected:
        ~LineListener() = default;
    };

    // `random` picks random lines; without it the first line of a list plays.
    SoundDirector(FAudioService& audio, FRandomService* random);
    virtual ~SoundDirector();
    SoundDirector(const SoundDirector&) = delete;
    SoundDirector& operator=(const SoundDirector&) = delete;

    virtual void playEffect(const SoundRef& sound, bool notify);
    // A sound asset or any other node (a piece of pattern music).
    virtual void playMusic(const FAudioNodeRef& music);
    virtual void playLine(bool notify, const SoundRef& sound, bool abortable);
    // One of the sounds, drawn with the engine's random service; an empty list plays nothing.
    virtual void playRandomLine(const std::vector<SoundRef>& sounds, bool notify, bool abortable);
    // Nothing when the sound is the current background and still plays: one faded out (to 0) or
    // detached (clearAllSounds) since it started is started again.
    virtual void playBackground(const SoundRef& sound, bool notify);

    virtual void fadeOutMusic();
    virtual void fadeBackground(std::int32_t ms, std::int32_t volume);
    // The current background voice fades out while the next fades in with the new sound, up to
    // the background's volume (the effects volume). Nothing when the sound is the current
    // background and still plays, as playBackground.
    virtual void crossfadeBackground(std::int32_t ms, const SoundRef& sound);

    virtual void clearAllSounds();
    virtual void stopEffectsAndLines();
    // Only for an abortable line with notify: silences the lines and runs its end hook as a
    // natural end would. The aborted line stays silent when the lines bus is resumed; the next
    // line plays again.
    virtual void abortLine();
    // Mutes or unmutes the host-line bus (the next line unmutes it again): the line heard now is
    // cut.
    virtual void setLinesMuted(bool muted);

    // The show's pause: the four buses pause (music, effects, lines, background) and stay paused
    // until releaseBuses resumes them (music, background, effects, lines); a sound played
    // meanwhile starts on its paused bus and is heard from the release on. A release without a
    // hold resumes the buses all the same.
    void holdBuses();
    void releaseBuses();
    bool busesHeld() const { return m_busesHeld; }

    // The listener of the lines heard (null: none). Application thread.
    void setLineListener(LineListener* listener) { m_lineListener = listener; }

    virtual void setEffectsVolume(std::int32_t volume);  // effects and background
    virtual void setMusicVolume(std::int32_t volume);
    virtual void setVoiceVolume(std::int32_t volume);

    virtual FAudioVoiceHandle& masterVoice() { return *m_masterVoice; }
    virtual FAudioVoiceHandle& routeVoice(Group group) { return *m_groups[group].route; }
    virtual FAudioVoiceHandle& currentVoice(Group group);
    virtual std::int32_t currentIndex(Group group) const { return m_groups[group].index; }
    virtual FAudioVoiceHandle& voice(Group group, std::int32_t index) {
        return *m_groups[group].voices[static_cast<std::size_t>(index)];
    }
    virtual bool isArmed(Group group) const { return m_groups[group].armed; }
    // Whether the group's end hook is still to run for the sound playing now: an armed sound
    // that has not ended, or an ended one whose hook waits out its 50 ms.
    virtual bool isEndPending(Group group) const;
    // Whether a hook is set on the group's end (armed without one: false).
    virtual bool hasEndHook(Group group) const;

    // Arm the group and take a copy of the hook (an empty one arms without a hook); the given
    // delegate is freed. A line's end still waiting out its 50 ms when the hook is set again and
    // a newer line has started runs nothing: the hook is the newer line's.
    void setLineEndCallback(Hook* hook) { setEndHook(k_lines, hook); }
    void setMusicEndCallback(Hook* hook) { setEndHook(k_music, hook); }
    void setEffectEndCallback(Hook* hook) { setEndHook(k_effects, hook); }
    void setBackgroundEndCallback(Hook* hook) { setEndHook(k_background, hook); }
    // The end hooks of the effects, music, lines and background, all cleared (each group stays
    // armed without one).
    void clearEndHooks() {
        for (Group group : {k_effects, k_music, k_lines, k_background}) setEndHook(group, nullptr);
    }

    // Advances the end timers; hooks whose timer passed 50 ms run here.
    virtual void update(std::int32_t elapsedMs);

protected:
    // A director with no audio graph, for a twin that overrides every operation.
    explicit SoundDirector(FRandomService* random) : m_random(random) {}
    // Arms the group with a copy of the hook (empty: armed without one) and frees the given one.
    virtual void setEndHook(Group group, Hook* hook);
    FRandomService* random() const { return m_random; }
    // The background: `sound` becomes the current one, playing; false, and nothing changes, when
    // it is the current one already and still plays.
    bool takeBackground(const SoundRef& sound);
    // The current background fades to `volume`: faded out at 0, it no longer plays.
    void backgroundFades(std::int32_t volume) { m_backgroundPlays = (volume & 255) != 0; }
    // The current background was detached: it no longer plays.
    void backgroundCleared() { m_backgroundPlays = false; }

private:
    struct GroupState {
        SoundDirector* director = nullptr;
        Group group = k_effects;
        FSharedPtr<FAudioMixer> mixer;
        std::vector<FSharedPtr<FAudioVoiceHandle>> voices;
        FSharedPtr<FAudioVoiceHandle> route;  // none for the spare group
        std::int32_t index = 0;
        std::atomic<bool> armed{false};
        std::atomic<bool> listening{false};  // the playing sound reports its end
        bool fading = false;
        Hook* hook = nullptr;
        // The end timer: started by the end listener, advanced by update.
        bool timerRunning = false;
        std::int32_t timerRemaining = 0;
        // Lines: the line whose end started the timer, and whether the hook was set since.
        std::uint32_t timerLine = 0;
        bool hookSetSinceEnd = false;
    };

    static void onSoundEnded(void* context, FSoundAsset* sound);
    // The output played the line heard to its end (the refill worker).
    static void onLineHeard(void* context, FSoundAsset* sound);
    // The lines as heard: a line starts (the one heard before is cut by it, unless the output
    // had played it to its end), the line heard is cut, the output played it to its end.
    void lineStarted(const SoundRef& line);
    void lineCut(LineEnd how, const SoundRef& by = {});
    void reportLineIfEnded();
    // Tells the log and the listener that the line heard is no longer heard.
    void reportLineEnd(LineEnd how, const SoundRef& by);
    static FAudioEndListener listenerOf(GroupState& group) { return {&SoundDirector::onSoundEnded, &group}; }
    void startEndTimer(GroupState& group);
    // Attaches the sound (with the group's end listener when asked), unmutes the route and lets
    // the voice play at the volume.
    void startOn(GroupState& group, FAudioVoiceHandle& voice, const SoundRef& sound, bool listen, std::int32_t volume);
    // The group's bus plays again for a new sound, unless the buses are held.
    void resumeRoute(GroupState& group);
    // Pauses the current voice, advances the index and answers the new current voice.
    FAudioVoiceHandle& nextVoice(GroupState& group);
    FSharedPtr<FAudioVoiceHandle> voiceOn(const FSharedPtr<FAudioMixer>& mixer);
    FSharedPtr<FAudioMixer> newMixer();

    FAudioService* m_audio = nullptr;
    FRandomService* m_random;
    FSharedPtr<FAudioVoiceHandle> m_masterVoice;
    FSharedPtr<FAudioMixer> m_masterMixer;
    std::array<FSharedPtr<FAudioVoiceHandle>, 4> m_busVoices;
    std::array<FSharedPtr<FAudioMixer>, 4> m_busMixers;
    std::array<GroupState, k_groupCount> m_groups;
    bool m_lineAbortable = false;
    bool m_busesHeld = false;
    std::int32_t m_effectsVolume = 64;
    std::int32_t m_musicVolume = 64;
    std::int32_t m_voiceVolume = 64;
    std::int32_t m_backgroundVolume = 64;
    FSharedPtr<FSoundAsset> m_currentBackground;
    bool m_backgroundPlays = false;  // not faded out or detached since it started
    mutable FMutexWindows m_timerLock;  // the end timers: the refill worker starts them, update runs them
    std::uint32_t m_lineCount = 0;  // under m_timerLock: the lines started so far
    LineListener* m_lineListener = nullptr;
    SoundRef m_heardLine;  // the line heard now (none once it ended or was cut)
    FSoundAsset* m_lineHeardToEnd = nullptr;  // under m_timerLock: the line the output played to its end
};
