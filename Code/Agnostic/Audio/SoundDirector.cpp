#include "Agnostic/Audio/SoundDirector.h"

#include "Audio/FSoundAsset.h"
#include "Utilities/FLog.h"

#include <vector>

namespace {

constexpr std::int32_t k_voiceCounts[SoundDirector::k_groupCount] = {2, 2, 2, 2, 1};
constexpr std::int32_t k_firstIndex[SoundDirector::k_groupCount] = {0, 0, 1, 0, 0};
// Which group each bus plays: music, effects, background, lines.
constexpr SoundDirector::Group k_busGroups[4] = {SoundDirector::k_music, SoundDirector::k_effects,
                                                 SoundDirector::k_background, SoundDirector::k_lines};

}  // namespace

FSharedPtr<FAudioMixer> SoundDirector::newMixer() {
    FSharedPtr<FAudioMixer> mixer;
    m_audio->createMixer(mixer);
    return mixer;
}

FSharedPtr<FAudioVoiceHandle> SoundDirector::voiceOn(const FSharedPtr<FAudioMixer>& mixer) {
    FSharedPtr<FAudioVoiceHandle> voice;
    m_audio->createVoiceOn(mixer, voice);
    return voice;
}

SoundDirector::SoundDirector(FAudioService& audio, FRandomService* random) : m_audio(&audio), m_random(random) {
    m_audio->createVoice(m_masterVoice);
    m_masterMixer = newMixer();
    m_masterVoice->setNodeSound(FAudioNodeRef(m_masterMixer));
    for (int g = 0; g < k_groupCount; ++g) {
        GroupState& group = m_groups[static_cast<std::size_t>(g)];
        group.director = this;
        group.group = static_cast<Group>(g);
        group.mixer = newMixer();
        group.index = k_firstIndex[g];
    }
    for (std::size_t b = 0; b < 4; ++b) {
        m_busVoices[b] = voiceOn(m_masterMixer);
        m_busMixers[b] = newMixer();
        m_busVoices[b]->setNodeSound(FAudioNodeRef(m_busMixers[b]));
        GroupState& group = m_groups[k_busGroups[b]];
        group.route = voiceOn(m_busMixers[b]);
        group.route->setNodeSound(FAudioNodeRef(group.mixer));
    }
    for (int g = 0; g < k_groupCount; ++g) {
        GroupState& group = m_groups[static_cast<std::size_t>(g)];
        for (std::int32_t i = 0; i < k_voiceCounts[g]; ++i) group.voices.push_back(voiceOn(group.mixer));
    }
    // The first lines voice plays the spare group until the first line replaces it.
    FAudioVoiceHandle& firstLine = *m_groups[k_lines].voices[0];
    firstLine.setNodeSound(FAudioNodeRef(m_groups[k_spare].mixer));
    firstLine.setVolume(30);
}

SoundDirector::~SoundDirector() {
    // Listeners point into this director: detach every sound first.
    for (GroupState& group : m_groups) {
        for (auto& voice : group.voices) voice->setSound({});
        group.voices.clear();
        group.route.release();
        freeDelegate(group.hook);
        group.hook = nullptr;
    }
    m_busVoices = {};
    m_masterVoice.release();
}

FAudioVoiceHandle& SoundDirector::currentVoice(Group group) {
    GroupState& state = m_groups[group];
    return *state.voices[static_cast<std::size_t>(state.index)];
}

FAudioVoiceHandle& SoundDirector::nextVoice(GroupState& group) {
    group.voices[static_cast<std::size_t>(group.index)]->pause();
    group.index = (group.index + 1) % static_cast<std::int32_t>(group.voices.size());
    return *group.voices[static_cast<std::size_t>(group.index)];
}

void SoundDirector::resumeRoute(GroupState& group) {
    // A held bus waits for its release: a sound played during the show's pause is not heard over it.
    if (!m_busesHeld) group.route->resume();
}

void SoundDirector::holdBuses() {
    m_busesHeld = true;
    for (Group group : {k_music, k_effects, k_lines, k_background}) routeVoice(group).pause();
}

void SoundDirector::releaseBuses() {
    m_busesHeld = false;
    for (Group group : {k_music, k_background, k_effects, k_lines}) routeVoice(group).resume();
}

void SoundDirector::playEffect(const SoundRef& sound, bool notify) {
    GroupState& group = m_groups[k_effects];
    resumeRoute(group);
    group.fading = false;
    group.listening = notify && group.armed && sound;
    startOn(group, nextVoice(group), sound, notify && group.armed, m_effectsVolume);
    if (sound) F_LOG(Default) << "effect " << sound->fileName() << " starts";
    // No sound to play (missing from the content): an empty voice never ends, so the effect
    // ends at once and a step waiting for it goes on.
    if (notify && group.armed && !sound) startEndTimer(group);
}

void SoundDirector::startOn(GroupState& group, FAudioVoiceHandle& voice, const SoundRef& sound, bool listen,
                            std::int32_t volume) {
    voice.setSound(sound);
    if (listen) voice.addEndListener(listenerOf(group));
    group.route->setMuted(false);
    voice.resume();
    voice.setVolume(volume);
}

void SoundDirector::playMusic(const FAudioNodeRef& music) {
    GroupState& group = m_groups[k_music];
    resumeRoute(group);
    group.fading = false;
    FAudioVoiceHandle& voice = nextVoice(group);
    voice.setNodeSound(music);
    group.route->setMuted(false);
    voice.resume();
    voice.setVolume(m_musicVolume);
    if (music) F_LOG(Default) << "music " << music->fileName() << " starts";
}

void SoundDirector::playLine(bool notify, const SoundRef& sound, bool abortable) {
    GroupState& group = m_groups[k_lines];
    resumeRoute(group);
    group.armed = notify;
    m_lineAbortable = notify && abortable;
    lineStarted(sound);
    {
        FScopedLock guard(m_timerLock);
        ++m_lineCount;
    }
    FAudioVoiceHandle& voice = nextVoice(group);
    group.route->setMuted(false);
    group.listening = notify && sound;
    voice.setSound(sound);
    if (notify) voice.addEndListener(listenerOf(group));
    if (sound) voice.addEndListener({&SoundDirector::onLineHeard, this});
    voice.resume();
    voice.setVolume(m_voiceVolume);
    // No sound to play (missing from the content): an empty voice never ends, so the line ends
    // at once, as a played one would, and a step waiting for it goes on.
    if (notify && !sound) startEndTimer(group);
}

void SoundDirector::playRandomLine(const std::vector<SoundRef>& sounds, bool notify, bool abortable) {
    if (sounds.empty()) {
        // Nothing to say: the line still ends (at once), so that a step waiting for its end
        // does not wait for ever.
        if (notify) startEndTimer(m_groups[k_lines]);
        return;
    }
    // Drawn from the engine's random service rather than the C runtime's generator: every draw
    // of a show comes from the one seeded service, so a seed replays the same lines.
    const auto last = static_cast<std::int32_t>(sounds.size()) - 1;
    const std::int32_t pick = m_random ? m_random->range(0, last) : 0;
    playLine(notify, sounds[static_cast<std::size_t>(pick)], abortable);
}

bool SoundDirector::takeBackground(const SoundRef& sound) {
    if (sound == m_currentBackground && (m_backgroundPlays || !sound)) return false;
    m_currentBackground = sound;
    m_backgroundPlays = true;
    return true;
}

void SoundDirector::playBackground(const SoundRef& sound, bool notify) {
    if (!takeBackground(sound)) return;
    GroupState& group = m_groups[k_background];
    resumeRoute(group);
    group.fading = false;
    group.listening = notify && group.armed && sound;
    startOn(group, nextVoice(group), sound, notify && group.armed, m_backgroundVolume);
}

void SoundDirector::fadeOutMusic() {
    F_LOG(Default) << "music fades";
    m_groups[k_music].fading = true;
    currentVoice(k_music).fadeVolume(0, 1000);
}

void SoundDirector::fadeBackground(std::int32_t ms, std::int32_t volume) {
    m_groups[k_background].fading = true;
    backgroundFades(volume);
    currentVoice(k_background).fadeVolume(volume, ms);
}

void SoundDirector::crossfadeBackground(std::int32_t ms, const SoundRef& sound) {
    if (!takeBackground(sound)) return;
    GroupState& group = m_groups[k_background];
    group.fading = false;
    currentVoice(k_background).fadeVolume(0, ms);
    group.index = (group.index + 1) % static_cast<std::int32_t>(group.voices.size());
    FAudioVoiceHandle& voice = currentVoice(k_background);
    voice.setVolume(0);
    // Up to the player's effects volume, at which every background plays (not full volume).
    voice.fadeVolume(m_backgroundVolume, ms);
    voice.setSound(sound);
    voice.resume();
}

void SoundDirector::clearAllSounds() {
    for (GroupState& group : m_groups) group.listening = false;
    for (Group g : {k_effects, k_music, k_background}) {
        for (auto& voice : m_groups[g].voices) {
            voice->pause();
            voice->setSound({});
        }
    }
    backgroundCleared();
    // Every lines voice, the first one too: the lines alternate between the two, and a line left
    // on the first would go on under the menu after the show is left (and the first voice carries
    // the spare group only until the first line replaces it).
    for (auto& voice : m_groups[k_lines].voices) {
        voice->pause();
        voice->setSound({});
    }
    lineCut(LineEnd::k_cleared);
    m_groups[k_spare].voices[0]->setSound({});
}

void SoundDirector::stopEffectsAndLines() {
    m_groups[k_effects].listening = false;
    m_groups[k_lines].listening = false;
    for (auto& voice : m_groups[k_effects].voices) {
        voice->pause();
        voice->setSound({});
    }
    for (auto& voice : m_groups[k_lines].voices) voice->pause();
    lineCut(LineEnd::k_stopped);
    m_groups[k_spare].voices[0]->setSound({});
}

void SoundDirector::abortLine() {
    GroupState& group = m_groups[k_lines];
    if (!group.armed || !m_lineAbortable) return;
    group.route->pause();
    group.armed = false;
    // The line's own voice stops too: resuming the lines bus (a show's resume after a pause)
    // must not bring the aborted line back mid-sentence.
    currentVoice(k_lines).pause();
    currentVoice(k_lines).removeEndListener(listenerOf(group));
    startEndTimer(group);
    group.listening = false;
    lineCut(LineEnd::k_aborted);
}

void SoundDirector::setLinesMuted(bool muted) {
    m_groups[k_lines].route->setMuted(muted);
    if (muted) lineCut(LineEnd::k_muted);
}

void SoundDirector::setEffectsVolume(std::int32_t volume) {
    m_effectsVolume = m_backgroundVolume = volume;
    m_groups[k_effects].route->setVolume(volume);
    m_groups[k_background].route->setVolume(volume);
    if (!m_groups[k_background].fading) currentVoice(k_background).setVolume(volume);
    if (!m_groups[k_effects].fading) currentVoice(k_effects).setVolume(volume);
}

void SoundDirector::setMusicVolume(std::int32_t volume) {
    m_musicVolume = volume;
    m_groups[k_music].route->setVolume(volume);
    if (!m_groups[k_music].fading) currentVoice(k_music).setVolume(volume);
}

void SoundDirector::setVoiceVolume(std::int32_t volume) {
    m_voiceVolume = volume;
    m_groups[k_lines].route->setVolume(volume);
    currentVoice(k_lines).setVolume(volume);
}

void SoundDirector::setEndHook(Group group, Hook* hook) {
    GroupState& state = m_groups[group];
    state.armed = true;
    {
        FScopedLock guard(m_timerLock);
        assignDelegateClone(state.hook, hook);
        state.hookSetSinceEnd = state.timerRunning;
    }
    freeDelegate(hook);
}

void SoundDirector::onSoundEnded(void* context, FSoundAsset*) {
    GroupState& group = *static_cast<GroupState*>(context);
    if (!group.armed) return;
    group.director->currentVoice(group.group).removeEndListener(listenerOf(group));
    group.director->startEndTimer(group);
    group.listening = false;
}

bool SoundDirector::isEndPending(Group group) const {
    const GroupState& state = m_groups[group];
    FScopedLock guard(m_timerLock);
    return state.timerRunning || (state.armed && state.listening);
}

bool SoundDirector::hasEndHook(Group group) const {
    FScopedLock guard(m_timerLock);
    return m_groups[group].hook != nullptr;
}

void SoundDirector::startEndTimer(GroupState& group) {
    FScopedLock guard(m_timerLock);
    group.timerRunning = true;
    group.timerRemaining = k_endDelayMs;
    group.timerLine = m_lineCount;
    group.hookSetSinceEnd = false;
}

void SoundDirector::update(std::int32_t elapsedMs) {
    reportLineIfEnded();
    std::vector<Hook*> due;
    {
        FScopedLock guard(m_timerLock);
        for (GroupState& group : m_groups) {
            if (!group.timerRunning) continue;
            group.timerRemaining -= elapsedMs;
            if (group.timerRemaining > 0) continue;
            group.timerRunning = false;
            // A line's end whose hook a later step set again for a newer line is not that line's.
            const bool stale = group.group == k_lines && group.hookSetSinceEnd && group.timerLine != m_lineCount;
            if (group.hook && !stale) due.push_back(cloneDelegate(group.hook));
        }
    }
    for (Hook* hook : due) {
        hook->invoke();
        freeDelegate(hook);
    }
}

// ---- the lines as heard

const char* SoundDirector::nameOf(LineEnd how) {
    // In the order of LineEnd.
    static constexpr const char* k_names[] = {
        "ends", "is cut by the next line", "is stopped", "is aborted", "is muted", "is cleared"};
    const auto index = static_cast<std::size_t>(how);
    return index < std::size(k_names) ? k_names[index] : "?";
}

void SoundDirector::onLineHeard(void* context, FSoundAsset* sound) {
    auto& director = *static_cast<SoundDirector*>(context);
    FScopedLock guard(director.m_timerLock);
    director.m_lineHeardToEnd = sound;
}

void SoundDirector::lineStarted(const SoundRef& line) {
    reportLineIfEnded();
    lineCut(LineEnd::k_nextLine, line);
    if (!line) return;
    {
        FScopedLock guard(m_timerLock);
        m_lineHeardToEnd = nullptr;
    }
    m_heardLine = line;
    // Logged so that a capture of the output can be matched with the lines played.
    F_LOG(Default) << "line " << line->fileName() << " starts";
    if (m_lineListener) m_lineListener->onLineStarted(line);
}

void SoundDirector::lineCut(LineEnd how, const SoundRef& by) {
    reportLineIfEnded();
    if (m_heardLine) reportLineEnd(how, by);
}

void SoundDirector::reportLineIfEnded() {
    if (!m_heardLine) return;
    bool ended = false;
    {
        FScopedLock guard(m_timerLock);
        ended = m_lineHeardToEnd == m_heardLine.get();
    }
    if (ended) reportLineEnd(LineEnd::k_ended, {});
}

void SoundDirector::reportLineEnd(LineEnd how, const SoundRef& by) {
    const SoundRef line = m_heardLine;
    m_heardLine.release();
    if (how == LineEnd::k_nextLine && by) {
        F_LOG(Default) << "line " << line->fileName() << " " << nameOf(how) << " " << by->fileName();
    } else {
        F_LOG(Default) << "line " << line->fileName() << " " << nameOf(how);
    }
    if (m_lineListener) m_lineListener->onLineEnded(line, how, by);
}
