// InteractiveScreen: the screen layer shared by every screen on which players act. Over the
// message layer and the options overlay's objects it adds the options panel (three volume sliders,
// the full-screen check box, the done button, the credits page), the help bubble, the game's
// standard messages with the reactions to their answers, and the registration of the screen with
// the seat input map.
//
// Threads: the application thread; scene changes through the owner-thread twins.
#pragma once

#include "OptionsMenuLayout.h"

#include "Agnostic/Screens/Widgets/CreditsWidget.h"

#include <array>
#include <vector>

class CheckBoxWidget;

class InteractiveScreen : public OptionsMenuLayout, public CreditsSource {
public:
    // Message kinds of the standard messages.
    static constexpr std::int32_t k_kindDeviceNotice = 4;
    static constexpr std::int32_t k_kindStatus = 6;
    static constexpr std::int32_t k_kindInputDevices = 7;
    static constexpr std::int32_t k_kindConfirmation = 8;
    static constexpr std::int32_t k_kindMenuNoticeA = 9;
    static constexpr std::int32_t k_kindMenuNoticeB = 10;
    // A notice of the saved files: saves that failed, files kept aside.
    static constexpr std::int32_t k_kindSaveNotice = 13;
    // Volumes: the sliders' range, and the least volume a slider sets.
    static constexpr std::int32_t k_maximumVolume = 64;
    static constexpr std::int32_t k_leastVolume = 8;

    InteractiveScreen();
    ~InteractiveScreen() override;

    // The pointer-device notification: the blocking device notice.
    void onInput6(std::int32_t device) override;
    // The status and input-device notifications: showStatusMessage and onInputDevicesChanged.
    void onInput7(std::int32_t code) override;
    void onInput8(std::int32_t code) override;
    // Rebuilds the options panel and the two frames, records the panel's places and registers
    // with the seat input map.
    void onActivate() override;
    // Each turn, once no message is up: the notices of saved files that wait are shown, each a
    // message with one button, until it is answered (one cleared from the queue unanswered comes
    // back).
    void update(std::int32_t elapsedMs) override;
    void onMessageDone(std::int32_t kind) override;
    void onMessageCancel() override;
    // Saves the full-screen setting (and the volumes).
    void onOptionsDoneClicked(FButtonWidget* button) override;

    // The notifications the application forwards to the current screen, by what they show.
    virtual void showBlockingNotice(std::int32_t device);
    virtual void showStatusMessage(std::int32_t code);
    virtual void onInputDevicesChanged(std::int32_t code);
    // Called by the seat input map after it has tested the devices: dismisses the device notice.
    virtual void onSeatInputChanged(std::int32_t device, bool allPresent);
    virtual void showMenuNoticeA();
    virtual void showMenuNoticeB();

    void showOptionsPanel();
    void showHelp(const FSharedPtr<FString>& text, bool showSecondPart, const FPoint& position);
    void hideHelp();
    // Copies the check box into the settings and saves them.
    void applyFullScreenSetting(CreditsWidget* panel);
    // Sets the sliders from the settings and applies the three volumes to the sound director.
    void loadVolumeSliders(CreditsWidget* panel);

    // Change handlers of the sliders and the check box.
    void setMusicVolumeFromSlider(std::int32_t value);
    void setEffectsVolumeFromSlider(std::int32_t value);
    void setVoiceVolumeFromSlider(std::int32_t value);
    void onFullScreenToggled();

    CreditsWidget* optionsPanel() const;
    CheckBoxWidget* fullScreenBox() const;
    FSceneObject2D* helpPanel() const;
    FSceneObject2D* helpSecondPart() const;
    FButtonWidget* doneButton() const;
    const FSharedPtr<NineSliceFrame>& panelFrame() const { return m_panelFrame; }
    const FSharedPtr<NineSliceFrame>& pageFrame() const { return m_pageFrame; }
    // The places of the panel's parts as the last activation found them (read by the game
    // screen, which moves the parts there while it shows the options and puts them back), by the
    // place they were taken from: the top-left corners, then the rectangles. "Show" places are
    // those of a show; the others those of the panel elsewhere.
    enum SavedCorner : std::size_t {
        k_panelFrameCorner,
        k_showDoneCorner,
        k_showTextCorner,
        k_doneCorner,
        k_textCorner,
        k_savedCornerCount
    };
    enum SavedRect : std::size_t {
        k_showDoneRect,
        k_showFrameRect,
        k_showTextRect,
        k_doneRect,
        k_panelFrameRect,
        k_textRect,
        k_savedRectCount
    };
    const std::array<FPoint, k_savedCornerCount>& savedTopLeft() const { return m_savedTopLeft; }
    const std::array<FRect, k_savedRectCount>& savedRects() const { return m_savedRects; }

    // The credits page's objects.
    FSceneGroup2D* creditsPage() override;
    FSceneObject2D* creditsWindow() override;
    FSceneObject2DRef creditsTemplate(std::int32_t index) override;
    FTextWidget* creditsVersionLabel() override;
    FTextWidget* creditsTitleLabel() override;
    FSharedPtr<FString> creditText(std::int32_t id) override;
    FString versionText() override;
    FString displayTitle() override;

protected:
    FSceneObject2D* optionsKeyed(std::size_t index) const { return m_optionsLayout.keyed[index].get(); }
    const FSceneObject2DRef& optionsKeyedRef(std::size_t index) const { return m_optionsLayout.keyed[index]; }
    const layouts::ObjectHandle& optionsObject(std::int32_t id) const;
    FSharedPtr<FString> boxText(std::int32_t id) const;

private:
    void buildOptionsPanel();
    void buildFrames();
    void applyVolume(CreditsWidget::Row row, std::int32_t value);

    FSharedPtr<NineSliceFrame> m_panelFrame;
    std::array<FPoint, k_savedCornerCount> m_savedTopLeft{};
    std::array<FRect, k_savedRectCount> m_savedRects{};
    FSharedPtr<NineSliceFrame> m_pageFrame;
    // The three fill bars' full widths as the screen file lays them out (music, effects, voice),
    // recorded before any slider has shortened them.
    std::array<std::int32_t, CreditsWidget::k_rowCount> m_trackWidths{};
    // The save notices pushed and not answered yet, in the order pushed: the last is nearest the
    // queue's front.
    std::vector<FString> m_saveNoticesUp;
};
