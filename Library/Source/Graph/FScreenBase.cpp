/*
 * Finds the application module by casting the service in the application slot to FScreenHost, and
 * forwards the screens' cache and sound requests to it; without such a host the requests do
 * nothing.
 */
#include "Graph/FScreenBase.h"

#include "Graph/FScreenHost.h"
#include "Utilities/FEngineServices.h"

FScreenHost* FScreenHost::instance() {
    return dynamic_cast<FScreenHost*>(getService<FEngineInterface>(FEngineServices::k_slotApplication));
}

void FScreenBase::dropCachedScreens() {
    if (FScreenHost* host = FScreenHost::instance()) host->clearScreenCache();
}

void FScreenBase::playUiSound(FSharedPtr<FSoundAsset> sound) {
    if (FScreenHost* host = FScreenHost::instance()) host->playUiSound(std::move(sound));
}

void FScreenBase::stopUiSounds() {
    if (FScreenHost* host = FScreenHost::instance()) host->stopUiSounds();
}
