/*
 * Lays out an on-screen keyboard from the owner's template objects and edits the owner's name
 * field with it. build() prepares the field and creates the keys once; each key is a group with a
 * button, a scale effect for hovering and, on the two icon keys, a picture. All the buttons report
 * to onKeyPressed(), which finds the key by its place in m_keys and rewrites the text. The layout
 * calls move only the backspace and space keys.
 */
#include "KeyboardWidget.h"

#include "HoverGrowth.h"

#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Utilities/FCallOnOwnerThread.h"

namespace {

// The name field anchors its text at its centre.
constexpr std::int32_t k_centredLineOption = 2;
constexpr std::int32_t k_centredLayoutMode = 2;

// A missing template counts as lying at the origin.
FPoint topLeftOf(const FSceneObject2D* object) { return object ? object->getPosition() : FPoint{}; }

}  // namespace

KeyboardKey::KeyboardKey(KeyboardOwner* owner, bool isLetterKey) : m_owner(owner) {
    // The effect must exist before either build call, because buildFrom() uses it without a check.
    m_scaleEffect = makeSharedPtr<FScaleEffect2D>();
    addChildOnOwnerThread(FSceneObjectRef(m_scaleEffect));
    if (isLetterKey) buildLetterKey();
    else buildIconKey();
}

KeyboardKey::~KeyboardKey() {
    // The effect holds a plain pointer to this key and may be shared beyond it, so the link is cut
    // before the handle is dropped.
    if (m_scaleEffect) m_scaleEffect->setGroupTarget(nullptr);
    m_scaleEffect = {};
    m_button = {};
    m_icon = {};
}

void KeyboardKey::buildFrom(const FButtonWidget* keyTemplate) {
    // The key is not in the scene yet: its own setters are safe here.
    const FRect rect = keyTemplate ? keyTemplate->getRect() : FRect{};
    setRect(rect);
    m_button = makeSharedPtr<FButtonWidget>();
    // The button's rectangle is relative to the key, so it starts at 0, 0 and fills the key.
    m_button->setRect({0, 0, rect.width(), rect.height()});
    if (keyTemplate) {
        m_button->setAsset(keyTemplate->skin());
        m_button->setCaptionLayout(keyTemplate->captionOffset(), keyTemplate->captionLineOption(),
                                   keyTemplate->captionLayoutMode());
    }
    addChild(shareAs<FSceneObject2D>(m_button));
    m_scaleEffect->setGroupTarget(this);
    // With the pivot in the middle, the key grows evenly to all sides: a key of 60 by 60 scales
    // around 30, 30.
    setPivot({rect.width() / 2, rect.height() / 2});
}

void KeyboardKey::buildLetterKey() { buildFrom(m_owner ? m_owner->keyboardLetterTemplate() : nullptr); }

void KeyboardKey::buildIconKey() {
    buildFrom(m_owner ? m_owner->keyboardIconTemplate() : nullptr);
    const FImageWidget* iconTemplate = m_owner ? m_owner->keyboardKeyIcon() : nullptr;
    // Made even without a template, since build() hides the space key's icon without checking for
    // null.
    m_icon = makeSharedPtr<FImageWidget>();
    if (iconTemplate) {
        const FPoint size = iconTemplate->getSize();
        const FPoint key = getSize();
        // Centres the picture on the key: an icon 50 wide on a key 80 wide starts at 15.
        const FPoint at{(key.x - size.x) / 2, (key.y - size.y) / 2};
        m_icon->setImage(iconTemplate->image(), false);
        m_icon->setRect({at.x, at.y, at.x + size.x, at.y + size.y});
    }
    // The icon lies under the button's hit area but must not take its clicks.
    m_icon->setIgnoreInput(1);
    addChild(shareAs<FSceneObject2D>(m_icon));
}

void KeyboardKey::updateHover() {
    hoverGrowthStep(*this, m_button.get(), m_scaleEffect.get(), k_hoverScale, k_hoverMilliseconds, m_grown);
}

KeyboardWidget::KeyboardWidget() = default;

KeyboardWidget::~KeyboardWidget() {
    m_alphabet.clear();
    m_keys.clear();
}

void KeyboardWidget::update(std::int32_t now, std::int32_t elapsed) {
    FSceneGroup2D::update(now, elapsed);
    for (const KeyboardKeyRef& key : m_keys) key->update(now, elapsed);
}

void KeyboardWidget::build(KeyboardOwner* owner) {
    m_owner = owner;
    if (FTextEntryWidget* field = owner ? owner->keyboardNameField() : nullptr) {
        field->setText(makeSharedPtr<FString>());
        const FPoint size = field->getSize();
        field->setTextOffsetOnOwnerThread({size.x / 2, size.y / 2});
        field->setLineOptionOnOwnerThread(k_centredLineOption);
        field->setLayoutModeOnOwnerThread(k_centredLayoutMode);
        field->setIgnoreInputOnOwnerThread(true);
        field->setMaxLengthOnOwnerThread(k_nameLength);
        field->setAllowedCharacters(FString::fromAscii(k_nameCharacters));
    }
    m_alphabet = FString::fromAscii("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // A repeated call still takes the new owner and empties the name field, but keeps the keys it
    // has.
    if (!m_keys.empty() || !owner) return;

    // Rows A-G, H-M, N-T and U-Z: 7, 6, 7 and 6 keys, the second and fourth from their own anchor.
    const FPoint pitch = owner->keyboardKeyPitch();
    const FPoint first = topLeftOf(owner->keyboardLetterTemplate());
    const FPoint second = owner->keyboardSecondRowAnchor();
    // This one delegate is lent to each key in turn, so it may be freed only after the last
    // addKey().
    const FButtonWidget::ClickDelegate* click = makeMemberDelegate(this, &KeyboardWidget::onKeyPressed);
    auto addKey = [&](bool isLetter, const FPoint& at) {
        KeyboardKeyRef key = makeSharedPtr<KeyboardKey>(owner, isLetter);
        key->setPosition(at);
        key->button()->setOnClick(click);
        m_keys.push_back(key);
        addChild(shareAs<FSceneObject2D>(key));
        return key;
    };
    for (std::int32_t i = 0; i < k_letterCount; ++i) {
        FPoint at;
        // The key's place in its row is i less the row's first index. For example, P is 15, so it
        // stands two pitches from the left anchor in the third row.
        if (i < 7) at = {first.x + i * pitch.x, first.y};
        else if (i < 13) at = {second.x + (i - 7) * pitch.x, second.y};
        else if (i < 20) at = {first.x + (i - 13) * pitch.x, first.y + 2 * pitch.y};
        else at = {second.x + (i - 20) * pitch.x, second.y + 2 * pitch.y};
        KeyboardKeyRef key = addKey(true, at);
        key->button()->setCaption(makeSharedPtr<FString>(m_alphabet.substr(static_cast<std::size_t>(i), 1)));
    }
    const FButtonWidget* spaceTemplate = owner->keyboardSpaceTemplate();
    const FPoint iconPlace = topLeftOf(owner->keyboardIconTemplate());
    // The order matters: letters first, then backspace, then space, because onKeyPressed() and
    // placeIconKeys() find keys by index.
    addKey(false, iconPlace);
    KeyboardKeyRef space = addKey(false, topLeftOf(spaceTemplate));
    if (spaceTemplate) space->button()->setCaption(spaceTemplate->caption());
    // Space is built as an icon key, whose picture would otherwise show along with its caption.
    space->icon()->setVisible(0);
    freeDelegate(click);
    // Keeps the distance between the two icon keys, so that both can move together. With backspace
    // at 500 and space at 620 it is 120, and moving backspace to 460 puts space at 580.
    m_spaceOffset = topLeftOf(spaceTemplate).x - iconPlace.x;
}

void KeyboardWidget::onKeyPressed(FButtonWidget* button) {
    if (!m_owner) return;
    FTextEntryWidget* field = m_owner->keyboardNameField();
    if (FButtonWidget* next = m_owner->keyboardNextButton()) next->setEnabledOnOwnerThread(true);
    if (!field) return;
    FString text = field->editedText();
    // The first press replaces the text that was in the field; later ones edit it.
    if (m_clearOnFirstPress) {
        text.clear();
        m_clearOnFirstPress = false;
    }
    m_owner->keyboardFocus(field);
    std::int32_t pressed = -1;
    for (std::size_t k = 0; k < m_keys.size(); ++k)
        if (m_keys[k]->button().get() == button) pressed = static_cast<std::int32_t>(k);
    // Measured after the clearing above, so a full name can still be replaced by the first press.
    const bool room = static_cast<std::int32_t>(text.size()) < k_nameLength;
    if (pressed >= 0 && pressed < k_letterCount) {
        if (room) {
            text.push_back(m_alphabet[static_cast<std::size_t>(pressed)]);
            field->setText(makeSharedPtr<FString>(text));
        }
    } else if (pressed == k_backspaceKey) {
        if (!text.empty()) text.pop_back();
        field->setText(makeSharedPtr<FString>(text));
    } else if (pressed == k_spaceKey) {
        if (room) {
            // A name cannot begin with a space. The text is written back even so, which also
            // empties the field if this press cleared it.
            if (!text.empty()) text.push_back(u' ');
            field->setText(makeSharedPtr<FString>(text));
        }
    }
    // The caret goes to the end after a refused press too, since the keys edit only the end of the
    // text.
    field->setCaretOnOwnerThread(static_cast<std::int32_t>(text.size()));
}

void KeyboardWidget::updateHover() {
    if (!isVisible()) return;
    for (const KeyboardKeyRef& key : m_keys) key->updateHover();
}

void KeyboardWidget::placeIconKeys(std::int32_t backspaceLeft) {
    // Does nothing until the full set of keys exists, which makes the two fixed indices below
    // valid.
    if (m_keys.size() != static_cast<std::size_t>(k_keyCount)) return;
    m_keys[k_backspaceKey]->setLeftOnOwnerThread(backspaceLeft);
    m_keys[k_spaceKey]->setLeftOnOwnerThread(backspaceLeft + m_spaceOffset);
}

void KeyboardWidget::useStandardLayout() {
    if (!m_owner) return;
    placeIconKeys(topLeftOf(m_owner->keyboardIconTemplate()).x);
}

void KeyboardWidget::useShiftedLayout() {
    if (!m_owner) return;
    // Measured from the template and not from the key's present place, so repeated calls do not
    // add up: with the template at 500 and a shift of 40, backspace always lands at 460.
    placeIconKeys(topLeftOf(m_owner->keyboardIconTemplate()).x - m_owner->keyboardKeyShift());
}
