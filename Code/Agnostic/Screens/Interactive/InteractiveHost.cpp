#include "InteractiveHost.h"

#include "Agnostic/GMRApplication.h"
#include "Agnostic/GameProgram.h"
#include "Graph/FGraphicsService.h"
#include "Modules/FEngine.h"

#include <atomic>

namespace interactive {
namespace {

std::atomic<InteractiveHost*> g_host{nullptr};

// The host of a run: the running application object, its game model and the graphics service.
// Without an application object it does what the do-nothing host does.
class ApplicationHost final : public InteractiveHost {
public:
    GameSettings* gameSettings() override {
        GMRApplication* application = GMRApplication::instance();
        return application ? &application->gameModel().settings() : nullptr;
    }
    SoundDirector* soundDirector() override {
        GMRApplication* application = GMRApplication::instance();
        return application ? application->gameModel().soundDirector() : nullptr;
    }
    void setDisplayWindowed(bool windowed) override {
        if (auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics))
            graphics->setWindowMode(windowed ? GMRApplication::k_windowedMode : GMRApplication::k_fullScreenMode);
    }
    bool isFullScreen() override {
        GMRApplication* application = GMRApplication::instance();
        return application && application->isFullScreen();
    }
    void setFullScreenFlag(bool on) override {
        if (GMRApplication* application = GMRApplication::instance()) application->setFullScreen(on);
    }
    void setSeatInputScreen(InteractiveScreen* screen) override {
        if (GMRApplication* application = GMRApplication::instance())
            application->gameModel().seatInput().setCurrentScreen(screen);
    }
    void assignSeatDevices() override {
        if (GMRApplication* application = GMRApplication::instance())
            application->gameModel().seatInput().assignDevices();
    }
    bool reloadUserData() override {
        GMRApplication* application = GMRApplication::instance();
        if (!application) return false;
        application->gameModel().loadUserData();
        return true;
    }
    FString versionText() override {
        const FSharedPtr<FString> version = GameVersion();
        return version ? *version : FString();
    }
};

InteractiveHost& applicationHost() {
    static ApplicationHost host;
    return host;
}

}  // namespace

InteractiveHost& interactiveHost() {
    InteractiveHost* host = g_host.load(std::memory_order_acquire);
    return host ? *host : applicationHost();
}

InteractiveHost* installInteractiveHost(InteractiveHost* host) {
    return g_host.exchange(host, std::memory_order_acq_rel);
}

}  // namespace interactive
