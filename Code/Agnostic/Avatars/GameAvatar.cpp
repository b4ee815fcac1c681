/*
 * Plays a figure's animation kit and decides what follows when an animation ends. Loading reads
 * and shuffles the kit on the caller's thread, then queues installKit, which swaps it in and
 * starts the menu loop. Play requests are queued in the same way and end in start, which either
 * cuts to the animation or fades to it. update counts the idle time, starts the breaks, returns
 * from a break to its loop and reports other ends to the delegate. Replaced animations wait in
 * m_retired until the figure neither plays them nor fades to them.
 */
#include "Agnostic/Avatars/GameAvatar.h"

#include "Agnostic/Model/AnimationKitSlots.h"
#include "Agnostic/Avatars/GameDataFile.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Stage/AGResource.h"
#include "Stage/AGSkin.h"
#include "Stage/PCEngine.h"
#include "Utilities/FLog.h"

#include <algorithm>

namespace {

const std::vector<AGSkinAnimation*> k_noAnimations;

// The break that belongs to a loop: (break, loop).
bool isBreakToLoop(std::int32_t from, std::int32_t to) {
    // playSlot uses this to resume the variant the break interrupted instead of moving on to the
    // next one.
    return (from == GameAvatar::k_menuLoopBreak && to == GameAvatar::k_menuLoop) ||
           (from == GameAvatar::k_idleLoopBreak && to == GameAvatar::k_idleLoop) ||
           (from == GameAvatar::k_idlePressLoopBreak && to == GameAvatar::k_idlePressMuteLoop);
}

// A delay is the base plus a random part up to the spread, so a long break is due after 10000 at
// the earliest and 30000 at the latest.
constexpr std::int32_t k_longBreakBase = 10000, k_longBreakSpread = 20000;
constexpr std::int32_t k_pressBreakBase = 2500, k_pressBreakSpread = 5000;

// The break that interrupts an idle loop, or none.
std::int32_t breakOf(std::int32_t loop) {
    switch (loop) {
        case GameAvatar::k_menuLoop:
            return GameAvatar::k_menuLoopBreak;
        case GameAvatar::k_idleLoop:
            return GameAvatar::k_idleLoopBreak;
        case GameAvatar::k_idlePressMuteLoop:
            return GameAvatar::k_idlePressLoopBreak;
        default:
            return GameAvatar::k_noSlot;
    }
}

}  // namespace

const std::array<const char*, GameAvatar::k_slotCount>& GameAvatar::slotNames() { return animationkit::k_slotNames; }

std::vector<std::vector<std::string>> GameAvatar::readKit(const FString& kitPath) {
    std::vector<std::vector<std::string>> lists(k_slotCount);
    if (gamedata::namesNoFile(kitPath)) return lists;
    std::unique_ptr<FXmlSerializer> reader = gamedata::open(kitPath);
    for (int slot = 0; slot < k_slotCount; ++slot)
        lists[static_cast<std::size_t>(slot)] = gamedata::readTextArray(*reader, slotNames()[slot]);
    return lists;
}

GameAvatar::GameAvatar(FEngine* engine, const AvatarVisualRecord& description) : AvatarAssembly(engine, description) {}

GameAvatar::~GameAvatar() {
    if (m_kit) releaseAll(*m_kit);
    // The resource manager may already be gone at this point; then there is nothing to give the
    // animations back to.
    if (AGResourceManager* manager = AGResourceManager::instance()) {
        if (m_namedAnimation) manager->release(m_namedAnimation);
        for (AGSkinAnimation* animation : m_retired) manager->release(animation);
    }
}

void GameAvatar::releaseAll(Kit& kit) {
    AGResourceManager* manager = AGResourceManager::instance();
    for (std::vector<AGSkinAnimation*>& list : kit.animations) {
        if (manager)
            for (AGSkinAnimation* animation : list) manager->release(animation);
        list.clear();
    }
}

std::int32_t GameAvatar::random(std::int32_t low, std::int32_t high) const {
    FRandomService* service = m_engine ? m_engine->service<FRandomService>(FEngine::k_slotRandom) : nullptr;
    // Without the random service every draw is the low bound: breaks then come at exactly 10000 or
    // 2500, and the shuffle leaves the order as it was.
    return service ? service->range(low, high) : low;
}

void GameAvatar::rebuild() {
    AvatarAssembly::rebuild();
    loadAnimationKit(m_description.m_animationKit);
    // Comes after the kit load, because starting the menu loop sets the controllers' mode too.
    m_controllers[k_playSlot].setModeOnOwnerThread(m_savedMode);
}

void GameAvatar::loadAnimationKit(const FString& kitPath) {
    // Raised before the file is read, so playSlot ignores requests until installKit, or the
    // failure path below, clears it again.
    m_loading.store(true);
    m_description.m_animationKit = kitPath;
    // The kit is built apart from m_kit, so the figure goes on playing the old one meanwhile and a
    // failed load leaves that in place.
    auto kit = std::make_shared<Kit>();
    try {
        std::vector<std::vector<std::string>> files = readKit(kitPath);
        AGResourceManager& manager = *AGResourceManager::instance();
        for (int slot = 0; slot < k_slotCount; ++slot) {
            const auto s = static_cast<std::size_t>(slot);
            kit->files[s] = std::move(files[s]);
            for (const std::string& file : kit->files[s])
                kit->animations[s].push_back(
                    static_cast<AGSkinAnimation*>(manager.get(file, nullptr, ResourceKind::skinAnimation)));
        }
    } catch (...) {
        // Gives back the animations already obtained before the error goes on to the caller.
        releaseAll(*kit);
        m_loading.store(false);
        throw;
    }
    // The shuffle: the first animation moves to a random place, n + 3 times.
    for (std::vector<AGSkinAnimation*>& list : kit->animations) {
        const auto n = static_cast<std::int32_t>(list.size());
        if (n <= 1) continue;
        for (std::int32_t i = 0; i < n + 3; ++i) {
            // With A B C and r = 2, A is taken out and put back at index 1, giving B A C. Draws of
            // 0 and 1 both leave it in front, and r = 3 puts it at index 2, the end of the
            // shortened list.
            const std::int32_t r = random(0, n);
            AGSkinAnimation* first = list.front();
            list.erase(list.begin());
            list.insert(list.begin() + std::max(r - 1, 0), first);
        }
    }
    kit->idleBreakAt = k_longBreakBase + random(0, k_longBreakSpread);
    kit->pressBreakAt = k_pressBreakBase + random(0, k_pressBreakSpread);
    kit->menuBreakAt = k_longBreakBase + random(0, k_longBreakSpread);
    callStageOnOwnerThread(this, &GameAvatar::installKit, kit);
}

void GameAvatar::installKit(KitRef kit) {
    // The old kit is held until the new loop has started, since the figure may still be showing
    // one of its animations.
    KitRef old = std::move(m_kit);
    m_kit = std::move(kit);
    m_idleBreakAt = m_kit->idleBreakAt;
    m_pressBreakAt = m_kit->pressBreakAt;
    m_menuBreakAt = m_kit->menuBreakAt;
    m_force = true;
    // If a menu break was playing, the list is not rotated: a new list A B C then starts with C,
    // otherwise with A.
    start(nextAnimation(k_menuLoop, m_currentSlot == k_menuLoopBreak), AGController::k_loop, false);
    m_idleTime = 0;
    m_currentSlot = k_menuLoop;
    m_force = false;
    // A kit without a Menu_Loop leaves the figure showing what it showed: those animations go
    // back once they no longer play.
    if (old)
        for (std::vector<AGSkinAnimation*>& list : old->animations)
            m_retired.insert(m_retired.end(), list.begin(), list.end());
    // Must follow start, so that the check against what plays sees the new state.
    releaseRetired();
    // Cleared last: from here on play requests are accepted, and they find the new kit.
    m_loading.store(false);
}

const std::vector<AGSkinAnimation*>& GameAvatar::slotAnimations(std::int32_t slot) const {
    // An unknown slot, or no kit yet, yields the shared empty list, so callers can use the
    // reference without a check.
    if (!m_kit || slot < 0 || slot >= k_slotCount) return k_noAnimations;
    return m_kit->animations[static_cast<std::size_t>(slot)];
}

std::int32_t GameAvatar::breakAt(std::int32_t loopSlot) const {
    switch (loopSlot) {
        case k_menuLoop:
            return m_menuBreakAt;
        case k_idleLoop:
            return m_idleBreakAt;
        case k_idlePressMuteLoop:
            return m_pressBreakAt;
        default:
            return 0;
    }
}

AGSkinAnimation* GameAvatar::nextAnimation(std::int32_t slot, bool resume) {
    if (!m_kit || slot < 0 || slot >= k_slotCount) return nullptr;
    std::vector<AGSkinAnimation*>& list = m_kit->animations[static_cast<std::size_t>(slot)];
    if (list.empty()) return nullptr;
    // The animation just chosen stays at the back. From A B C the first call makes B C A and
    // returns A, the next makes C A B and returns B; a resuming call then returns B again without
    // rotating.
    if (!resume) std::rotate(list.begin(), list.begin() + 1, list.end());
    return list.back();
}

void GameAvatar::restartControllers(std::uint32_t mode) {
    for (const int slot : {k_playSlot, k_blendSlot}) {
        m_controllers[slot].rewind();
        m_controllers[slot].setMode(mode);
    }
}

void GameAvatar::start(AGSkinAnimation* animation, std::uint32_t mode, bool blend) {
    // Returns before any state changes, so an empty slot leaves the current animation and its end
    // handling untouched.
    if (!animation) return;
    m_endHandled = false;
    // A fade needs an animation to start from; when none plays, a blended request becomes a plain
    // start.
    if (blend && playing()) {
        // The fade starts from the pose the figure holds: the outgoing animation runs on as it
        // was (an ended one-shot stays on its last frame); only the incoming one starts afresh.
        m_controllers[k_blendSlot].rewind();
        m_controllers[k_blendSlot].setMode(mode);
        blendToAnimation(animation, k_blendMs);
    } else {
        restartControllers(mode);
        AGAvatar::playAnimation(animation, k_playSlot);
        cancelBlend();
    }
}

const AGController& GameAvatar::incomingController() const {
    return m_controllers[pending() ? k_blendSlot : k_playSlot];
}

bool GameAvatar::hasAnimations(std::int32_t slot) {
    if (!slotAnimations(slot).empty()) return true;
    // The noted flag does more than limit the log to one entry: update reads it to stop trying a
    // break that the kit lacks.
    if (m_kit && slot >= 0 && slot < k_slotCount && !m_kit->noted[static_cast<std::size_t>(slot)]) {
        m_kit->noted[static_cast<std::size_t>(slot)] = true;
        F_LOG(Dev) << "avatar: the kit has no animation for slot " << slot << " (" << slotNames()[slot] << ")";
    }
    return false;
}

void GameAvatar::releaseRetired() {
    AGResourceManager* manager = AGResourceManager::instance();
    std::erase_if(m_retired, [&](AGSkinAnimation* animation) {
        // Kept for a later pass; update calls this again each frame while the list is not empty.
        if (animation == playing() || animation == pending()) return false;
        if (manager) manager->release(animation);
        return true;
    });
}

void GameAvatar::playAnimation(std::int32_t slot, std::uint32_t mode, bool blend) {
    callStageOnOwnerThread(this, &GameAvatar::playSlot, slot, mode, blend);
}

void GameAvatar::playSlot(std::int32_t slot, std::uint32_t mode, bool blend) {
    // A request for the slot already playing is dropped, so repeated requests do not restart its
    // animation.
    if (!m_force && (slot == m_currentSlot || m_loading.load())) return;
    if (!hasAnimations(slot)) return;
    // Reads m_currentSlot as the slot being left, so the assignment below has to come after it.
    start(nextAnimation(slot, isBreakToLoop(m_currentSlot, slot)), mode, blend);
    m_idleTime = 0;
    m_currentSlot = slot;
}

void GameAvatar::playNamedAnimation(const std::string& path, bool blend) {
    callStageOnOwnerThread(this, &GameAvatar::playNamed, path, blend);
}

void GameAvatar::playNamed(std::string path, bool blend) {
    m_idleTime = 0;
    // With no slot set, update counts no idle time and the end of this animation goes to the
    // delegate. A later request for any slot also passes playSlot's same-slot check.
    m_currentSlot = k_noSlot;
    AGResourceManager& manager = *AGResourceManager::instance();
    auto* animation = static_cast<AGSkinAnimation*>(manager.get(path, nullptr, ResourceKind::skinAnimation));
    start(animation, AGController::k_playOnce, blend);
    // The one played by name before may still be faded from.
    if (m_namedAnimation) m_retired.push_back(m_namedAnimation);
    m_namedAnimation = animation;
    releaseRetired();
}

void GameAvatar::setEndDelegate(const EndDelegate* delegate) {
    // Cloned on the caller's thread, before queuing, so the queued call does not depend on the
    // caller's delegate. The shared pointer carries the matching free function with it.
    EndDelegateRef clone(cloneDelegate(delegate), [](EndDelegate* d) { freeDelegate(d); });
    callStageOnOwnerThread(this, &GameAvatar::storeEndDelegate, clone);
}

void GameAvatar::storeEndDelegate(EndDelegateRef delegate) { m_endDelegate = std::move(delegate); }

void GameAvatar::update() {
    AGAvatar::update();
    if (!m_retired.empty()) releaseRetired();
    const PCTimerManager* timer = PCTimerManager::instance();
    // Without a timer no time passes, and no break comes nearer.
    const auto elapsed = static_cast<std::int32_t>(timer ? timer->m_delta : 0);
    // What plays now: while a fade is pending, the animation faded in (the one faded from may
    // have ended, or may end, long before it).
    const AGController& playing = incomingController();
    const bool loading = m_loading.load();
    const std::int32_t pause = breakOf(m_currentSlot);
    // A break the kit lacks is noted when first due and not tried again: the loop plays on.
    if (playing.m_mode != AGController::k_hold && !loading && pause != k_noSlot && m_kit &&
        !m_kit->noted[static_cast<std::size_t>(pause)]) {
        // With a break due at 15000, a frame of 16 takes 14990 to 15006 and starts it; playSlot
        // then resets the count to 0 and the next delay is drawn.
        m_idleTime += elapsed;
        if (m_currentSlot == k_idleLoop && m_idleTime >= m_idleBreakAt) {
            playSlot(k_idleLoopBreak, AGController::k_playOnce, true);
            m_idleBreakAt = k_longBreakBase + random(0, k_longBreakSpread);
        } else if (m_currentSlot == k_idlePressMuteLoop && m_idleTime >= m_pressBreakAt) {
            playSlot(k_idlePressLoopBreak, AGController::k_playOnce, true);
            m_pressBreakAt = k_pressBreakBase + random(0, k_pressBreakSpread);
        } else if (m_currentSlot == k_menuLoop && m_idleTime >= m_menuBreakAt) {
            playSlot(k_menuLoopBreak, AGController::k_playOnce, true);
            m_menuBreakAt = k_longBreakBase + random(0, k_longBreakSpread);
        }
    }
    // The controller is asked for again, because a break started above may have made another one
    // the incoming one.
    if (incomingController().m_state == AGController::k_ended && !m_endHandled && !loading) {
        // Set before anything is started or invoked: an ended animation stays ended in later
        // frames and must be handled once, while start clears the flag for the new animation.
        m_endHandled = true;
        switch (m_currentSlot) {
            case k_idleLoopBreak:
                // Resumes the loop variant that played before the break, as its list has not been
                // rotated since.
                start(nextAnimation(k_idleLoop, true), AGController::k_loop, true);
                m_idleTime = 0;
                m_currentSlot = k_idleLoop;
                break;
            case k_idlePressLoopBreak:
                // Resumes as well: m_currentSlot is still the break, so isBreakToLoop holds inside
                // playSlot.
                playSlot(k_idlePressMuteLoop, AGController::k_loop, true);
                break;
            case k_menuLoopBreak:
                // Unlike the other two loops, the menu loop is cut to without a fade.
                start(nextAnimation(k_menuLoop, true), AGController::k_loop, false);
                m_idleTime = 0;
                m_currentSlot = k_menuLoop;
                break;
            default:
                if (m_endDelegate) m_endDelegate->invoke();
                break;
        }
    }
    // Allows the next end to be handled when the controller runs again without a call to start.
    if (incomingController().m_state == AGController::k_running && m_endHandled) m_endHandled = false;
}
