// TitleScreen (id 7): the full-screen title picture after the intro movie. It stays while the
// game's load/save worker gets going and while a pop-up message raised at start-up is waiting,
// then hands over to the main menu through the loading screen: 10 application turns, then a
// 3000 ms delay, after the last message is closed. Closing a confirmation message (kind 8)
// starts the count again. Keys and presses do not skip it; presses reach a pop-up on screen.
//
// Threads: the application thread; the delay's end handler is posted there.
#pragma once

#include "Agnostic/Screens/Startup/StartupLayouts.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FImageWidget.h"

namespace startup {

class TitleScreen : public TitleScreenLayout {
public:
    static constexpr std::int32_t k_countdownTurns = 10;
    static constexpr std::int32_t k_delayMs = 3000;
    static constexpr std::int32_t k_ownFolder = 901;

    TitleScreen();
    ~TitleScreen() override;

    void onActivate() override;
    using FScreen::update;
    void update(std::int32_t elapsedMs) override;
    void onMessageDone(std::int32_t kind) override;
    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void reloadScreenFiles(std::int32_t language) override;

    std::int32_t countdown() const { return m_countdown; }
    bool isStartPending() const { return m_pendingStart; }

private:
    void startCountdown();
    void continueToMenu();

    std::int32_t m_countdown = 0;
    bool m_pendingStart = false;
    std::int32_t m_delayMs = k_delayMs;
    FSceneObject2DRef m_picture;  // an FImageWidget
    FSharedPtr<FDelayEffect2D> m_delay;
    EndHandler m_endHandler;
    layouts::ScreenFileRef m_ownFolderRef;  // folder 901, no objects
};

}  // namespace startup
