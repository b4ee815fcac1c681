// FButtonWidget: a push or toggle button drawn from a button skin: the skin's state is chosen by
// the button's condition (disabled 3; selected, or pressed while hovered 1; hovered 2; else 0).
// A press with a select code captures the pointer device; a release inside completes a click:
// the normal state's sound, the toggle, then the click delegate. The button carries a caption
// text with its layout settings, drawn over the state's picture by an embedded text label when
// the skin gives the state a caption font; its keyboard navigation targets from its screen-file
// record; and the cursor images it shows per pointer device while enabled.
//
// Threads: as every 2D object; the pointer events and the click delegate run on the application
// thread; the getters from any thread.
#pragma once

#include "Graph/FButtonSkin.h"
#include "Graph/FSceneObject2D.h"
#include "Graph/FTextWidget.h"
#include "Utilities/FDelegate.h"

#include <array>
#include <atomic>
#include <cstdint>

class FButtonWidget : public FSceneObject2D {
public:
    using ClickDelegate = FDelegate<void(FButtonWidget* button)>;

    // Image layouts: 0 to 8 place the state image at its scaled size in a 3 x 3 grid (0 top left
    // ... 8 bottom right); 9 stretches it over the rectangle.
    static constexpr std::int32_t k_layoutStretch = 9;

    FButtonWidget() = default;
    ~FButtonWidget() override;

    // Draining thread: the skin (null: none); the old one loses this button as owner and, while
    // the button is visible, its use; the new one gains them.
    void setAsset(FButtonSkinRef skin);
    // Draining thread: enabling restores the saved cursor images; disabling hides them and clears
    // hovered and selected.
    void setEnabled(bool enabled);
    // Any thread: the twin of setEnabled (with a flush request when queued).
    void setEnabledOnOwnerThread(bool enabled);
    // Stores a clone (null clears).
    void setOnClick(const ClickDelegate* delegate);
    // The caption text (null: none). Marshalled itself: at once on the draining thread or while
    // the button is not live; otherwise queued for the next drain, with a flush request, so that
    // a frame never draws a caption another thread is replacing.
    void setCaption(const FSharedPtr<FString>& text);
    // Before the button is shown: the caption's offset, line option and layout mode, as a screen
    // file gives them.
    void setCaptionLayout(const FPoint& offset, std::int32_t lineOption, std::int32_t layoutMode) {
        m_captionOffset = offset;
        m_captionLineOption = lineOption;
        m_captionLayoutMode = layoutMode;
    }
    // Draining thread: the caption is laid out again (its text changed inside its handle).
    void relayoutCaption();
    // Whether a caption too wide for the button wraps onto further lines. Marshalled itself, as
    // setCaption.
    void setCaptionWrap(bool wrap);
    bool captionWraps() const { return m_captionWrap.load(std::memory_order_relaxed); }
    void setToggleMode(bool toggle) { m_toggleMode = toggle ? 1 : 0; }
    void setStaysSelected(bool stays) { m_staysSelected = stays ? 1 : 0; }
    void setSelected(bool selected) { m_selected = selected ? 1 : 0; }
    void setImageLayout(std::int32_t layout, float scale) {
        m_imageLayout = layout;
        m_imageScale = scale;
    }
    void setImageOffset(const FPoint& offset) { m_imageOffset = offset; }

    // Any thread (through the object's lock off the owner thread).
    bool isEnabled() const;
    bool isSelected() const;
    bool isPressed() const;
    bool isHovered() const { return m_hovered != 0; }
    // The skin state the button draws now (-1 without a skin).
    int currentState() const;
    const FButtonSkinRef& skin() const { return m_skin; }
    // Any thread: a new reference to the caption (empty without one).
    FSharedPtr<FString> caption() const;
    // The caption's settings from the screen file, for the text label that draws it.
    std::int32_t captionLineOption() const { return m_captionLineOption; }
    std::int32_t captionLayoutMode() const { return m_captionLayoutMode; }
    FPoint captionOffset() const { return m_captionOffset; }
    // The rectangle the pointer hits: the rectangle moved by the skin's inset ratios.
    FRect hitRect() const;

    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerLeave(std::int32_t device) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    // The 2D object's fields, then the skin id, caption text id, image layout and scale, caption
    // settings, enabled and six navigation targets (Up, Down, Left, Right, Shift+Tab, Tab).
    void load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) override;
    void onDeactivate() override;
    // The screen has (re)loaded its files: the caption is laid out again on the draining thread,
    // once the texts the load exchanged have reached it.
    void onScreenFilesLoaded() override;
    void setCursorImage(std::int32_t device, const CursorRef& image) override;
    // A change of visibility with a skin gives the skin this button's use or takes it back.
    void setVisible(std::uint8_t visible) override;
    bool hitTest(const FPoint& point) const override;
    // At the overlay setting of outlines the rectangle is outlined in cyan, then the hit area in
    // yellow.
    void draw(F2DRenderer& renderer) override;

private:
    static constexpr std::uint32_t k_outlineColour = 0xFF00FFFFu;
    static constexpr std::uint32_t k_hitOutlineColour = 0xFFFFFF00u;

    void playStateSound(int state);
    // Draining thread: the label that draws the caption, made on first use.
    FTextWidget& captionLabel();
    void drawImage(F2DRenderer& renderer, const FButtonSkinState& state);
    void drawCaption(F2DRenderer& renderer, const FButtonSkinState& state);
    bool readEnabled() const { return m_enabled != 0; }
    bool readSelected() const { return m_selected != 0; }
    bool readPressed() const { return m_pressed != 0; }
    // Draining thread (or the builder): the stores behind setCaption and setCaptionWrap.
    void storeCaption(const FSharedPtr<FString>& text);
    void storeCaptionWrap(bool wrap) { m_captionWrap.store(wrap, std::memory_order_relaxed); }

    // Written on the draining thread (or by the builder) under the object's lock, which readers
    // on other threads take; the frame reads it on the draining thread without it.
    FSharedPtr<FString> m_caption;
    FTextWidgetRef m_captionLabel;
    std::atomic<bool> m_captionWrap{false};
    std::int32_t m_captionLineOption = 0;
    std::int32_t m_captionLayoutMode = 0;
    FPoint m_captionOffset;
    std::int32_t m_imageLayout = k_layoutStretch;
    float m_imageScale = 1.0f;
    FPoint m_imageOffset;
    FButtonSkinRef m_skin;
    ClickDelegate* m_onClick = nullptr;
    // The state the pointer events change on the application thread and the frame reads while
    // drawing on the main thread.
    std::atomic<std::uint8_t> m_enabled{1};
    std::atomic<std::uint8_t> m_hovered{0};
    std::atomic<std::uint8_t> m_selected{0};
    std::uint8_t m_toggleMode = 0;
    std::atomic<std::uint8_t> m_pressed{0};
    std::uint8_t m_staysSelected = 0;
    std::array<CursorRef, k_deviceCount> m_savedCursors;
};

using FButtonWidgetRef = FSharedPtr<FButtonWidget>;
