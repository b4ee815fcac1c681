// The three timed start-up screens. Each runs its waits as effects of its own scene, whose end
// handlers post the next step to the application thread.
//
// - NoticeScreen (id 0): waits 10 s, then the opening movie (8); a release whose code matches the
//   accept code 19 moves on at once, but only once 3 s have passed.
// - TimeoutScreen (id 1): waits 60 s or for any release, then the notice (0); hides the cursor.
// - LogoScreen (id 2): puts the display in the mode of the application's full-screen flag, fades
//   and scales the logo in (700 ms wait, 500 ms in, 2500 ms shown, 500 ms out), then the intro
//   movie (900).
//
// The accepted flags are set once and never cleared: a second visit only waits for its delay.
//
// Threads: built, activated and given input on the application thread; the effects change the
// scene on the draining thread (their set-up goes through the owner-thread twins).
#pragma once

#include "Agnostic/Catalogue/StartupObjects.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"
#include "Agnostic/Screens/Startup/StartupScreen.h"
#include "Graph/FEffect2DGroup.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"

namespace startup {

// A layout screen that waits on one delay whose end posts the screen's finish routine, and that
// may be accepted once.
template <class Layout>
class DelayedScreen : public Layout {
protected:
    template <class Screen>
    DelayedScreen(Screen* self, void (Screen::*finish)()) : m_delay(makeSharedPtr<FDelayEffect2D>()) {
        this->addChildOnOwnerThread(m_delay);
        m_endHandler = postedEndHandler(self, finish);
    }
    // The delay's end handler is set again and the delay starts.
    void startDelay(std::int32_t ms) {
        setEndHandler(*m_delay, m_endHandler);
        m_delay->setDelayOnOwnerThread(ms, true);
    }

    bool m_accepted = false;
    FSharedPtr<FDelayEffect2D> m_delay;
    EndHandler m_endHandler;
};

class NoticeScreen : public DelayedScreen<layouts::NoticeScreenLayout> {
public:
    static constexpr std::int32_t k_delayMs = 10000;
    // A release is taken once the delay has less than this left (3 s have passed).
    static constexpr std::int32_t k_acceptBelowMs = 7000;  // ms, not an object id
    static constexpr std::int32_t k_acceptCode = 19;

    NoticeScreen();
    void onActivate() override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;

    bool isAccepted() const { return m_accepted; }

private:
    void finish();
};

class TimeoutScreen : public DelayedScreen<layouts::TimeoutScreenLayout> {
public:
    static constexpr std::int32_t k_delayMs = 60000;

    TimeoutScreen();
    void onActivate() override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;

private:
    void finish();
};

class LogoScreen : public layouts::LogoScreenLayout {
public:
    static constexpr std::int32_t k_firstWaitMs = 700;
    static constexpr std::int32_t k_fadeMs = 500;
    static constexpr std::int32_t k_shownMs = 2500;
    static constexpr float k_smallScale = 0.8f;

    LogoScreen();
    void onActivate() override;

    std::int32_t stepCounter() const { return m_step; }

private:
    void step();
    FSceneObject2D& picture() const { return *m_layout.keyed[layouts::logo::k_logoPicture]; }
    FSceneObject2D& frame() const { return *m_layout.keyed[layouts::logo::k_logoFrame]; }

    FSharedPtr<FFadeEffect2D> m_fade;
    FSharedPtr<FScaleEffect2D> m_scale;
    FSharedPtr<FEffectGroup2D> m_group;
    FSharedPtr<FDelayEffect2D> m_delay;
    EndHandler m_endHandler;
    std::int32_t m_step = 0;
};

}  // namespace startup
