// What the screens use of the application around them: the settings, the sound director, the
// tunables, the pause list, the display-mode switch and the full-screen flag, the seat input map, the user-data reload and the
// load worker, the next-screen id, the game screen's pause panel, the input cursor and the
// product's texts. Screens reach the application only through here. Unless a host is installed
// (tests install their own), the running application object's host serves (it registers itself
// while it exists); without one the screens still work: they read no settings and switch nothing.
//
// Threads: the application thread.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>
#include <vector>

class FGraphSceneObjectBase;
class GameSettings;
class GMRGameModel;
class InteractiveScreen;
class ParamsTable;
class ProfileManager;
class SoundDirector;

namespace interactive {

class InteractiveHost {
public:
    virtual ~InteractiveHost() = default;

    // The game model's settings, or null.
    virtual GameSettings* gameSettings() { return nullptr; }
    // The game model's sound director; without one a quiet director (sounds end at once).
    virtual SoundDirector& soundDirector();
    // The game model (the menus' contestants, show number and modes), or null.
    virtual GMRGameModel* gameModel() { return nullptr; }
    // The application's tunables, or null (none yet, or no application).
    virtual ParamsTable* params() { return nullptr; }
    // The application's pause list (emptied at every screen switch): an object added, an object
    // taken out, and the list as it is now.
    virtual void addToPauseList(FGraphSceneObjectBase*) {}
    virtual void removeFromPauseList(FGraphSceneObjectBase*) {}
    virtual std::vector<FGraphSceneObjectBase*> pauseList() { return {}; }
    // The show's screen is dropped: the next show builds a new one.
    virtual void discardGameScreen() {}
    // The game model's twelve profile slots, or null.
    virtual ProfileManager* profileManager() { return nullptr; }
    // The graphics service's display-mode switch: windowed, or full screen.
    virtual void setDisplayWindowed(bool) {}
    // The application's full-screen flag.
    virtual bool isFullScreen() { return false; }
    virtual void setFullScreenFlag(bool) {}
    // The seat input map: the screen that receives onSeatInputChanged, and the reassignment of
    // the input devices to the seats.
    virtual void setSeatInputScreen(InteractiveScreen*) {}
    virtual void assignSeatDevices() {}
    // The input service draws the mouse cursor again.
    virtual void showMouseCursor() {}
    // The load worker started (the title screen's count-down).
    virtual void startLoadWorker() {}
    // The id of the screen the loading screen hands over to; -1 without one.
    virtual std::int32_t nextScreenId() { return -1; }
    virtual void setNextScreenId(std::int32_t) {}
    // The load worker's job restart, then the user data loaded again.
    virtual void restartLoadWorker() {}
    virtual bool reloadUserData() { return true; }
    // The notices of saved files (failed saves, files kept aside) that wait to be told, emptied.
    virtual std::vector<FString> takeSaveNotices() { return {}; }
    // The platform service's notification of a device question dismissed.
    virtual void notifyPlatform() {}
    // The game screen's pause panel is shown again (a kind-12 question was declined).
    virtual void showGameScreenPausePanel() {}
    // The version text and the application's display title.
    virtual FString versionText() { return FString(); }
    virtual FString displayTitle() { return FString::fromUtf8("Glintmoor"); }
};

// The installed host, or else the running application object's (doing nothing without one).
InteractiveHost& interactiveHost();
// Installs a host (null removes it); returns the one it replaces.
InteractiveHost* installInteractiveHost(InteractiveHost* host);
// The running application object's host, used when none is installed (null removes it).
void setApplicationHost(InteractiveHost* host);

}  // namespace interactive
