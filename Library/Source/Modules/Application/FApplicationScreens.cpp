#include "Modules/Application/FApplicationScreens.h"

#include "Graph/F2DPreparationRenderer.h"
#include "Graph/FScreenBase.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Core/FDebugLinkModule.h"
#include "Modules/Graphics/FScreenFactory.h"
#include "Modules/Core/FTimerModule.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformWindows.h"

#include <utility>

namespace {

// The renderer screens are prepared with: it draws nothing, but every image it is asked to draw
// is loaded now, on the calling thread, so that the main thread finds it ready.
class PreparationRenderer final : public F2DPreparationRenderer {
public:
    void drawImage(const FImageRef& image, const FImageRef& second, const FRect&, const FPoint&, float, float,
                   std::uint32_t, float, int) override {
        if (FImage* first = image.get()) first->ensureLoaded();
        if (FImage* other = second.get()) other->ensureLoaded();
    }
};

}  // namespace

FApplicationScreens::FApplicationScreens(FApplicationModule& module, FScreenFactory* factory)
    : m_module(module),
      m_factory(factory),
      m_preparationRenderer(FSharedPtr<F2DRenderer>::wrap(new PreparationRenderer)) {}

FApplicationScreens::~FApplicationScreens() = default;

void FApplicationScreens::show(std::int32_t id) {
    FSharedPtr<FScreenBase> screen;
    if (const auto cached = m_cache.find(id); cached != m_cache.end()) {
        screen = cached->second;
    } else {
        if (m_factory) screen = m_factory->createScreen(id);
        if (!screen) {
            F_LOG(Warn) << "no screen is made for the id " << id << "; the current screen stays";
            return;
        }
        screen->dropCachedScreens();
        m_cache[id] = screen;
    }
    activate(screen, id);
}

// The screen is prepared here, on the application thread, while it is not part of the live
// scene graph: everything it would draw is made ready before the main thread first draws it. Its
// 3D views update only their 2D children here (their scenes share the frame's timer and camera
// with the screen on show): the first frame moves their scenes on.
void FApplicationScreens::activate(const FSharedPtr<FScreenBase>& screen, std::int32_t id) {
    if (screen == m_current) return;
    if (FScreenBase* next = screen.get()) {
        m_inputEnabled = false;
        next->onActivate();
        FGraphSceneObjectBase::updateSceneObject(static_cast<std::int32_t>(clockNow()), 0, *next);
        next->draw(*m_preparationRenderer);
    }
    switchOnDrainingThread(id, screen);
}

// The call is aimed at the module, so that it goes with the module's other calls and jobs.
void FApplicationScreens::switchOnDrainingThread(std::int32_t id, const FSharedPtr<FScreenBase>& screen) {
    if (callOnOwnerThread(m_module.callQueue(), &m_module, &FApplicationModule::switchScreen, id, screen))
        m_module.m_calls.requestFlush();
}

void FApplicationScreens::switchTo(std::int32_t id, const FSharedPtr<FScreenBase>& screen) {
    if (!m_module.isActive()) {
        m_module.postJob(&FApplicationModule::retrySwitchJob, id, screen);
        return;
    }
    // A second switch to the screen that is already current (asked for again before the first
    // one ran) changes nothing.
    if (screen == m_current) return;
    if (FScreenBase* old = m_current.get()) {
        if (old->m_shown.exchange(false)) old->onDeactivate();
        old->detach();
    }
    m_previousId = m_currentId.load();
    m_currentId = id;
    m_previous = std::move(m_current);
    m_current = screen;
    m_shown = false;
    if (const FServiceUse<FDebugLinkService> debugLink(FEngine::k_slotDebugLink); debugLink) debugLink->clearWidgets();
    if (FScreenBase* next = screen.get()) {
        if (!next->m_insertedOnce) {
            next->onFirstInsert();
            next->m_insertedOnce = true;
        }
        next->attach();
        next->reportToDebugLink();
        m_settleCountdown = k_settleTurns;
    }
    m_module.postJob(&FApplicationModule::shownJob);
}

void FApplicationScreens::reportShown() {
    if (m_shown.load()) return;
    if (const FSharedPtr<FScreenBase> screen = m_current) {
        screen->onShown();
        screen->m_shown = true;
    }
    m_shown = true;
}

void FApplicationScreens::retrySwitch(std::int32_t id, const FSharedPtr<FScreenBase>& screen) {
    if (m_module.isActive()) {
        switchOnDrainingThread(id, screen);
        return;
    }
    waitForObject(FErrorReporter::instance(), nullptr, k_inactiveRetryMs);
    m_module.postJob(&FApplicationModule::retrySwitchJob, id, screen);
}

void FApplicationScreens::turn(std::uint32_t elapsedMs) {
    if (!m_shown.load()) return;
    const FSharedPtr<FScreenBase> screen = m_current;
    if (!screen) return;
    const std::int32_t settle = m_settleCountdown.load();
    if (settle > 0) {
        m_settleCountdown = settle - 1;
        screen->update(0);
        if (settle == 1) m_inputEnabled = true;
    } else {
        screen->update(static_cast<std::int32_t>(elapsedMs));
    }
}

FSharedPtr<FScreenBase> FApplicationScreens::gameScreen() const {
    const auto cached = m_cache.find(k_gameScreenId);
    return cached != m_cache.end() ? cached->second : FSharedPtr<FScreenBase>();
}

void FApplicationScreens::discardGameScreen() { m_cache.erase(k_gameScreenId); }

void FApplicationScreens::clearCache() {
    // Released outside the map: a screen's destructor may look at the cache.
    std::map<std::int32_t, FSharedPtr<FScreenBase>> released;
    released.swap(m_cache);
}

void FApplicationScreens::releaseCacheAndRenderer() {
    m_cache.clear();
    m_preparationRenderer.release();
}
