// The base of the timed start-up screens (NoticeScreen, TimeoutScreen): a layout screen whose
// wait is an effect of its own scene, whose end handler posts the next step to the application
// thread.
//
// The accepted flag is set once and never cleared: a second visit only waits for its delay.
//
// Threads: built, activated and given input on the application thread; the effects change the
// scene on the draining thread (their set-up goes through the owner-thread twins).
#pragma once

#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Graph/FEffect2DTimed.h"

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

}  // namespace startup
