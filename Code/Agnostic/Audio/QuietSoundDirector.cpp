/*
 * Keeps the timing of sound ends without producing any sound. The play calls lead to start, which
 * either ends the sound immediately or leaves a countdown for update, and both ways meet in end,
 * which runs the group's hook. Hooks may play sounds or arm new hooks from inside end, so state is
 * settled before a hook is invoked.
 */
#include "Agnostic/Audio/QuietSoundDirector.h"

#include "Audio/FSoundAsset.h"
#include "Modules/Core/FQuietVoice.h"

QuietSoundDirector::QuietSoundDirector(Ending ending, FRandomService* random)
    : SoundDirector(random), m_ending(ending), m_voice(std::make_unique<FQuietVoice>()) {}

QuietSoundDirector::~QuietSoundDirector() {
    // Hooks still armed here are freed without being run.
    for (QuietGroup& group : m_groups) freeDelegate(group.hook);
}

void QuietSoundDirector::setEndHook(Group group, Hook* hook) {
    QuietGroup& state = at(group);
    // A null hook also arms the group, and it leaves a waiting end in place for a later hook.
    state.armed = true;
    freeDelegate(state.hook);
    state.hook = hook;
    if (hook && state.endWaiting) {
        // Cleared first, so that one waiting end cannot run a second hook.
        state.endWaiting = false;
        end(group);
    }
}

void QuietSoundDirector::end(Group group) {
    QuietGroup& state = at(group);
    state.playing = false;
    Hook* hook = state.hook;
    if (!hook) {
        // Only a line's end waits for its step: the show arms some line ends after the line.
        state.endWaiting = group == k_lines;
        return;
    }
    // Detached before the call: a hook that arms its successor goes through setEndHook, which
    // would otherwise free the hook that is still running.
    state.hook = nullptr;
    hook->invoke();
    freeDelegate(hook);
}

void QuietSoundDirector::start(Group group, const SoundRef& sound, bool notify) {
    QuietGroup& state = at(group);
    // A new sound replaces the one still playing without ending it; the armed hook stays for a
    // later end.
    state.playing = false;
    if (!notify) return;
    // A missing sound counts as length 0 and so ends at once even under k_afterLength.
    const std::int32_t length = sound ? sound->m_length : 0;
    const bool atOnce = m_ending == Ending::k_atOnce || length <= 0;
    if (atOnce && !busesHeld()) {
        end(group);
        return;
    }
    // On held buses (the show's pause) a sound is not heard before their release: it ends at the
    // first update after it, or after its length from then on.
    state.playing = true;
    state.remainingMs = atOnce ? 0 : length;
}

void QuietSoundDirector::playEffect(const SoundRef& sound, bool notify) {
    start(k_effects, sound, notify && at(k_effects).armed);
}

void QuietSoundDirector::playLine(bool notify, const SoundRef& sound, bool abortable) {
    at(k_lines).armed = notify;
    // Both flags are set before start, because start may run the hook at once and that hook may
    // play another line with flags of its own.
    m_lineAbortable = notify && abortable;
    start(k_lines, sound, notify);
}

void QuietSoundDirector::playRandomLine(const std::vector<SoundRef>& sounds, bool notify, bool abortable) {
    if (sounds.empty()) {
        if (notify) end(k_lines);  // nothing to say: the line ends at once
        return;
    }
    const auto last = static_cast<std::int32_t>(sounds.size()) - 1;
    // Three sounds give last = 2, so the pick is an index from 0 to 2.
    const std::int32_t pick = random() ? random()->range(0, last) : 0;
    playLine(notify, sounds[static_cast<std::size_t>(pick)], abortable);
}

void QuietSoundDirector::playBackground(const SoundRef& sound, bool notify) {
    // When takeBackground refuses the sound, the group's countdown and hook stay untouched.
    if (!takeBackground(sound)) return;
    start(k_background, sound, notify && at(k_background).armed);
}

void QuietSoundDirector::clearAllSounds() {
    for (QuietGroup& group : m_groups) group.playing = false;
    backgroundCleared();
}

void QuietSoundDirector::stopEffectsAndLines() {
    at(k_effects).playing = false;
    at(k_lines).playing = false;
}

void QuietSoundDirector::abortLine() {
    QuietGroup& lines = at(k_lines);
    if (!lines.armed || !m_lineAbortable || !lines.playing) return;
    // Disarmed before end, so a line started by the hook keeps the armed state it sets.
    lines.armed = false;
    end(k_lines);
}

bool QuietSoundDirector::isEndPending(Group group) const {
    const QuietGroup& state = at(group);
    return state.hook != nullptr || state.playing;
}

void QuietSoundDirector::update(std::int32_t elapsedMs) {
    if (busesHeld()) return;
    for (int g = 0; g < k_groupCount; ++g) {
        QuietGroup& state = m_groups[static_cast<std::size_t>(g)];
        if (!state.playing) continue;
        // A 1200 ms line updated every 500 ms goes to 700, 200 and -300, and ends on the third
        // update.
        state.remainingMs -= elapsedMs;
        if (state.remainingMs <= 0) end(static_cast<Group>(g));
    }
}
