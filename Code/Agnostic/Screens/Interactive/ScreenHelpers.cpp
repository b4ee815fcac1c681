#include "Agnostic/Screens/Interactive/ScreenHelpers.h"

#include "Agnostic/Screens/Interactive/InteractiveHost.h"
#include "Modules/Core/FApplicationService.h"
#include "Utilities/FLog.h"

namespace startup {

void requestScreen(std::int32_t id) {
    if (const FServiceUse<FApplicationService> application(FEngine::k_slotApplication); application)
        application->setScreen(id);
}

std::int32_t nextScreenId() { return interactive::interactiveHost().nextScreenId(); }

void setNextScreenId(std::int32_t id) { interactive::interactiveHost().setNextScreenId(id); }

void handOverThroughLoading(std::int32_t nextId) {
    setNextScreenId(nextId);
    requestScreen(k_loadingScreen);
}

void logScreenUp(std::int32_t id) { F_LOG(Default) << "start-up screen " << id << " up"; }

void setEndHandler(FEffect2D& effect, const EndHandler& handler) {
    effect.removeEndListener(handler);
    effect.addEndListener(handler);
}

}  // namespace startup
