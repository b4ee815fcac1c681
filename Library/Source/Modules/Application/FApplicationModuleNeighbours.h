// What the application module asks of services published by other subsystems: the audio
// service's voices for interface sounds, and the world connection's sink that sees every network
// event before the current screen does. Their modules implement these interfaces; while a slot
// is empty the module goes without.
#pragma once

#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FAudioModuleService.h"
#include "Modules/Core/FEngine.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>

// The world connection's receiver of network events (slot 47). Application thread.
using FWorldNetworkSink = FNetworkEventReceiver<FEngine::k_slotWorldNetworkSink>;
