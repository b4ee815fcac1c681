/*
 * Helpers the start-up screens share: screen requests, the id kept for the loading screen, key
 * matching and end handlers.
 */
#include "Agnostic/Screens/Startup/StartupScreen.h"

#include "Modules/FApplicationService.h"
#include "Utilities/FLog.h"

#include <atomic>

namespace startup {
namespace {

std::atomic<std::int32_t> g_nextScreenId{k_mainMenuScreen};

}  // namespace

void requestScreen(std::int32_t id) {
    if (auto* application = getService<FApplicationService>(FEngine::k_slotApplication)) application->setScreen(id);
}

std::int32_t nextScreenId() { return g_nextScreenId.load(); }

void setNextScreenId(std::int32_t id) { g_nextScreenId = id; }

void handOverThroughLoading(std::int32_t nextId) {
    // Stored before the request, since the loading screen reads it on its first update.
    setNextScreenId(nextId);
    requestScreen(k_loadingScreen);
}

void logScreenUp(std::int32_t id) { F_LOG(Default) << "start-up screen " << id << " up"; }

bool keysMatch(std::int32_t a, std::int32_t b) {
    if (a == b) return true;
    constexpr std::int32_t k_pairs[][2] = {{4, 17}, {6, 8}, {5, 18}};
    // Pairs match in either order: 4 with 17 and 17 with 4; 19 is in no pair, so it matches only
    // itself.
    for (const auto& pair : k_pairs)
        if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0])) return true;
    return false;
}

void setEndHandler(FEffect2D& effect, const EndHandler& handler) {
    // Removed first so that setting the same handler at each activation does not make it run
    // twice.
    effect.removeEndListener(handler);
    effect.addEndListener(handler);
}

}  // namespace startup
