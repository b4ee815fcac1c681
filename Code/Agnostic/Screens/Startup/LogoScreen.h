// The logo screen (id 2): puts the display in the mode of the application's full-screen flag,
// fades and scales the logo in (700 ms wait, 500 ms in, 2500 ms shown, 500 ms out), then the
// intro movie (900).
//
// Threads: built, activated and given input on the application thread; the effects change the
// scene on the draining thread (their set-up goes through the owner-thread twins).
#pragma once

#include "Agnostic/Catalogue/StartupObjects.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FEffect2DGroup.h"
#include "Graph/FEffect2DTimed.h"
#include "Graph/FEffect2DTweens.h"

namespace startup {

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
