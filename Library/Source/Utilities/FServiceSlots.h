// Lower layers name the slot table as FServiceSlots; it is the engine's one table.
#pragma once

#include "Utilities/FEngineServices.h"

using FServiceSlots = FEngineServices;
