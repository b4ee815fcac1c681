/*
 * Chooses the host that serves the screens: an installed one first, then the application's, then a
 * static default, so callers get a reference in each case. Both pointers are only borrowed;
 * nothing here deletes a host.
 */
#include "InteractiveHost.h"

#include "Agnostic/Audio/QuietSoundDirector.h"

#include <atomic>

namespace interactive {
namespace {

std::atomic<InteractiveHost*> g_host{nullptr};
std::atomic<InteractiveHost*> g_applicationHost{nullptr};

}  // namespace

SoundDirector& InteractiveHost::soundDirector() {
    static QuietSoundDirector quiet;
    return quiet;
}

InteractiveHost& interactiveHost() {
    static InteractiveHost none;
    if (InteractiveHost* host = g_host.load(std::memory_order_acquire)) return *host;
    InteractiveHost* application = g_applicationHost.load(std::memory_order_acquire);
    return application ? *application : none;
}

InteractiveHost* installInteractiveHost(InteractiveHost* host) {
    // The previous pointer is returned so that the caller can put it back later.
    return g_host.exchange(host, std::memory_order_acq_rel);
}

void setApplicationHost(InteractiveHost* host) { g_applicationHost.store(host, std::memory_order_release); }

}  // namespace interactive
