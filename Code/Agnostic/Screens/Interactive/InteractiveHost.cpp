#include "InteractiveHost.h"

#include <atomic>

namespace interactive {
namespace {

std::atomic<InteractiveHost*> g_host{nullptr};

InteractiveHost& nullHost() {
    static InteractiveHost host;
    return host;
}

}  // namespace

InteractiveHost& interactiveHost() {
    InteractiveHost* host = g_host.load(std::memory_order_acquire);
    return host ? *host : nullHost();
}

InteractiveHost* installInteractiveHost(InteractiveHost* host) { return g_host.exchange(host, std::memory_order_acq_rel); }

}  // namespace interactive
