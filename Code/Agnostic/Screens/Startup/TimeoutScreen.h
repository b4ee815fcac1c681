// The timeout screen (id 1): waits 60 s or for any release, then the notice (0); hides the
// cursor.
//
// Threads: built, activated and given input on the application thread; the effects change the
// scene on the draining thread (their set-up goes through the owner-thread twins).
#pragma once

#include "Agnostic/Screens/Startup/DelayedScreen.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"

namespace startup {

class TimeoutScreen : public DelayedScreen<layouts::TimeoutScreenLayout> {
public:
    static constexpr std::int32_t k_delayMs = 60000;

    TimeoutScreen();
    void onActivate() override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;

private:
    void finish();
};

}  // namespace startup
