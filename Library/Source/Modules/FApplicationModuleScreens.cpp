// The application module's screens (built once by id, prepared, switched on the draining thread,
// shown, settled) and its interface sounds.
#include "Graph/F2DRenderer.h"
#include "Graph/FScreenBase.h"
#include "Modules/FApplicationModule.h"
#include "Modules/FApplicationModuleNeighbours.h"
#include "Modules/FDebugLinkModule.h"
#include "Modules/FScreenFactory.h"
#include "Modules/FTimerModule.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformWindows.h"

void FApplicationModule::setScreen(std::int32_t id) {
    FSharedPtr<FScreenBase> screen;
    if (const auto cached = m_screenCache.find(id); cached != m_screenCache.end()) {
        screen = cached->second;
    } else {
        if (m_screenFactory) screen = m_screenFactory->createScreen(id);
        if (!screen) {
            F_LOG(Warn) << "no screen is made for the id " << id << "; the current screen stays";
            return;
        }
        screen->dropCachedScreens();
        m_screenCache[id] = screen;
    }
    activateScreen(screen, id);
}

// The screen is prepared here, on the application thread, while it is not part of the live
// scene graph: everything it would draw is made ready before the main thread first draws it.
void FApplicationModule::activateScreen(const FSharedPtr<FScreenBase>& screen, std::int32_t id) {
    if (screen == m_currentScreen) return;
    if (FScreenBase* next = screen.get()) {
        m_inputEnabled = false;
        next->onActivate();
        FGraphSceneObjectBase::updateSceneObject(static_cast<std::int32_t>(clockNow()), 0, *next);
        next->draw(*m_preparationRenderer);
    }
    switchOnDrainingThread(id, screen);
}

void FApplicationModule::switchOnDrainingThread(std::int32_t id, const FSharedPtr<FScreenBase>& screen) {
    if (callOnOwnerThread(m_callQueue, this, &FApplicationModule::switchScreen, id, screen)) m_flushRequested = true;
}

void FApplicationModule::switchScreen(std::int32_t id, const FSharedPtr<FScreenBase>& screen) {
    if (!isActive()) {
        postJob(&FApplicationModule::retrySwitchJob, id, screen);
        return;
    }
    // A second switch to the screen that is already current (asked for again before the first
    // one ran) changes nothing.
    if (screen == m_currentScreen) return;
    if (FScreenBase* old = m_currentScreen.get()) {
        if (old->m_shown.exchange(false)) old->onDeactivate();
        old->detach();
    }
    m_previousScreenId = m_currentScreenId.load();
    m_currentScreenId = id;
    m_previousScreen = std::move(m_currentScreen);
    m_currentScreen = screen;
    m_shown = false;
    if (auto* debugLink = getService<FDebugLinkService>(FEngine::k_slotDebugLink)) debugLink->clearWidgets();
    if (FScreenBase* next = screen.get()) {
        if (!next->m_insertedOnce) {
            next->onFirstInsert();
            next->m_insertedOnce = true;
        }
        next->attach();
        next->reportToDebugLink();
        m_settleCountdown = k_settleTurns;
    }
    postJob(&FApplicationModule::shownJob);
}

void FApplicationModule::shownJob() {
    if (m_shown.load()) return;
    if (const FSharedPtr<FScreenBase> screen = m_currentScreen) {
        screen->onShown();
        screen->m_shown = true;
    }
    m_shown = true;
}

void FApplicationModule::retrySwitchJob(std::int32_t id, const FSharedPtr<FScreenBase>& screen) {
    if (isActive()) {
        switchOnDrainingThread(id, screen);
        return;
    }
    waitForObject(FErrorReporter::instance(), nullptr, k_inactiveRetryMs);
    postJob(&FApplicationModule::retrySwitchJob, id, screen);
}

FSharedPtr<FScreenBase> FApplicationModule::getGameScreen() const {
    const auto cached = m_screenCache.find(k_gameScreenId);
    return cached != m_screenCache.end() ? cached->second : FSharedPtr<FScreenBase>();
}

void FApplicationModule::discardGameScreen() { m_screenCache.erase(k_gameScreenId); }

void FApplicationModule::clearScreenCache() {
    // Released outside the map: a screen's destructor may look at the cache.
    std::map<std::int32_t, FSharedPtr<FScreenBase>> released;
    released.swap(m_screenCache);
}

void FApplicationModule::playUiSound(FSharedPtr<FSoundAsset> sound) {
    FSharedPtr<FAudioVoiceHandle>& voice = m_voices[m_nextVoice];
    if (!voice) {
        if (auto* audio = getService<FAudioService>(FEngine::k_slotAudio)) audio->createVoice(voice);
    }
    if (voice) voice->setSound(std::move(sound));
    m_nextVoice = (m_nextVoice + 1) % k_voiceCount;
}

void FApplicationModule::stopUiSounds() {
    for (const FSharedPtr<FAudioVoiceHandle>& voice : m_voices) {
        if (voice) voice->pause();
    }
}
