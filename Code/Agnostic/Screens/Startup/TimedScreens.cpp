// The three timed start-up screens: the notice, the timeout and the logo screens.
#include "Agnostic/Screens/Startup/LogoScreen.h"
#include "Agnostic/Screens/Startup/NoticeScreen.h"
#include "Agnostic/Screens/Startup/TimeoutScreen.h"

#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Graph/FInputService.h"
#include "Images/FImage.h"
#include "Graph/FImageWidget.h"
#include "Utilities/FCallQueueService.h"

namespace startup {
namespace {

void hideDrawnCursor() {
    if (const FServiceUse<FInputService> input(FEngine::k_slotInput); input) input->setCursorVisible(false);
}

void requestCallFlush() {
    if (const FServiceUse<FCallQueueService> queue(FEngine::k_slotCallQueue); queue) queue->requestFlush();
}

}  // namespace

// --- Notice ---

NoticeScreen::NoticeScreen() : DelayedScreen(this, &NoticeScreen::finish) {}

void NoticeScreen::onActivate() {
    logScreenUp(k_noticeScreen);
    startDelay(k_delayMs);
}

void NoticeScreen::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    FScreen::onPointerUp(device, code, position);
    const std::int32_t remaining = FGraphSceneObjectBase::callLocked(m_delay.get(), &FDelayEffect2D::remaining);
    if (remaining < k_acceptBelowMs && !m_accepted && keysMatch(code, k_acceptCode)) {
        m_accepted = true;
        requestScreen(k_openingMovieScreen);
    }
}

void NoticeScreen::finish() { requestScreen(k_openingMovieScreen); }

// --- Timeout ---

TimeoutScreen::TimeoutScreen() : DelayedScreen(this, &TimeoutScreen::finish) {}

void TimeoutScreen::onActivate() {
    logScreenUp(k_timeoutScreen);
    startDelay(k_delayMs);
    hideDrawnCursor();
}

// The application lets through only the codes a screen may see; any of them ends the wait.
void TimeoutScreen::onPointerUp(std::int32_t, std::int32_t, const FPoint&) {
    if (m_accepted) return;
    m_accepted = true;
    m_endHandler->invoke();  // posted, as the delay's end would be
}

void TimeoutScreen::finish() { requestScreen(k_noticeScreen); }

// --- Logo ---

LogoScreen::LogoScreen()
    : m_fade(makeSharedPtr<FFadeEffect2D>()),
      m_scale(makeSharedPtr<FScaleEffect2D>()),
      m_group(makeSharedPtr<FEffectGroup2D>()),
      m_delay(makeSharedPtr<FDelayEffect2D>()) {
    m_group->appendOnOwnerThread(m_fade.get());
    m_group->appendOnOwnerThread(m_scale.get());
    // The group steps the fade and the scale itself: only the group and the delay run in the
    // screen's update set (in both, the fade and the scale would advance twice per frame).
    addChildOnOwnerThread(m_group);
    addChildOnOwnerThread(m_delay);
    m_endHandler = postedEndHandler(this, &LogoScreen::step);
    if (auto* logo = dynamic_cast<FImageWidget*>(&picture()))
        logo->assignImage(assetOf<FImage>(m_layout.ids[0]), false);
}

void LogoScreen::onActivate() {
    logScreenUp(k_logoScreen);
    // The movies are over: the display takes the mode the full-screen flag names (nothing
    // changes when it runs in that mode already).
    interactive::InteractiveHost& host = interactive::interactiveHost();
    host.setDisplayWindowed(!host.isFullScreen());
    frame().setVisibleOnOwnerThread(false);
    step();
}

// Each step after the first counts its time from the end of the one before, so the sequence
// keeps its times whatever the frames' lengths.
void LogoScreen::step() {
    switch (m_step) {
        case 0:
            setEndHandler(*m_delay, m_endHandler);
            m_delay->setDelayOnOwnerThread(k_firstWaitMs, true);
            m_step = 1;
            break;
        case 1:
            setEndHandler(*m_group, m_endHandler);
            picture().setAlphaOnOwnerThread(0);
            frame().setVisibleOnOwnerThread(true);
            m_fade->setTargetOnOwnerThread(&picture());
            // The scale effect scales an object about the centre of its rectangle.
            m_scale->setTargetOnOwnerThread(&frame());
            frame().bringToFrontOnOwnerThread();
            m_fade->fadeToOnOwnerThread(255, k_fadeMs, false, 1);
            m_scale->configureOnOwnerThread(1.0f, k_fadeMs, false, 1, k_smallScale);
            m_group->startFromOnOwnerThread(m_delay->endedAt(), &FEffect2D::resume);
            m_step = 2;
            requestCallFlush();
            break;
        case 2:
            m_delay->startFromOnOwnerThread(m_group->endedAt(), &FDelayEffect2D::start, k_shownMs, true);
            m_step = 3;
            break;
        case 3:
            m_fade->fadeToOnOwnerThread(0, k_fadeMs, false, 0);
            m_scale->configureOnOwnerThread(k_smallScale, k_fadeMs, false, 0, -1.0f);
            m_group->startFromOnOwnerThread(m_delay->endedAt(), &FEffect2D::resume);
            m_step = 4;
            break;
        default:
            frame().setVisibleOnOwnerThread(false);
            m_step = 0;
            requestScreen(k_introMovieScreen);
            break;
    }
}

}  // namespace startup
