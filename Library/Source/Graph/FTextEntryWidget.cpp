/*
 * Edits a line of text by key and pointer. The text exists twice: m_edited, guarded by m_editLock,
 * changes at once and is what the key handling works on, while the text that draw shows follows
 * through a call marshalled to the owner thread. Changes go through setText, which also tells the
 * changed listeners. The caret and the anchor mark the two ends of the selection, and equal values
 * mean none. Either can lie beyond the end of the text, so their users clamp them.
 */
#include "Graph/FTextEntryWidget.h"

#include "Graph/F2DRenderer.h"
#include "Graph/FScreen.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <algorithm>
#include <vector>

namespace {

// Listener calls copy the set first, so a listener may add or remove listeners.
template <class Listener, class... Args>
void notifyAll(FMutexWindows& lock, const std::set<Listener, FHandleOrder>& set, Args&&... args) {
    std::vector<Listener> copy;
    {
        FScopedLock guard(lock);
        copy.assign(set.begin(), set.end());
    }
    // The lock is free again here, so a listener may call methods that take it. A listener removed
    // during this loop is still called in this round, because the copy holds it.
    for (const Listener& listener : copy)
        if (listener) listener->invoke(args...);
}

template <class Listener>
void changeSet(FMutexWindows& lock, std::set<Listener, FHandleOrder>& set, const Listener& listener, bool insert) {
    FScopedLock guard(lock);
    if (insert) set.insert(listener);
    else set.erase(listener);
}

// Keys that handleKey leaves before it touches the text, the caret or the selection.
bool ignoredKey(std::uint16_t key) {
    switch (key) {
        case 0:
        case 0xE00C:  // Shift
        case 0xE00D:  // Control
        case 0xE00E:  // Alt
        case 0xE005:  // Up
        case 0xE006:  // Down
        case 0xE007:  // Page Up
        case 0xE008:  // Page Down
        case 0xE021:  // Tab
            return true;
        default:
            return false;
    }
}

}  // namespace

FTextEntryWidget::~FTextEntryWidget() = default;

void FTextEntryWidget::setAllowedCharacters(const FString& characters) {
    FScopedLock guard(m_editLock);
    m_allowed = characters;
}

bool FTextEntryWidget::isAllowed(char16_t character) const {
    FScopedLock guard(m_editLock);
    // An empty set allows every character.
    return m_allowed.empty() || m_allowed.find(character) != FString::npos;
}

void FTextEntryWidget::setMaxLengthOnOwnerThread(std::int32_t limit) {
    marshalCall(this, &FTextEntryWidget::setMaxLength, limit);
}

// Moving the anchor along drops any selection. The index is not checked against the text here.
void FTextEntryWidget::setCaret(std::int32_t index) {
    m_caret = index;
    m_anchor = index;
}

void FTextEntryWidget::setCaretOnOwnerThread(std::int32_t index) {
    marshalCall(this, &FTextEntryWidget::setCaret, index);
}

void FTextEntryWidget::addChangedListener(const ChangedListener& l) {
    changeSet(m_editLock, m_changedListeners, l, true);
}
void FTextEntryWidget::removeChangedListener(const ChangedListener& l) {
    changeSet(m_editLock, m_changedListeners, l, false);
}
void FTextEntryWidget::addEnteredListener(const EnteredListener& l) {
    changeSet(m_editLock, m_enteredListeners, l, true);
}
void FTextEntryWidget::removeEnteredListener(const EnteredListener& l) {
    changeSet(m_editLock, m_enteredListeners, l, false);
}
void FTextEntryWidget::addCancelledListener(const CancelledListener& l) {
    changeSet(m_editLock, m_cancelledListeners, l, true);
}
void FTextEntryWidget::removeCancelledListener(const CancelledListener& l) {
    changeSet(m_editLock, m_cancelledListeners, l, false);
}

FString FTextEntryWidget::editedText() const {
    FScopedLock guard(m_editLock);
    return m_edited;
}

// A null handle counts as empty text. m_hasText tells a text never set from an empty one: the
// first empty text is stored and shown without telling the listeners, while going from "a" to
// empty does tell them. Setting an equal text again does nothing.
void FTextEntryWidget::setText(const FSharedPtr<FString>& text) {
    const FString next = text ? *text : FString();
    FString old;
    bool had = false;
    {
        FScopedLock guard(m_editLock);
        had = m_hasText;
        if (had && m_edited == next) return;
        old = m_edited;
        m_edited = next;
        m_hasText = true;
    }
    // Must stay outside the locked block above, as notifyAll takes the lock itself and listeners
    // may read editedText.
    if (had || !next.empty()) notifyAll(m_editLock, m_changedListeners, this, old, next);
    marshalCall(this, &FTextEntryWidget::showText, makeSharedString(next));
}

void FTextEntryWidget::applyText(const FString& text) { setText(makeSharedString(text)); }

void FTextEntryWidget::ensureText() {
    bool had;
    {
        FScopedLock guard(m_editLock);
        had = m_hasText;
    }
    if (!had) applyText(FString());
}

// A positive limit counts char16_t units. With k_widthLimit the measured text must leave 15 units
// of the width free, so a width of 200 takes text up to 185 wide; without a font there is nothing
// to measure and the text passes. Other limits allow any length.
bool FTextEntryWidget::withinLimit(const FString& text) const {
    const std::int32_t limit = m_limit;
    if (limit > 0) return static_cast<std::int32_t>(text.size()) <= limit;
    if (limit == k_widthLimit) {
        const FFontRef font = getFont();
        return !font || FFont::measureText(*font, text).x <= getWidth() - 15;
    }
    return true;
}

bool FTextEntryWidget::handleKey(std::uint16_t key) {
    ensureText();
    if (key == k_keyEscape) {
        notifyAll(m_editLock, m_cancelledListeners, this);
        return false;
    }
    if (ignoredKey(key)) return false;

    const FString text = editedText();
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t caret = std::clamp<std::int32_t>(m_caret, 0, length);
    // The caret may stand on either side of the anchor: caret 5 and anchor 2 give the range 2 to
    // 5, or 2 to 3 if the text has only three characters.
    const std::int32_t selectionStart = std::clamp<std::int32_t>(std::min<std::int32_t>(m_caret, m_anchor), 0, length);
    const std::int32_t selectionEnd = std::clamp<std::int32_t>(std::max<std::int32_t>(m_caret, m_anchor), 0, length);
    const bool selection = selectionStart != selectionEnd;
    bool changed = false;
    FString next;
    switch (key) {
        case k_keyLeft:
            if (caret >= 1) m_anchor = m_caret = caret - 1;
            break;
        case k_keyRight:
            if (caret < length) m_anchor = m_caret = caret + 1;
            break;
        case k_keyBackspace:
            if (!selection && selectionStart == 0) break;
            caret = selection ? selectionStart : caret - 1;
            // Without a selection, selectionEnd is still the old caret: "abcd" with the caret at 2
            // becomes "a" + "cd", with the caret at 1.
            next = FString(text.substr(0, caret) + text.substr(selectionEnd));
            m_caret = caret;
            applyText(next);
            changed = true;
            break;
        case k_keyDelete:
            // Without a selection the character after the caret goes: "abcd" with the caret at 2
            // becomes "abd". With 1 to 3 selected it becomes "ad". At the end of the text nothing
            // is cut.
            next = FString(text.substr(0, selectionStart) + (selection        ? text.substr(selectionEnd)
                                                             : caret < length ? text.substr(caret + 1)
                                                                              : u""));
            m_caret = selectionStart;
            changed = true;
            break;
        default:
            // Engine key codes and control codes are not characters.
            if (key < 0x20 || key >= 0xE000 || !isAllowed(static_cast<char16_t>(key))) break;
            next = FString(text.substr(0, selectionStart) + static_cast<char16_t>(key) + text.substr(selectionEnd));
            // The limit is tested on the finished text, so typing over a selection can work in a
            // full field: "abcd" with 1 to 3 selected and x typed gives "axd", with the caret at
            // 2.
            if (!withinLimit(next)) break;
            m_caret = selectionStart + 1;
            changed = true;
            break;
    }
    m_caretVisible = true;
    if (changed) {
        // The old anchor refers to the former text; left alone, it would show as a selection after
        // the edit.
        m_anchor = m_caret.load();
        applyText(next);
    }
    // Comes after the edit has been applied, so the listeners get the current text.
    if (key == k_keyEnter) notifyAll(m_editLock, m_enteredListeners, this, editedText());
    return changed;
}

void FTextEntryWidget::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    FSceneObject2D::onPointerDown(device, code, position);
    FScreen* screen = getScreen();
    // The focus is taken even when the press hits no character position; the caret and the capture
    // need a valid index.
    if (screen) screen->setFocus(this);
    const std::int32_t index = charIndexAt(position, true);
    if (index < 0) return;
    m_caret = index;
    m_anchor = index;
    m_dragging = true;
    // With the device captured, moves keep arriving after the pointer has left the widget, so the
    // drag can go on.
    if (screen) screen->setCaptured(device, this);
    m_caretVisible = true;
}

void FTextEntryWidget::onPointerMove(std::int32_t device, const FPoint& position) {
    FSceneObject2D::onPointerMove(device, position);
    if (!m_dragging) return;
    const std::int32_t index = charIndexAt(position, true);
    // Only the caret follows the pointer while the anchor stays at the press: pressing at 2 and
    // dragging to 5 selects 2 to 5.
    if (index >= 0) m_caret = index;
    m_caretVisible = true;
}

void FTextEntryWidget::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    FSceneObject2D::onPointerUp(device, code, position);
    m_dragging = false;
    if (FScreen* screen = getScreen()) screen->setCaptured(device, nullptr);
}

void FTextEntryWidget::onFocus(bool gained) {
    FSceneObject2D::onFocus(gained);
    if (gained) ensureText();
    m_focused = gained;
    m_caretVisible = gained;
}

// The base class reads its part of the record first, and the reads here must keep their order.
// Alpha comes last in the file but goes into the top byte: 0x10, 0x20, 0x30, 0xFF give 0xFF102030.
void FTextEntryWidget::load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) {
    FTextWidget::load(in, table, idList);
    const std::uint32_t red = in.readU8();
    const std::uint32_t green = in.readU8();
    const std::uint32_t blue = in.readU8();
    const std::uint32_t alpha = in.readU8();
    m_selectionColour = alpha << 24 | red << 16 | green << 8 | blue;
    m_navigationIds[0xE022] = in.readU32();
    m_navigationIds[0xE021] = in.readU32();
}

void FTextEntryWidget::draw(F2DRenderer& renderer) {
    const FSharedPtr<FString> text = getText();
    const FFontRef font = getFont();
    if (!text || !font) return;
    const auto length = static_cast<std::int32_t>(text->size());
    const std::int32_t caret = m_caret, anchor = m_anchor;
    // The shown text can lag behind the edited one, so both ends are clamped to the length of the
    // text being drawn.
    const std::int32_t start = std::clamp(std::min(caret, anchor), 0, length);
    const std::int32_t end = std::clamp(std::max(caret, anchor), 0, length);
    if (start != end) {
        const FRect r = getRect();
        const FRect a = charRectAt(start);
        const FRect b = charRectAt(end);
        const std::uint32_t colour = m_selectionColour;
        // A selection within one line needs one rectangle. Across lines it takes three: from the
        // start to the right edge, the full-width lines between, and from the left edge to the
        // end. For neighbouring lines the middle one has no height if the first line's bottom is
        // the second one's top.
        if (a.top == b.top) {
            renderer.fillRect(colour, {a.left, a.top, b.left, a.bottom});
        } else {
            renderer.fillRect(colour, {a.left, a.top, r.right, a.bottom});
            renderer.fillRect(colour, {r.left, a.bottom, r.right, b.top});
            renderer.fillRect(colour, {r.left, b.top, b.left, b.bottom});
        }
    }
    // Drawn after the selection and before the caret, so the highlight lies behind the text and
    // the caret on top.
    FTextWidget::draw(renderer);
    if (m_caretVisible) {
        const FRect at = charRectAt(caret);
        renderer.fillRect(getColor(0), {at.left, at.top, at.left + 2, at.top + font->lineHeight()});
    }
}
