// LoadingScreen (id 4): stands between a screen and a slow one. It shows one of the ten loading
// animations of its folder (chosen once per run) looping at 10 frames a second, and on its first
// update after each activation asks for the screen whose id is stored as the next-screen id; the
// application builds that screen on its own thread while the main thread keeps drawing this one.
//
// Threads: built, activated and updated on the application thread; the animation steps on the
// draining thread, where its restart handler runs.
#pragma once

#include "Agnostic/Screens/Startup/StartupLayouts.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/SceneProxy.h"

namespace startup {

class LoadingScreen : public layouts::LoadingScreenLayout {
public:
    static constexpr std::int32_t k_frameMs = 100;

    LoadingScreen();
    void onActivate() override;
    using FScreen::update;
    void update(std::int32_t elapsedMs) override;

    std::int32_t animationIndex() const { return m_animationIndex; }
    bool hasRequested() const { return m_requested; }
    // The proxy over the chosen animation, which the picture shows and the frame effect steps.
    const SceneProxyRef& animation() const { return m_animation; }

private:
    void restart();

    bool m_requested = false;
    std::int32_t m_animationIndex = 0;
    FSharedPtr<FFrameSequenceEffect2D> m_frames;
    SceneProxyRef m_animation;
    EndHandler m_restartHandler;
};

}  // namespace startup
