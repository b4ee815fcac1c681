// FTextEntryWidget: an editable text label (the player's name field). It adds a caret and a
// selection (the caret and its anchor), editing by keys, a set of allowed characters, a length or
// width limit, selection with the pointer and three listener sets: text changed (widget, old,
// new), entered (widget, text) and cancelled (widget).
//
// Keys: Left/Right move the caret, Backspace and Delete erase, Escape cancels, Enter reports
// the text; other key codes are characters, inserted when allowed and within the limit. Engine
// key codes (0xE000 and above) and control codes (below 0x20) are never inserted.
//
// Threads: keys, pointer events and the focus arrive on the application thread, which owns the
// editing state (text being edited, caret, anchor); the label's text follows through the call
// queue. Listeners run on the thread that changes the text. Draw on the draining thread.
#pragma once

#include "Graph/FTextWidget.h"
#include "Utilities/FDelegate.h"

#include <atomic>
#include <set>

class FTextEntryWidget : public FTextWidget {
public:
    using ChangedListener = FSharedPtr<FDelegate<void(FTextEntryWidget*, const FString&, const FString&)>>;
    using EnteredListener = FSharedPtr<FDelegate<void(FTextEntryWidget*, const FString&)>>;
    using CancelledListener = FSharedPtr<FDelegate<void(FTextEntryWidget*)>>;

    // Key codes the entry handles.
    static constexpr std::uint16_t k_keyEnter = 0xE001, k_keyEscape = 0xE002, k_keyLeft = 0xE003, k_keyRight = 0xE004,
                                   k_keyBackspace = 0xE009, k_keyDelete = 0xE00A;
    // The limit that keeps the text's width within the widget's width less 15 pixels.
    static constexpr std::int32_t k_widthLimit = -1;

    FTextEntryWidget() = default;
    ~FTextEntryWidget() override;

    // Any thread: empty allows every character.
    void setAllowedCharacters(const FString& characters);
    bool isAllowed(char16_t character) const;
    // 0 no limit, a positive number of characters, or k_widthLimit.
    void setMaxLength(std::int32_t limit) { m_limit = limit; }
    void setMaxLengthOnOwnerThread(std::int32_t limit);
    // Caret and anchor to the index.
    void setCaret(std::int32_t index);
    void setCaretOnOwnerThread(std::int32_t index);
    // ARGB.
    void setSelectionColor(std::uint32_t colour) { m_selectionColour = colour; }
    std::uint32_t getSelectionColor() const { return m_selectionColour; }

    void addChangedListener(const ChangedListener& listener);
    void removeChangedListener(const ChangedListener& listener);
    void addEnteredListener(const EnteredListener& listener);
    void removeEnteredListener(const EnteredListener& listener);
    void addCancelledListener(const CancelledListener& listener);
    void removeCancelledListener(const CancelledListener& listener);

    // The label's set-text operation: nothing when the text is the same; otherwise the
    // text-changed listeners run, then the label shows it.
    void setText(const FSharedPtr<FString>& text) override;

    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onKeyDown(std::uint16_t key) override { handleKey(key); }
    void onKeyRepeat(std::uint16_t key) override { handleKey(key); }
    void onFocus(bool gained) override;
    void draw(F2DRenderer& renderer) override;
    // The label's fields, then the selection colour (R, G, B, A) and the navigation targets of
    // Shift+Tab and Tab (object ids, 0 none).
    void load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) override;

    // Application thread: edits by one key; true when the text changed.
    bool handleKey(std::uint16_t key);

    // Any thread.
    FString editedText() const;
    std::int32_t caret() const { return m_caret; }
    std::int32_t anchor() const { return m_anchor; }
    bool caretVisible() const { return m_caretVisible; }
    bool hasFocus() const { return m_focused; }

private:
    void ensureText();
    bool withinLimit(const FString& text) const;
    void applyText(const FString& text);

    std::set<ChangedListener, FHandleOrder> m_changedListeners;
    std::set<EnteredListener, FHandleOrder> m_enteredListeners;
    std::set<CancelledListener, FHandleOrder> m_cancelledListeners;
    std::atomic<std::int32_t> m_caret{0};
    std::atomic<std::int32_t> m_anchor{0};
    std::atomic<bool> m_caretVisible{false};
    std::atomic<std::int32_t> m_limit{0};
    FString m_allowed;
    std::atomic<std::uint32_t> m_selectionColour{0xFF000000u};
    bool m_dragging = false;
    std::atomic<bool> m_focused{false};
    // The text as edited, ahead of the label's while its update waits in the call queue.
    mutable FMutexWindows m_editLock;
    FString m_edited;
    bool m_hasText = false;
};

using FTextEntryWidgetRef = FSharedPtr<FTextEntryWidget>;
