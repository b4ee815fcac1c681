// GameAvatar: the 3D figure of one contestant, or the player's figure in the menus' 3D views.
// On top of the dressed body (AvatarAssembly) it plays an animation kit: for 25 named slots,
// the skin animations the figure can play. A slot's animations play as a round robin in a
// shuffled order; three idle loops are interrupted by a break animation after a random delay and
// return to the same loop variant afterwards; any skin animation can also be played by file
// name; the end of a one-shot animation is reported through the end delegate.
//
// Animation kit file (XML, document element "root"): one array element per slot name (order
// free), with a "count" attribute and children "_0", "_1", ... holding skin-animation paths.
// Every slot element must be present; one without "count" lists nothing. A description whose
// kit is "NULL" (a fresh profile's) or empty plays an empty kit: nothing at all.
//
// Threads: every change of what plays (kit start, play requests, the end delegate) runs on the
// thread that drains the call queue, queued from any other thread, so the fields of the playing
// state have one thread. A kit's file and animations are read on the caller's thread; update
// runs on the drawing thread.
#pragma once

#include "Agnostic/Model/AnimationKitSlots.h"
#include "Agnostic/Avatars/AvatarAssembly.h"
#include "Utilities/FDelegate.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AGSkinAnimation;

class GameAvatar : public AvatarAssembly {
public:
    static constexpr int k_slotCount = animationkit::k_slotCount;
    using Slot = animationkit::Slot;
    using enum animationkit::Slot;
    // Before the first kit, and after an animation played by name.
    static constexpr std::int32_t k_noSlot = -1;
    static constexpr float k_blendMs = 1000.0f;
    using EndDelegate = FDelegate<void()>;

    // The kit file's element names in slot order.
    static const std::array<const char*, k_slotCount>& slotNames();
    // Reads a kit file's 25 slot lists (the resource prefix + path); "NULL" or empty: 25 empty
    // lists. A missing file raises the game data loaders' error, a malformed one or a missing
    // slot element the serializer's.
    static std::vector<std::vector<std::string>> readKit(const FString& kitPath);

    GameAvatar(FEngine* engine, const AvatarVisualRecord& description);
    ~GameAvatar() override;

    // Dresses the body, loads the description's kit (which starts Menu_Loop) and sets
    // controller 2 to the saved mode (loop).
    void rebuild() override;
    // Any thread: reads the kit and gets its animations here, then starts Menu_Loop on the
    // drawing thread; the kit played before goes back to the manager there, each animation once
    // the figure no longer shows it.
    void loadAnimationKit(const FString& kitPath);
    // Any thread: plays the slot's next animation (mode 2 once, 3 looped), blended over 1000 ms
    // when asked. Nothing when the slot plays already, while a kit loads, or for an empty slot.
    void playAnimation(std::int32_t slot, std::uint32_t mode, bool blend);
    // Any thread: plays one skin animation by path, once.
    void playNamedAnimation(const std::string& path, bool blend);
    // Any thread: the delegate invoked (on the drawing thread) when a one-shot animation ends; a
    // clone is kept (null: none).
    void setEndDelegate(const EndDelegate* delegate);
    // Drawing thread: the frame's animation, idle breaks and ends.
    void update() override;

    // Drawing thread (or once the queue has drained): what plays.
    std::int32_t currentSlot() const { return m_currentSlot; }
    // The slot's animations in their play order.
    const std::vector<AGSkinAnimation*>& slotAnimations(std::int32_t slot) const;
    std::int32_t idleTime() const { return m_idleTime; }
    std::int32_t breakAt(std::int32_t loopSlot) const;
    bool isLoading() const { return m_loading.load(); }

private:
    struct Kit {
        std::array<std::vector<std::string>, k_slotCount> files;
        std::array<std::vector<AGSkinAnimation*>, k_slotCount> animations;
        std::int32_t idleBreakAt = 0, pressBreakAt = 0, menuBreakAt = 0;
        // Drawing thread: the empty slots already noted in the log.
        std::array<bool, k_slotCount> noted{};
    };
    using KitRef = std::shared_ptr<Kit>;
    using EndDelegateRef = std::shared_ptr<EndDelegate>;

    std::int32_t random(std::int32_t low, std::int32_t high) const;
    // The drawing-thread halves of the operations above.
    void installKit(KitRef kit);
    void playSlot(std::int32_t slot, std::uint32_t mode, bool blend);
    void playNamed(std::string path, bool blend);
    void storeEndDelegate(EndDelegateRef delegate);
    // Rewinds controllers 2 and 3 and sets both to the mode.
    void restartControllers(std::uint32_t mode);
    // The slot's next animation (rotated to the end of its list) or, resuming, its last one;
    // null for an empty slot.
    AGSkinAnimation* nextAnimation(std::int32_t slot, bool resume);
    // Plays the animation in the mode: from its first frame, or faded in over 1000 ms from the
    // pose the figure holds (the animation faded from is left as it runs). Null: nothing.
    void start(AGSkinAnimation* animation, std::uint32_t mode, bool blend);
    // The controller of what plays now: slot 3's while a fade is pending, else slot 2's.
    const AGController& incomingController() const;
    // False for an empty slot, which the log notes once per kit.
    bool hasAnimations(std::int32_t slot);
    // Gives back the retired animations that neither play nor are faded in.
    void releaseRetired();
    static void releaseAll(Kit& kit);

    EndDelegateRef m_endDelegate;
    std::uint32_t m_savedMode = 3;
    bool m_endHandled = false;
    bool m_force = false;
    std::atomic<bool> m_loading{false};
    std::int32_t m_currentSlot = k_noSlot;
    std::int32_t m_idleTime = 0;
    std::int32_t m_menuBreakAt = 0;
    std::int32_t m_idleBreakAt = 0;
    std::int32_t m_pressBreakAt = 0;
    KitRef m_kit;
    AGSkinAnimation* m_namedAnimation = nullptr;
    // Drawing thread: animations let go of (a kit replaced, a named one played before) that may
    // still play or be faded from; each holds one use.
    std::vector<AGSkinAnimation*> m_retired;
};
