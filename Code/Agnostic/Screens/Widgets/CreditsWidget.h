// CreditsWidget: the options panel of every interactive screen. It is the group that holds the
// panel's three volume sliders and their knobs (the screen builds them into it), and it runs the
// credits page: a roll of 146 lines that scrolls upward through a window of the page in 130
// seconds and starts again at its end.
//
// CreditsScroller: the window in which the lines scroll. Only the lines inside the window are
// visible, so drawing does not grow with the length of the roll.
//
// Threads: start, rewind and the panel's rows on the application thread; the roll's offset, the
// scroll and the visibility pass on the draining thread (start and rewind reach it through the
// scroller's owner-thread call).
#pragma once

#include "PopupEntryWidget.h"
#include "SliderWidget.h"

#include "Graph/FEffect2DTweens.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FTextWidget.h"

#include <array>
#include <cstdint>
#include <list>
#include <vector>

// What the credits page reads of the screen it lives in (the options overlay's objects).
class CreditsSource {
public:
    // The credits page group, the placeholder whose rectangle is the roll's window, the two line
    // templates (0 and 1), the version label and the title label.
    virtual FSceneGroup2D* creditsPage() = 0;
    virtual FSceneObject2D* creditsWindow() = 0;
    virtual FSceneObject2DRef creditsTemplate(std::int32_t index) = 0;
    virtual FTextWidget* creditsVersionLabel() = 0;
    virtual FTextWidget* creditsTitleLabel() = 0;
    // The text of a credit line's object (ids 221 to 366).
    virtual FSharedPtr<FString> creditText(std::int32_t id) = 0;
    // The game's version text and display title.
    virtual FString versionText() = 0;
    virtual FString displayTitle() = 0;

protected:
    ~CreditsSource() = default;
};

class CreditsScroller : public FSceneGroup2D {
public:
    // Duration of one pass of the roll.
    static constexpr std::int32_t k_scrollMilliseconds = 130000;
    using EndDelegate = FSharedPtr<FDelegate<void()>>;

    CreditsScroller();
    ~CreditsScroller() override;

    // Draining thread: while the roll runs, advances it and runs the visibility pass (an update
    // without time only reaches the scroll); then the group's own update.
    void update(std::int32_t now, std::int32_t elapsed) override;
    // Draining thread: the same for every line.
    void setVisible(std::uint8_t visible) override;

    // A template is a text label; other objects give the line nothing to copy.
    void addTemplate(const FSceneObject2DRef& lineTemplate);
    // Appends a line below the others: alignment 0 left, 1 right, 2 centre, then moved by xOffset.
    void addLine(const FSharedPtr<FString>& text, std::int32_t templateIndex, std::int32_t alignment,
                 std::int32_t xOffset);
    // Leaves a gap before the next line.
    void addGap(std::int32_t height) { m_contentHeight += height; }
    // Hides the lines outside the window and shows those inside.
    void updateShownLines();

    // Any thread: the roll from just below the window to its end, with the end callback (`again`:
    // started by the end of the pass before, whose time it counts from, so that the passes keep
    // their length whatever the frames); and the roll back at its start, stopped.
    void restartOnOwnerThread(const EndDelegate& onEnd, bool again = false);
    void rewindOnOwnerThread();

    std::int32_t contentHeight() const { return m_contentHeight; }
    const std::list<FTextWidgetRef>& lines() const { return m_lines; }
    bool isRolling() const { return m_scroll && m_scroll->isRunning(); }
    std::size_t firstShown() const { return m_firstShown; }
    std::size_t lastShown() const { return m_lastShown; }

private:
    void restart(EndDelegate onEnd, bool again);
    void rewind();

    FSharedPtr<FScrollEffect2D> m_scroll;
    EndDelegate m_onEnd;
    std::vector<FSceneObject2DRef> m_templates;
    std::list<FTextWidgetRef> m_lines;
    std::int32_t m_contentHeight = 0;
    std::size_t m_firstShown = 0;
    std::size_t m_lastShown = 0;
};

class CreditsWidget : public FSceneGroup2D {
public:
    // The rows of the options panel.
    enum Row : int { k_music, k_effects, k_voice, k_rowCount };
    static constexpr std::int32_t k_firstLineId = 221;
    static constexpr std::int32_t k_lastLineId = 366;
    static constexpr std::int32_t k_lineGap = 20;

    CreditsWidget();
    ~CreditsWidget() override;

    // Records the screen it was first inserted into.
    void onFirstInsert() override;

    // Shows the credits page and starts the roll from the bottom (building the lines the first
    // time); the roll's end starts it again (rollAgain).
    void start();
    // The roll's end: the same, the next pass counting from when this one's time ran out.
    void rollAgain();
    // Moves the roll back to its start and stops it.
    void rewind();

    // The options panel's rows: the screen builds them anew at each activation.
    void setRow(Row row, const FSharedPtr<SliderWidget>& slider, const PopupEntryWidgetRef& knob);
    const FSharedPtr<SliderWidget>& slider(Row row) const { return m_sliders[row]; }
    const PopupEntryWidgetRef& knob(Row row) const { return m_knobs[row]; }

    FScreen* ownerScreen() const { return m_ownerScreen; }
    bool creditsBuilt() const { return m_creditsBuilt; }
    const FSharedPtr<CreditsScroller>& scroller() const { return m_scroller; }

    // Whether a gap follows the line of an id.
    static bool gapAfter(std::int32_t id);

private:
    void startRoll(bool again);
    void buildCredits(CreditsSource& source);
    CreditsSource* source() const;

    std::array<FSharedPtr<SliderWidget>, k_rowCount> m_sliders;
    FScreen* m_ownerScreen = nullptr;
    std::array<PopupEntryWidgetRef, k_rowCount> m_knobs;
    bool m_creditsBuilt = false;
    FSharedPtr<CreditsScroller> m_scroller;
    CreditsScroller::EndDelegate m_restartDelegate;
};
