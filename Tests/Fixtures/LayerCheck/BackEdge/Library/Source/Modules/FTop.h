// Fixture for the layer check: the top layer may include every layer below it, but Modules may
// not include the folders beside it.
#pragma once
#include "Audio/FSound.h"
#include "Graph/FHigh.h"
#include "Utilities/FLow.h"
