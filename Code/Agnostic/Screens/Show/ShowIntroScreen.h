// ShowIntroScreen (id 6): plays before a profile's first show. The host introduces the show in
// six lines, each started when the previous one has ended, while host and side pictures animate
// and four panels appear one per line; a closing animation follows and, 1000 ms after it, the
// screen sets up the local show and hands over to the game screen through the loading screen. A
// click finishes at once. The menu music is muted for the whole intro.
//
// While the window is away the intro stands still: its lines wait, and so do its animations.
//
// Threads: activation, updates, the click, the line-end steps (the sound director is stepped in
// the intro's own turn) and the closing steps (posted by the animations' ends) run on the
// application thread, so that a click and a step never cross; the loops' restarts run where the
// effects end and change the pictures through the owner-thread twins; the closing delay's end
// is posted to the application thread.
#pragma once

#include "Agnostic/Catalogue/MainMenuObjects.h"
#include "Agnostic/Screens/Show/ShowIntroLayout.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/SceneProxy.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class FSoundAsset;

class ShowIntroScreen : public ShowIntroLayout {
public:
    static constexpr std::int32_t k_closingDelayMs = 1000;
    static constexpr std::int32_t k_loopFramesPerSecond = 20;

    // The seven animations.
    enum Animation : std::int32_t {
        k_hostIntro = 0,
        k_hostLoop,
        k_hostClosing,
        k_sideLoop,
        k_side2,
        k_side3,
        k_side4,
    };

    ShowIntroScreen();
    ~ShowIntroScreen() override;

    void onActivate() override;
    // Steps the sound director (its line ends run the steps), unless the window is away.
    using FScreen::update;
    void update(std::int32_t elapsedMs) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    // The window went away and came back: the lines and the animations wait.
    void onPause() override;
    void onResume() override;

    // The steps of the intro; each plays its line and makes the next step the line-end hook.
    void step1();
    void step2();
    void step3();
    void step4();
    void step5();
    void step6();
    // The animations' end routines.
    void hostLoop();
    void sideLoop();
    void closingStep1();
    void closingStep2();
    void closingStep3();
    // Raises the show counter once per visit, sets up show 0 and hands over to the game screen.
    // A closing step that comes after it does nothing.
    void finish();

    bool hasFinished() const { return m_finished; }
    // The number of the last step started (1 to 6, then 7 to 9 for the closing steps).
    std::int32_t lastStep() const { return m_lastStep; }
    // The sound of host line `line` (1 to 6).
    FSharedPtr<FSoundAsset> lineSound(std::int32_t line) const;
    // The proxy that shows animation `animation` on its picture.
    const SceneProxyRef& animation(Animation animation) const {
        return m_animations.at(static_cast<std::size_t>(animation));
    }

private:
    FSceneObject2D* keyed(std::int32_t index) const {
        return m_screenLayout.keyed[static_cast<std::size_t>(index)].get();
    }
    FSharedPtr<FSoundAsset> sound(std::int32_t id) const;
    void playLine(std::int32_t line, void (ShowIntroScreen::*next)());
    void playEffect(std::int32_t effect);
    void showPanel(std::int32_t panel, bool shown);
    // Shows the animation's proxy on its picture and runs frames first..last (-1: the last) over
    // `ms`; started by an effect's end, its time counts from that end's (`from`, FEffect2D::endedAt).
    void play(FFrameSequenceEffect2D& effect, Animation animation, std::int32_t first, std::int32_t last,
              std::int32_t ms, bool loop, std::optional<std::int32_t> from = {});
    std::int32_t loopMs(Animation animation) const;
    // The side effect's end runs `handler` only.
    void setSideEnd(const startup::EndHandler& handler);
    // Drawing side: the pause counters of the animations and the closing delay change by `delta`.
    void holdAnimations(std::int32_t delta);
    // The effects and the picture held while the window is away (and listed for the pause).
    std::array<FGraphSceneObjectBase*, 4> heldObjects() const;

    FSharedPtr<FFrameSequenceEffect2D> m_hostEffect;
    FSharedPtr<FFrameSequenceEffect2D> m_sideEffect;
    FSharedPtr<FDelayEffect2D> m_delay;
    // One proxy per animation, made at construction: an effect keeps the proxy it steps.
    std::array<SceneProxyRef, layouts::showintro::k_animationCount> m_animations;
    startup::EndHandler m_hostLoopHandler;
    startup::EndHandler m_sideLoopHandler;
    startup::EndHandler m_closing1Handler;
    startup::EndHandler m_closing2Handler;
    startup::EndHandler m_closing3Handler;
    startup::EndHandler m_finishHandler;
    bool m_finished = false;
    bool m_away = false;  // the window is away
    std::int32_t m_lastStep = 0;
};
