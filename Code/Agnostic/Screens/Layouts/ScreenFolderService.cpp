#include "ScreenFolderService.h"

#include "ModuleScreenFolders.h"

#include <atomic>

namespace layouts {
namespace {

std::atomic<ScreenFolderService*> g_service{nullptr};

}  // namespace

ScreenFolderService& screenFolders() {
    // Without an installed service the layouts use the engine's screen module.
    static ModuleScreenFolders engineScreens;
    ScreenFolderService* service = g_service.load(std::memory_order_acquire);
    return service ? *service : engineScreens;
}

ScreenFolderService* installScreenFolders(ScreenFolderService* service) {
    return g_service.exchange(service, std::memory_order_acq_rel);
}

}  // namespace layouts
