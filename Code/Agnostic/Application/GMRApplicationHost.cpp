/*
 * Answers the requests of the interactive code by passing them on to the running game. Nearly
 * every method looks up the application object afresh on each call and forwards to it or to its
 * game model, so the host keeps no state of its own and no pointer that could go stale. While
 * there is no application, queries give null, false, -1 or an empty value and commands do nothing.
 * The host registers itself during static initialisation, and the application's constructor
 * registers the same object again.
 */
#include "Agnostic/Application/GMRApplicationHost.h"

#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/GameProgram.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Graph/FGraphicsService.h"
#include "Modules/Core/FEngine.h"

#include <algorithm>

// The local static is built on the first call, so static initialisers can use the host whatever
// order they run in.
GMRApplicationHost& GMRApplicationHost::instance() {
    static GMRApplicationHost host;
    return host;
}

namespace {

// The host serves from the program's start, so that screens and hosts made before the
// application object (tests forward to it) reach the application once it runs.
const bool g_registered = (interactive::setApplicationHost(&GMRApplicationHost::instance()), true);

}  // namespace

GameSettings* GMRApplicationHost::gameSettings() {
    GMRApplication* application = GMRApplication::instance();
    return application ? &application->gameModel().settings() : nullptr;
}

// A reference cannot be null, so without an application the base class supplies the director.
SoundDirector& GMRApplicationHost::soundDirector() {
    GMRApplication* application = GMRApplication::instance();
    return application ? application->gameModel().soundDirector() : InteractiveHost::soundDirector();
}

ProfileManager* GMRApplicationHost::profileManager() {
    GMRApplication* application = GMRApplication::instance();
    return application ? &application->gameModel().userData().profileManager() : nullptr;
}

GMRGameModel* GMRApplicationHost::gameModel() {
    GMRApplication* application = GMRApplication::instance();
    return application ? &application->gameModel() : nullptr;
}

// The list holds plain pointers and does not check for duplicates. An object destroyed before the
// next screen switch empties the list has to be removed first.
void GMRApplicationHost::addToPauseList(FGraphSceneObjectBase* object) {
    if (GMRApplication* application = GMRApplication::instance()) application->addToPauseList(object);
}

// Also null while the application exists but its start-up has not yet made the table.
ParamsTable* GMRApplicationHost::params() {
    GMRApplication* application = GMRApplication::instance();
    return application ? application->params() : nullptr;
}

void GMRApplicationHost::removeFromPauseList(FGraphSceneObjectBase* object) {
    if (GMRApplication* application = GMRApplication::instance()) {
        auto& list = application->pauseList();
        // Drops every entry of the object: removing A from A, B, A leaves B. An object not listed
        // changes nothing.
        list.erase(std::remove(list.begin(), list.end(), object), list.end());
    }
}

// Returns a copy, so the caller can walk it while objects join or leave the real list.
std::vector<FGraphSceneObjectBase*> GMRApplicationHost::pauseList() {
    GMRApplication* application = GMRApplication::instance();
    return application ? application->pauseList() : std::vector<FGraphSceneObjectBase*>();
}

void GMRApplicationHost::discardGameScreen() {
    if (GMRApplication* application = GMRApplication::instance()) application->discardGameScreen();
}

// Changes the window mode only; the flag isFullScreen reports is set separately through
// setFullScreenFlag.
void GMRApplicationHost::setDisplayWindowed(bool windowed) {
    if (const FServiceUse<FGraphicsService> graphics(FEngine::k_slotGraphics); graphics)
        graphics->setWindowMode(windowed ? GMRApplication::k_windowedMode : GMRApplication::k_fullScreenMode);
}

bool GMRApplicationHost::isFullScreen() {
    GMRApplication* application = GMRApplication::instance();
    return application && application->isFullScreen();
}

void GMRApplicationHost::setFullScreenFlag(bool on) {
    if (GMRApplication* application = GMRApplication::instance()) application->setFullScreen(on);
}

void GMRApplicationHost::startLoadWorker() {
    if (GMRApplication* application = GMRApplication::instance()) application->gameModel().worker().start();
}

void GMRApplicationHost::setSeatInputScreen(InteractiveScreen* screen) {
    if (GMRApplication* application = GMRApplication::instance())
        application->gameModel().seatInput().setCurrentScreen(screen);
}

void GMRApplicationHost::assignSeatDevices() {
    if (GMRApplication* application = GMRApplication::instance()) application->gameModel().seatInput().assignDevices();
}

// -1 is also the application's initial value, so it does not tell whether an application exists.
std::int32_t GMRApplicationHost::nextScreenId() {
    GMRApplication* application = GMRApplication::instance();
    return application ? application->nextScreenId() : -1;
}

void GMRApplicationHost::setNextScreenId(std::int32_t id) {
    if (GMRApplication* application = GMRApplication::instance()) application->setNextScreenId(id);
}

// True means the load was called, not that it found any data.
bool GMRApplicationHost::reloadUserData() {
    GMRApplication* application = GMRApplication::instance();
    if (!application) return false;
    application->gameModel().loadUserData();
    return true;
}

std::vector<FString> GMRApplicationHost::takeSaveNotices() {
    GMRApplication* application = GMRApplication::instance();
    return application ? application->gameModel().worker().takeNotices() : std::vector<FString>();
}

FString GMRApplicationHost::versionText() {
    const FSharedPtr<FString> version = GameVersion();
    return version ? *version : FString();
}

void GMRApplicationHost::showGameScreenPausePanel() {
    GMRApplication* application = GMRApplication::instance();
    // The shared pointer keeps the screen alive during the call. The cast gives null for no screen
    // or another type, and then nothing is shown.
    const FSharedPtr<FScreenBase> screen = application ? application->getGameScreen() : FSharedPtr<FScreenBase>();
    if (auto* show = dynamic_cast<GameScreen*>(screen.get())) show->showPausePanel();
}
