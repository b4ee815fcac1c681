// The screens' host of a run: the running application object (GMRApplication::instance()), its
// game model and the graphics service; without a running application it does what the do-nothing
// host does. It is registered (interactive::setApplicationHost) when the program starts.
//
// Threads: the application thread.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveHost.h"

class GMRApplicationHost final : public interactive::InteractiveHost {
public:
    // The one host, for the application object to register.
    static GMRApplicationHost& instance();

    GameSettings* gameSettings() override;
    SoundDirector& soundDirector() override;
    ProfileManager* profileManager() override;
    GMRGameModel* gameModel() override;
    void addToPauseList(FGraphSceneObjectBase* object) override;
    ParamsTable* params() override;
    void removeFromPauseList(FGraphSceneObjectBase* object) override;
    std::vector<FGraphSceneObjectBase*> pauseList() override;
    void discardGameScreen() override;
    void setDisplayWindowed(bool windowed) override;
    bool isFullScreen() override;
    void setFullScreenFlag(bool on) override;
    void startLoadWorker() override;
    void setSeatInputScreen(InteractiveScreen* screen) override;
    void assignSeatDevices() override;
    std::int32_t nextScreenId() override;
    void setNextScreenId(std::int32_t id) override;
    bool reloadUserData() override;
    std::vector<FString> takeSaveNotices() override;
    FString versionText() override;
    // The show's pause panel back over the show (the leave-show question was declined).
    void showGameScreenPausePanel() override;
};
