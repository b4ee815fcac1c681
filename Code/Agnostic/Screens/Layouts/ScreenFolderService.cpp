#include "ScreenFolderService.h"

#include "Utilities/FDebug.h"

#include <atomic>

namespace layouts {
namespace {

std::atomic<ScreenFolderService*> g_service{nullptr};

}  // namespace

ScreenFolderService& screenFolders() {
    ScreenFolderService* service = g_service.load(std::memory_order_acquire);
    if (!service) raiseError(beginError(F_SOURCE_TAG) << messageText(3) << u"\n\n" << "No screen module for the layouts");
    return *service;
}

ScreenFolderService* installScreenFolders(ScreenFolderService* service) {
    return g_service.exchange(service, std::memory_order_acq_rel);
}

}  // namespace layouts
