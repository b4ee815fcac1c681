// A stand-in for the screen module under the interactive screens: every folder of the catalogue
// gets its objects made in memory: texts ("text <id>"), one small decoded picture shared by every
// image id, empty button skins, and for each keyed object a real widget of the catalogue's type
// hash (engine widgets and the interactive widgets), added to the owner screen. Buttons take the
// layout's click delegates. Widgets are laid out on a grid; tests move what they measure.
#pragma once

#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Agnostic/Screens/Layouts/LayoutCatalogue.h"
#include "Agnostic/Screens/Layouts/ScreenFolderService.h"
#include "Agnostic/Widgets/InteractiveWidgets.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FScreen.h"
#include "Images/FBuiltInImages.h"

#include <map>

namespace interactivetest {

class InteractiveFolders : public layouts::ScreenFolderService {
public:
    InteractiveFolders();
    ~InteractiveFolders() override;

    void loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t objectCount, std::int32_t language,
                          bool reload) override;
    void unloadScreenFolder(std::int32_t folder) override;
    layouts::ObjectHandle findById(std::int32_t id) override;
    layouts::WidgetHandle findByKey(std::uint32_t key) override;
    bool bindClick(FSceneObject2D& widget, const layouts::ClickDelegate& click) override;
    void refreshText(FScreen&) override {}

    FSceneObject2D* keyed(std::int32_t folder, std::int32_t index) const;
    template <class T>
    T& widget(std::int32_t folder, std::int32_t index) const {
        return dynamic_cast<T&>(*keyed(folder, index));
    }
    std::map<std::int32_t, int> loads;

private:
    ScreenFolderService* m_previous;
    FWidgetFactory m_factory;
    FBuiltInImages m_images;
    std::map<std::int32_t, layouts::ObjectHandle> m_ids;
    std::map<std::uint32_t, layouts::WidgetHandle> m_keys;
};

// What the interactive screens use of the application, recorded.
class RecordingHost : public interactive::InteractiveHost {
public:
    RecordingHost() { m_previous = interactive::installInteractiveHost(this); }
    ~RecordingHost() override { interactive::installInteractiveHost(m_previous); }

    GameSettings* gameSettings() override { return settings; }
    SoundDirector* soundDirector() override { return director; }
    void setDisplayWindowed(bool windowed) override { modeSwitches.push_back(windowed); }
    bool isFullScreen() override { return fullScreen; }
    void setFullScreenFlag(bool on) override { fullScreen = on; }
    void setSeatInputScreen(InteractiveScreen* screen) override { seatScreen = screen; }
    void assignSeatDevices() override { ++deviceAssignments; }
    void restartLoadWorker() override { ++workerRestarts; }
    bool reloadUserData() override {
        ++userDataReloads;
        return true;
    }
    void notifyPlatform() override { ++platformNotices; }
    void showGameScreenPausePanel() override { ++pausePanels; }
    FString versionText() override { return FString::fromUtf8("1.0.7"); }

    GameSettings* settings = nullptr;
    SoundDirector* director = nullptr;
    bool fullScreen = false;
    std::vector<bool> modeSwitches;
    InteractiveScreen* seatScreen = nullptr;
    int deviceAssignments = 0;
    int workerRestarts = 0;
    int userDataReloads = 0;
    int platformNotices = 0;
    int pausePanels = 0;

private:
    interactive::InteractiveHost* m_previous;
};

}  // namespace interactivetest
