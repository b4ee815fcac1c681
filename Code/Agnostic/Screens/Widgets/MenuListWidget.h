// MenuListWidget: the grid list of the profile menu: up to 12 entries in four columns and three
// rows, each a MenuEntryPanel (a button over a picture, with a badge for entries already taken),
// each over a cell frame. A refresh pops the entries in one after another, 50 ms apart; an entry
// under the pointer grows to 1.05 times its size over 350 ms and shrinks back when it leaves.
// Those times count in the entries' effect time, which runs at twice the real time: the list
// updates every entry a second time each frame (a 350 ms tween lasts about 175 ms on screen).
//
// The list has no look of its own: sizes, places and pictures come from template objects of its
// owner's screen (MenuListOwner).
//
// An entry pops with the engine's pulse: visible, up to 1.04 times its size (ease-out), back down
// (ease-in), 150 ms each.
//
// Threads: everything on the application thread; scene changes through the owner-thread twins.
// Effects step on the draining thread in the entries' update.
#pragma once

#include "Graph/FButtonWidget.h"
#include "Graph/FEffect2DGroup.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"
#include "Graph/FImageWidget.h"
#include "Graph/FSceneGroup2D.h"

#include <cstdint>
#include <vector>

// The templates a menu list copies, from its owner's layout.
class MenuListOwner {
public:
    // Rectangle of entry 0 before the grid offset, and the width and height of one grid step.
    virtual FRect menuFirstEntryRect() = 0;
    virtual FPoint menuCellPitch() = 0;
    // The entry button's skin and rectangle, the entry picture's image and rectangle (also the
    // badge's), and the cell frame's default image and rectangle.
    virtual const FButtonWidget* menuEntryButtonTemplate() = 0;
    virtual const FImageWidget* menuEntryImageTemplate() = 0;
    virtual const FImageWidget* menuCellFrameTemplate() = 0;
    // The category frame images 0 to 4.
    virtual FImageRef menuCategoryFrame(std::int32_t index) = 0;

protected:
    ~MenuListOwner() = default;
};

class MenuEntryPanel : public FSceneGroup2D {
public:
    static constexpr float k_hoverScale = 1.05f;
    static constexpr std::int32_t k_hoverMilliseconds = 350;
    static constexpr float k_popScale = 1.04f;
    static constexpr std::uint8_t k_badgeAlpha = 200;

    explicit MenuEntryPanel(MenuListOwner* owner);
    ~MenuEntryPanel() override;

    // The one-time set-up when the entry is first attached to a group: its effects, its
    // rectangle and its children from the owner's templates.
    void onFirstInsert() override;
    void init();
    // Grows while the button is hovered, shrinks back once it is not; a disabled entry is left.
    void updateHover();
    // Stops every effect and puts the scale back to 1.
    void resetEffects();
    // The pop of a refresh, when the entry's delay ends.
    void startPop();
    // Any thread: the pop starts after `delay` ms of effect time.
    void startDelay(std::int32_t delay);

    const FButtonWidgetRef& button() const { return m_button; }
    const FImageWidgetRef& image() const { return m_image; }
    const FImageWidgetRef& badge() const { return m_badge; }
    bool isGrown() const { return m_grown; }
    const FSharedPtr<FDelayEffect2D>& delayEffect() const { return m_delayEffect; }
    const FSharedPtr<FPulseEffect2D>& pulseEffect() const { return m_pulseEffect; }
    const FSharedPtr<FScaleEffect2D>& scaleEffect() const { return m_scaleEffect; }

private:
    FButtonWidgetRef m_button;
    FImageWidgetRef m_image;
    FImageWidgetRef m_badge;
    FSharedPtr<FPulseEffect2D> m_pulseEffect;
    FSharedPtr<FScaleEffect2D> m_scaleEffect;
    FSharedPtr<FDelayEffect2D> m_delayEffect;
    bool m_grown = false;
    MenuListOwner* m_owner;
    FSharedPtr<FDelegate<void()>> m_popDelegate;
};

using MenuEntryPanelRef = FSharedPtr<MenuEntryPanel>;

class MenuListWidget : public FSceneGroup2D {
public:
    static constexpr std::int32_t k_entryCount = 12;
    static constexpr std::int32_t k_columns = 4;
    static constexpr std::int32_t k_popInterval = 50;
    using SelectDelegate = FDelegate<void(FButtonWidget* button)>;

    MenuListWidget() = default;
    ~MenuListWidget() override;

    // The group's update, then every entry's once more: entries run at twice the real time.
    void update(std::int32_t now, std::int32_t elapsed) override;

    // Creates the 12 entries and cell frames once; a later call keeps them.
    void buildEntries(MenuListOwner* owner);
    // Every entry's button gets a copy of the delegate (which receives the clicked button).
    void setOnSelect(const SelectDelegate* delegate);
    void resetAll();
    // Resets everything, then pops in the first visible-count entries 50 ms apart.
    void refresh();
    // The hover step of the visible entries, while the list is visible.
    void updateHover();
    // Every cell frame shows category frame `index` (0 to 4), else the default frame.
    void setCellFrames(std::int32_t index);

    void setVisibleCount(std::int32_t count) {
        m_visibleCount = count < 0 ? 0 : (count > k_entryCount ? k_entryCount : count);
    }
    std::int32_t visibleCount() const { return m_visibleCount; }
    const std::vector<MenuEntryPanelRef>& entries() const { return m_entries; }
    const std::vector<FImageWidgetRef>& cellFrames() const { return m_cellFrames; }

private:
    std::vector<MenuEntryPanelRef> m_entries;
    std::vector<FImageWidgetRef> m_cellFrames;
    std::int32_t m_visibleCount = 0;
    MenuListOwner* m_owner = nullptr;
};
