// KeyboardWidget: the on-screen keyboard with which a player types a profile name by mouse: 26
// capital letters, backspace and space. It types into its owner's name field, whose length limit,
// alignment and allowed characters every build sets again.
//
// The keyboard has no look of its own: each key copies the look, size and place of template
// objects of its owner's screen (KeyboardOwner), so the screen file alone decides how it looks.
// A hovered key grows to 1.15 times its size over 350 ms of effect time and shrinks back when the
// pointer leaves; the keyboard updates every key a second time each frame, so the tween lasts
// about 175 ms on screen.
//
// Threads: built, pressed and hovered on the application thread; scene changes through the
// owner-thread twins. Effects step on the draining thread in the keys' update.
#pragma once

#include "Graph/FButtonWidget.h"
#include "Graph/FEffect2DTweens.h"
#include "Graph/FImageWidget.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FTextEntryWidget.h"

#include <cstdint>
#include <vector>

// The templates and widgets of its owner's screen that a keyboard reads.
class KeyboardOwner {
public:
    // The letter keys' look, size and caption layout, and the place of the first and third rows.
    virtual const FButtonWidget* keyboardLetterTemplate() = 0;
    // The backspace and space keys' look, and the standard place of backspace.
    virtual const FButtonWidget* keyboardIconTemplate() = 0;
    // The space key's place and caption.
    virtual const FButtonWidget* keyboardSpaceTemplate() = 0;
    // Width and height of one key step.
    virtual FPoint keyboardKeyPitch() = 0;
    // Top-left of the second and fourth rows.
    virtual FPoint keyboardSecondRowAnchor() = 0;
    // The width by which the shifted layout moves backspace and space to the left.
    virtual std::int32_t keyboardKeyShift() = 0;
    // The image and size of the icon on the backspace and space keys.
    virtual const FImageWidget* keyboardKeyIcon() = 0;
    // The field the keyboard types into, and the button every key press enables.
    virtual FTextEntryWidget* keyboardNameField() = 0;
    virtual FButtonWidget* keyboardNextButton() = 0;
    // Gives the field the screen's input focus.
    virtual void keyboardFocus(FSceneObject2D* field) = 0;

protected:
    ~KeyboardOwner() = default;
};

class KeyboardKey : public FSceneGroup2D {
public:
    static constexpr float k_hoverScale = 1.15f;
    static constexpr std::int32_t k_hoverMilliseconds = 350;

    KeyboardKey(KeyboardOwner* owner, bool isLetterKey);
    ~KeyboardKey() override;

    // Grows while the button is hovered, shrinks back once it is not; a disabled key is left.
    void updateHover();

    const FButtonWidgetRef& button() const { return m_button; }
    const FImageWidgetRef& icon() const { return m_icon; }
    const FSharedPtr<FScaleEffect2D>& scaleEffect() const { return m_scaleEffect; }
    bool isGrown() const { return m_grown; }

private:
    void buildLetterKey();
    void buildIconKey();
    void buildFrom(const FButtonWidget* keyTemplate);

    FImageWidgetRef m_icon;
    FButtonWidgetRef m_button;
    FSharedPtr<FScaleEffect2D> m_scaleEffect;
    bool m_grown = false;
    KeyboardOwner* m_owner;
};

using KeyboardKeyRef = FSharedPtr<KeyboardKey>;

class KeyboardWidget : public FSceneGroup2D {
public:
    static constexpr std::int32_t k_letterCount = 26;
    static constexpr std::int32_t k_backspaceKey = 26;
    static constexpr std::int32_t k_spaceKey = 27;
    static constexpr std::int32_t k_keyCount = 28;
    // The longest name the keyboard and the name field accept.
    static constexpr std::int32_t k_nameLength = 8;
    // The characters the name field accepts once it holds text (letters and the space).
    static constexpr const char* k_nameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";

    KeyboardWidget();
    ~KeyboardWidget() override;

    // The group's update, then every key's once more: keys run at twice the real time.
    void update(std::int32_t now, std::int32_t elapsed) override;

    // Stores the owner and sets up its name field; creates the 28 keys the first time only.
    void build(KeyboardOwner* owner);
    // The click of every key's button (which it receives).
    void onKeyPressed(FButtonWidget* button);
    // The hover step of every key, while the keyboard is visible.
    void updateHover();
    // Backspace at the icon-key template's place, and space at its distance from it; the shifted
    // layout moves both left by the key-shift width.
    void useStandardLayout();
    void useShiftedLayout();

    const std::vector<KeyboardKeyRef>& keys() const { return m_keys; }
    const FString& alphabet() const { return m_alphabet; }

private:
    void placeIconKeys(std::int32_t backspaceLeft);

    std::vector<KeyboardKeyRef> m_keys;
    FString m_alphabet;
    std::int32_t m_spaceOffset = 0;
    bool m_clearOnFirstPress = true;
    KeyboardOwner* m_owner = nullptr;
};
