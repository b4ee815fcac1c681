/*
 * Renders the graph by linking parameter blocks into a chain for the length of one call: the block
 * of an input points at the mixer's own block, which points at the caller's. A node asks the chain
 * for its destination and range and meets the nearest ones first, so an input lands in the bus
 * buffer and the mixer then mixes that buffer into the outer destination. makeComponent must have
 * run on a block before render uses it: a mixer that finds no bus returns without writing, and a
 * voice that finds no volume writes silence.
 */
#include "Audio/FAudioGraph.h"

#include "Audio/FAudioSampleFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

void silenceDestination(FAudioMixParams& block) {
    FAudioSampleFormat* destination = block.format();
    FAudioRange* range = block.range();
    if (destination && range) destination->silenceRange(*range);
}

// --- Mixer ---

FAudioMixer::FAudioMixer() {
    if (auto link = debugLink()) link->assetType(this);
}

FAudioMixer::~FAudioMixer() {
    m_inputs.clear();
    m_retired.clear();
}

void FAudioMixer::makeComponent(FAudioMixParams& block) {
    // The bus sits in the caller's block and not in the mixer, so volume, pan and buffer belong to
    // one connection or attachment.
    block.m_bus = makeSharedPtr<FAudioBus>();
    if (!block.m_bus) throw std::bad_alloc();
}

std::int32_t FAudioMixer::connect(const FAudioNodeRef& node) {
    auto connection = makeSharedPtr<FAudioConnection>();
    if (!connection) throw std::bad_alloc();
    connection->m_node = node;
    // The component is made before the connection enters m_inputs, so an exception here leaves the
    // list unchanged. A null node still takes a slot, which render skips.
    if (FAudioNode* target = node.get()) target->makeComponent(connection->m_block);
    for (std::int32_t i = inputCount() - 1; i >= 0; --i) {
        if (!m_inputs[static_cast<std::size_t>(i)]) {
            m_inputs[static_cast<std::size_t>(i)] = connection;
            return i;
        }
    }
    m_inputs.push_back(connection);
    return inputCount() - 1;
}

// Free slots are filled first, so the indexes need not be consecutive or rising: with slots 0 and
// 2 of three free, n = 2 fills 2, then 0, and answers 0.
std::int32_t FAudioMixer::addNewVoices(std::int32_t n) {
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        auto voice = makeSharedPtr<FAudioVoice>();
        if (!voice) throw std::bad_alloc();
        last = connect(FAudioNodeRef(voice));
    }
    return last;
}

std::int32_t FAudioMixer::indexOf(const FAudioConnection* connection) const {
    if (!connection) return -1;
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        if (m_inputs[i].get() == connection) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void FAudioMixer::removeAt(std::int32_t index) {
    if (index < 0 || index >= inputCount()) return;
    FSharedPtr<FAudioConnection>& slot = m_inputs[static_cast<std::size_t>(index)];
    // Emptying the slot instead of erasing it keeps the indexes of the other inputs valid. The
    // retired entry holds a reference, so the connection outlives this call.
    if (slot) m_retired.push_back(slot);
    slot.release();
}

FSharedPtr<FAudioConnection> FAudioMixer::connectionAt(std::int32_t index) const {
    if (index < 0 || index >= inputCount()) return {};
    return m_inputs[static_cast<std::size_t>(index)];
}

FAudioVoice* FAudioMixer::voiceAt(std::int32_t i) const {
    FSharedPtr<FAudioConnection> connection = connectionAt(i);
    // The cast gives null for an input that is not a voice, so callers get the same answer for a
    // bad index, a free slot and another kind of node.
    return connection ? dynamic_cast<FAudioVoice*>(connection->m_node.get()) : nullptr;
}

void FAudioMixer::setSound(std::int32_t i, const FAudioNodeRef& sound) {
    FSharedPtr<FAudioConnection> connection = connectionAt(i);
    FAudioVoice* voice = connection ? dynamic_cast<FAudioVoice*>(connection->m_node.get()) : nullptr;
    if (!voice) return;
    voice->setSound(sound, nullptr);
    // The volume state lives in the connection's block, so it survives the swap of sounds. With
    // both last values at zero there is nothing to fade out and no declick is armed.
    if (FAudioVolume* volume = connection->m_block.volume(); volume && (volume->m_lastLeft || volume->m_lastRight))
        volume->m_declickFrames = 32;
}

void FAudioMixer::clearSounds() {
    for (std::int32_t i = inputCount() - 1; i >= 0; --i) {
        if (FAudioVoice* voice = voiceAt(i)) voice->setSound(FAudioNodeRef(), nullptr);
    }
}

FAudioNodeRef FAudioMixer::getSound(std::int32_t i) const {
    FAudioVoice* voice = voiceAt(i);
    return voice ? voice->sound() : FAudioNodeRef();
}

void FAudioMixer::render(FAudioMixParams& block) {
    FAudioSampleFormat* destination = block.format();
    FAudioRange* range = block.range();
    // This comes before the early return, so removed connections are released even in a pass that
    // has nowhere to write.
    m_retired.clear();
    FAudioBus* bus = block.bus();
    if (!destination || !range || !bus) return;

    FAudioCursor& cursor = *bus->m_cursor;
    const std::int32_t v = bus->m_volume;
    std::int32_t eff = 0;
    // Volumes from 16 up lose a sixteenth: 64 becomes 60, 32 becomes 30, while 10 stays 10.
    // Anything above 64 is held at 60.
    if (v >= 0) eff = v <= 64 ? v - (v >> 4) : 60;
    cursor.m_volume = eff;
    if (v < 0) {
        cursor.m_leftGain = cursor.m_rightGain = 0;
    } else {
        cursor.m_leftGain = cursor.m_leftPan * ((cursor.m_master * eff) >> 6);
        cursor.m_rightGain = cursor.m_rightPan * ((cursor.m_master * eff) >> 6);
    }

    // From here an input that walks up its chain meets the bus buffer and input range in m_block
    // before the destination and range of the outer level.
    m_block.m_next = &block;
    if (!bus->m_buffer || bus->m_buffer->m_capacity < destination->m_capacity ||
        bus->m_buffer->m_channels != destination->m_channels)
        bus->m_buffer = FAudioSampleFormat::makeBusLike(*destination);
    // The buffer is kept between passes while its capacity and channels suit, so the rate is
    // refreshed each time.
    bus->m_buffer->m_rate = destination->m_rate;
    m_block.m_format = bus->m_buffer;
    m_block.m_range = bus->m_inputRange;
    FAudioRange& inputRange = *bus->m_inputRange;

    bool rendered = false;
    // Index loop: an input may change the list (the music player attaches sounds).
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        // The copied pointer keeps the connection alive and reachable even if the input's render
        // makes m_inputs reallocate or retires this entry.
        FSharedPtr<FAudioConnection> connection = m_inputs[i];
        if (!connection) continue;
        FAudioNode* node = connection->m_node.get();
        if (!node) continue;
        connection->m_block.m_next = &m_block;
        // All inputs share one range object, so the previous input's progress must be wiped. The
        // start goes back to 0 because inputs fill the bus buffer from its beginning, wherever the
        // outer range starts.
        inputRange = FAudioRange{};
        inputRange.m_count = range->m_count;
        node->render(connection->m_block);
        // The first input replaces what the destination held and later ones add to it, so no
        // clearing is needed beforehand.
        if (!rendered) destination->mixSet(*range, *bus->m_buffer, cursor);
        else destination->mixAdd(*range, *bus->m_buffer, cursor);
        rendered = true;
        connection->m_block.m_next = nullptr;
    }
    if (!rendered) destination->silenceRange(*range);
    m_block.m_next = nullptr;
}

// --- Voice ---

FAudioVoice::FAudioVoice() {
    if (auto link = debugLink()) link->assetType(this);
}

namespace {

// A voice's two uses of its sound: as an owner and as a user (the use loads it).
void takeUses(FAudioNode& sound) {
    sound.addOwner();
    sound.beginUse();
}

// The end of a voice's uses; the last one may unload the sound.
void dropUses(FAudioNode& sound) {
    sound.removeOwner();
    sound.endUse();
}

}  // namespace

FAudioVoice::~FAudioVoice() {
    // The components are released while the sound is still attached and in use; its uses and the
    // reference end afterwards.
    m_block.reset();
    if (FAudioNode* sound = m_sound.get()) dropUses(*sound);
    m_sound.release();
}

void FAudioVoice::makeComponent(FAudioMixParams& block) {
    block.m_volumeState = makeSharedPtr<FAudioVolume>();
    if (!block.m_volumeState) throw std::bad_alloc();
}

void FAudioVoice::setSound(const FAudioNodeRef& sound, FMutexWindows* lock) {
    FAudioNodeRef old;
    std::uint8_t wasPaused = 0;
    // The old sound's state is released outside the lock: a streamed sound's decoder is joined
    // there, which may take a while, and the output's refill waits for nothing of it.
    FAudioMixParams previous;
    {
        if (lock) lock->lock();
        wasPaused = m_paused;
        // While paused, render returns before it touches m_block, which lets the component be
        // built below without holding the lock.
        m_paused = 1;
        old = m_sound;
        m_sound = sound;
        previous.swapComponents(m_block);
        m_block.reset();
        if (lock) lock->unlock();
    }
    previous.reset();
    if (FAudioNode* node = sound.get()) {
        try {
            takeUses(*node);
            node->makeComponent(m_block);
        } catch (...) {
            // A failed attach leaves the voice with no sound, not the old one. Components already
            // made are moved out under the lock and released after it.
            FAudioMixParams made;
            if (lock) lock->lock();
            m_sound.release();
            made.swapComponents(m_block);
            m_block.reset();
            m_paused = wasPaused;
            if (lock) lock->unlock();
            made.reset();
            dropUses(*node);
            if (FAudioNode* previousSound = old.get()) dropUses(*previousSound);
            throw;
        }
    }
    if (lock) lock->lock();
    m_paused = wasPaused;
    if (lock) lock->unlock();
    // The new uses were taken before these are dropped, so attaching the same sound again goes
    // from one use to two and back, without reaching zero.
    if (FAudioNode* previousSound = old.get()) dropUses(*previousSound);
    old.release();
}

void FAudioVoice::render(FAudioMixParams& block) {
    block.root().m_voicesVisited += 1;
    FAudioSampleFormat* destination = block.format();
    FAudioRange* range = block.range();
    if (!destination || !range) return;
    FAudioNode* node = m_sound.get();
    // Leaving here keeps the delay and the fade where they are for as long as the voice is paused.
    if (!node || m_paused) {
        destination->silenceRange(*range);
        return;
    }
    FAudioVolume* volume = block.volume();
    if (!volume) {
        destination->silenceRange(*range);
        return;
    }
    if (volume->m_delayFrames != 0) {
        const std::int32_t n = destination->writeSilence(volume->m_delayFrames, *range);
        volume->m_delayFrames -= std::max(n, 0);
        // A pass filled by the delay ends here, so a requested fade starts counting only once the
        // delay is over.
        if (range->m_done >= range->m_count) return;
    }
    if (volume->m_fadeMs > 0) {
        // A fade lasts the frames of its time at the output's rate, however the passes cut them.
        volume->m_fadeFrames = std::max<std::int64_t>(
            1, std::llround(static_cast<double>(volume->m_fadeMs) * destination->m_rate / 1000.0));
        volume->m_fadeMs = -1;
    }
    if (volume->m_fadeMs < 0) {
        // This pass's share of what is left: its frames over the frames still to go.
        const std::int64_t frames = std::max<std::int64_t>(1, range->m_count - range->m_done);
        const std::int64_t left = volume->m_fadeFrames;
        std::int32_t step = 0;
        if (frames >= left) {
            step = volume->m_target - volume->m_current;
        } else {
            // With 12000 frames left, a 480-frame pass from 16384 towards 0 steps by -655. The
            // fraction cut off is not lost, as each pass divides the distance that remains.
            step = static_cast<std::int32_t>((static_cast<std::int64_t>(volume->m_target) - volume->m_current) *
                                             frames / left);
            // A step of at least one keeps slow fades moving. If the target equals the current
            // value, the step of -1 meets the end test below and the fade finishes in this pass.
            if (step == 0) step = volume->m_target > volume->m_current ? 1 : -1;
        }
        volume->m_step = step;
        volume->m_fadeFrames = left - frames;
        volume->m_current += step;
        if (volume->m_fadeFrames <= 0 || (step < 0 && volume->m_current <= volume->m_target) ||
            (step > 0 && volume->m_current >= volume->m_target)) {
            volume->m_current = volume->m_target;
            // The fade is marked finished before the listeners run, so a new fade requested by one
            // of them is kept. They get the volume on the 0 to 64 scale.
            volume->m_fadeMs = 0;
            // Iterating over a copy lets a listener add or remove listeners without disturbing the
            // loop.
            const auto listeners = volume->m_fadeEndListeners;
            for (const FAudioFadeEndListener& listener : listeners) listener(volume->m_target >> 8);
        }
    }
    // Mute acts only on the value handed down, so a fade goes on underneath it. A current value of
    // 0x4000 becomes 64.
    block.m_volume = volume->m_muted ? 0 : volume->m_current >> 8;
    block.root().m_voicesPlaying += 1;
    m_block.m_next = &block;
    // The destination may be a bus buffer that other inputs write next, so it refers to this
    // voice's volume only while the node renders.
    destination->m_volume = volume;
    node->render(m_block);
    destination->m_volume = nullptr;
    m_block.m_next = nullptr;
}
