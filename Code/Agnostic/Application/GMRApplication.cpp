#include "Agnostic/Application/GMRApplication.h"

#include "Agnostic/Application/SceneObjectFactory.h"
#include "Agnostic/Application/WidgetFactory.h"
#include "Agnostic/Application/GMRApplicationHost.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Graph/FGraphicsService.h"
#include "Graph/FScreenBase.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Stage/AGResource.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Win32/Windows.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

ScreenFactory& gameScreens() {
    static ScreenFactory factory;
    return factory;
}

FFileSystemService* fileSystem() { return getService<FFileSystemService>(FEngine::k_slotFileSystem); }

// The program's own copy of a script: the archive entry of the highest priority, else the file
// in the program's folder. Records of other folders are never taken.
FFilePtr findProgramScript(const std::string& path) {
    FFileSystemService* files = fileSystem();
    if (!files) return FFilePtr();
    const FString name = FString::fromUtf8(path);
    FFileSet found;
    files->list(found, name);
    FFilePtr best;
    for (const FFilePtr& record : found) {
        if (dynamic_cast<FDirectoryArchive*>(record->m_archive)) continue;
        if (!best || record->m_priority > best->m_priority) best = record;
    }
    if (best) return best;
    if (const FSharedPtr<FFileArchive> folder = files->directory(FDirectoryArchive::k_executableFolder)) {
        const FFileSet local = folder->list(name);
        if (!local.empty()) return *local.begin();
    }
    return FFilePtr();
}

// The pointer buttons a screen takes, in the order they are tested: the main menu's list and
// every other screen's.
constexpr std::int32_t k_mainMenuButtons[] = {6, 7, 19, 20};
constexpr std::int32_t k_screenButtons[] = {6, 7, 19, 20, 5, 21};

}  // namespace

FScriptInstance::ScriptReader GMRApplication::programScriptReader() {
    return [](const std::string& path, std::string& text) {
        const FFilePtr record = findProgramScript(path);
        if (!record || !record->m_archive) return false;
        const FInStreamPtr stream = record->m_archive->open(*record);
        if (!stream) return false;
        text.resize(static_cast<std::size_t>(std::max<std::int64_t>(stream->remaining(), 0)));
        text.resize(static_cast<std::size_t>(stream->sgetn(text.data(), static_cast<std::streamsize>(text.size()))));
        return true;
    };
}

bool GMRApplication::programScriptExists(const std::string& path) { return static_cast<bool>(findProgramScript(path)); }

GMRApplication::GMRApplication(FScreenFactory* screens, bool isInline)
    : FApplicationModule(screens ? screens : &gameScreens(), isInline),
      m_gameModel(std::make_unique<GMRGameModel>(this)) {
    interactive::setApplicationHost(&GMRApplicationHost::instance());
}

GMRApplication::~GMRApplication() {
    m_pausedScreen.release();
    releaseScreens();  // the screens reach the game model, the tunables and the pause list as they go
    m_gameModel.reset();
    m_params.reset();
    m_pauseList.clear();
    FScriptInstance::setScriptReader(nullptr);  // the file system it reads through goes with the run
}

GMRApplication* GMRApplication::instance() { return dynamic_cast<GMRApplication*>(FApplicationModule::instance()); }

void GMRApplication::registerGameTypes(FScreenService& screens) {
    SceneObjectFactory::registerKinds(screens.assetFactory());
    WidgetFactory::registerTypes(screens.widgetFactory());
}

// The start-up, on the application thread before its loop runs, while the main thread waits.
void GMRApplication::onStart() {
    FApplicationModule::onStart();
    if (const FServiceUse<FScreenService> screens(FEngine::k_slotScreens); screens) registerGameTypes(*screens);
    m_gameModel->loadGuests();
    if (AGResourceManager* resources = AGResourceManager::instance()) resources->setPathPrefix("");

    // The tunables: the show and its boards read them, so the game cannot run without them.
    FScriptInstance::setScriptReader(programScriptReader());
    const std::string scriptPath = FScriptInstance::pathOf(ParamsTable::k_scriptName);
    if (!programScriptExists(scriptPath)) FScriptInstance::raiseNotFound(scriptPath);
    m_params = std::make_unique<ParamsTable>(ParamsTable::k_scriptName);
    m_params->read();

    m_gameModel->worker().start();
    m_gameModel->loadUserData();
    // What the start-up had to tell was told in boxes, before the display goes full screen; from
    // here on the screens tell it in the game's own message box, where a full-screen player sees it.
    m_gameModel->worker().deferNotices();

    m_fullScreen = m_gameModel->settings().m_isFullScreen;
    if (const FServiceUse<FGraphicsService> graphics(FEngine::k_slotGraphics); graphics)
        graphics->setWindowMode(m_fullScreen ? k_fullScreenMode : k_windowedMode);
    // For measuring the program while it waits (scripts/idle-cost): GLINTMOOR_HOLD_LOADING=1
    // starts on the loading screen with no screen to follow, so that it stays there;
    // GLINTMOOR_HOLD_NOTICE=1 keeps the first screen, the notice, up for as long as the run.
    const auto switchedOn = [](const char* name) {
        char value[2] = {};
        return GetEnvironmentVariableA(name, value, sizeof value) == 1 && value[0] == '1';
    };
    const bool holdLoading = switchedOn("GLINTMOOR_HOLD_LOADING");
    m_holdFirstScreen = !holdLoading && switchedOn("GLINTMOOR_HOLD_NOTICE");
    const std::int32_t first = holdLoading ? std::int32_t{k_loadingScreen} : k_firstScreenId;
    if (first == k_loadingScreen) m_nextScreenId = -1;
    F_LOG(Module) << "game started; showing screen " << first;
    applicationService().setScreen(first);
}

void GMRApplication::setScreen(std::int32_t id) {
    if (m_holdFirstScreen && currentScreenId() == k_firstScreenId && id != k_firstScreenId) return;
    m_pauseList.clear();
    // The keys the main menu holds while its spinner's delay runs are let go with the menu: that
    // delay stands still once another screen is current (and the menu may be released).
    m_gameModel->seatInput().setBlocked(false);
    FApplicationModule::setScreen(id);
}

void GMRApplication::onFrameUpdate(const FSharedPtr<F2DRenderer>&, std::int32_t elapsedMs) {
    // The sound director's step, once a frame: the game screen takes it in its own update (and
    // holds it while the show is paused), the main menu in its own (held while a pop-up message
    // is queued), the show intro in its own (its line steps run on the application thread, where
    // a click runs); the other screens have it here.
    if (const std::int32_t id = currentScreenId();
        id == k_gameScreenId || id == k_mainMenuScreenId || id == k_showIntroScreen)
        return;
    if (m_gameModel->m_pauseDepth == 0) m_gameModel->soundDirector().update(elapsedMs);
}

void GMRApplication::drawScreen(const FSharedPtr<F2DRenderer>& context) {
    FApplicationModule::drawScreen(context);
    if (context && !m_frameDrawn.exchange(true)) F_LOG(Module) << "first frame drawn";
}

// --- Pause and resume ---

void GMRApplication::pauseScreen(const FSharedPtr<FScreenBase>& screen, std::int32_t id) {
    if (m_away && screen == m_pausedScreen) return;
    m_away = true;
    const FSharedPtr<FScreenBase> previous = std::exchange(m_pausedScreen, screen);
    const bool masterWasPaused = std::exchange(m_masterPaused, id != k_gameScreenId);
    // The new screen is held before the old one lets go, so that nothing of either is heard
    // in between.
    if (screen) screen->onPause();
    if (m_masterPaused) m_gameModel->soundDirector().masterVoice().pause();
    if (previous) previous->onResume();
    if (masterWasPaused && !m_masterPaused) m_gameModel->soundDirector().masterVoice().resume();
}

void GMRApplication::followScreenSwitch() {
    if (m_away) pauseScreen(currentScreen(), currentScreenId());
}

void GMRApplication::pause() { pauseScreen(currentScreen(), currentScreenId()); }

void GMRApplication::resume() {
    if (!m_away) return;
    m_away = false;
    const FSharedPtr<FScreenBase> paused = std::move(m_pausedScreen);
    if (paused) paused->onResume();
    if (std::exchange(m_masterPaused, false)) m_gameModel->soundDirector().masterVoice().resume();
}

void GMRApplication::tick(std::uint32_t elapsedMs) {
    followScreenSwitch();
    FApplicationModule::tick(elapsedMs);
}

void GMRApplication::afterMessages(std::uint32_t remaining) {
    FApplicationModule::afterMessages(remaining);
    followScreenSwitch();
}

void GMRApplication::onActivate() {
    FApplicationModule::onActivate();
    resume();
}

void GMRApplication::onDeactivate() {
    FApplicationModule::onDeactivate();
    pause();
}

void GMRApplication::onMinimize() {
    FApplicationModule::onMinimize();
    pause();
}

void GMRApplication::onRestore() {
    FApplicationModule::onRestore();
    resume();
}

// --- Pointer filters ---

// The input module serves one pointer device, the mouse.
bool GMRApplication::isDeviceValid(std::int32_t device) const { return device == 0; }

bool GMRApplication::passesButton(std::int32_t button) const {
    const auto matches = [button](std::int32_t code) { return keysMatch(code, button); };
    if (currentScreenId() == k_mainMenuScreenId)
        return std::any_of(std::begin(k_mainMenuButtons), std::end(k_mainMenuButtons), matches);
    return std::any_of(std::begin(k_screenButtons), std::end(k_screenButtons), matches);
}

void GMRApplication::onPointerMove(std::int32_t device, const FPoint& position) {
    if (isDeviceValid(device)) FApplicationModule::onPointerMove(device, position);
}

void GMRApplication::onPointerDown(std::int32_t device, std::int32_t button, const FPoint& position) {
    if (isDeviceValid(device) && passesButton(button)) FApplicationModule::onPointerDown(device, button, position);
}

void GMRApplication::onPointerUp(std::int32_t device, std::int32_t button, const FPoint& position) {
    if (isDeviceValid(device) && passesButton(button)) FApplicationModule::onPointerUp(device, button, position);
}

// --- Device events: the seat input map's, not the screen's ---

void GMRApplication::onDeviceCursor(std::int32_t device) { m_gameModel->seatInput().onDeviceCursor(device); }

void GMRApplication::onPointerDeviceRemoved(std::int32_t device) { m_gameModel->seatInput().onDeviceRemoved(device); }

void GMRApplication::onInput7(std::int32_t value) { m_gameModel->seatInput().onDeviceInput7(value); }

void GMRApplication::onInput8(std::int32_t value) { m_gameModel->seatInput().onDeviceInput8(value); }

// --- Keys: none reach the game while the seat input map blocks them ---

void GMRApplication::onKeyDown(std::uint16_t key) {
    if (!m_gameModel->seatInput().isBlocked()) FApplicationModule::onKeyDown(key);
}

void GMRApplication::onKeyRepeat(std::uint16_t key) {
    if (!m_gameModel->seatInput().isBlocked()) FApplicationModule::onKeyRepeat(key);
}

void GMRApplication::onKeyUp(std::uint16_t key) {
    if (!m_gameModel->seatInput().isBlocked()) FApplicationModule::onKeyUp(key);
}
