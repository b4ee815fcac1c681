// The notice screen (id 0): waits 10 s, then the opening movie (8); a release whose code matches
// the accept code 19 moves on at once, but only once 3 s have passed. The accepted flag is set
// once and never cleared: a second visit only waits for its delay.
//
// Threads: built, activated and given input on the application thread; the effects change the
// scene on the draining thread (their set-up goes through the owner-thread twins).
#pragma once

#include "Agnostic/Screens/Startup/DelayedScreen.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"

namespace startup {

class NoticeScreen : public DelayedScreen<layouts::NoticeScreenLayout> {
public:
    static constexpr std::int32_t k_delayMs = 10000;
    // A release is taken once the delay has less than this left (3 s have passed).
    static constexpr std::int32_t k_acceptBelowMs = 7000;
    static constexpr std::int32_t k_acceptCode = 19;

    NoticeScreen();
    void onActivate() override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;

    bool isAccepted() const { return m_accepted; }

private:
    void finish();
};

}  // namespace startup
