// Fixture for the layer check: two top-layer folders that include each other.
#pragma once
#include "Audio/FSound.h"
#include "Utilities/FBase.h"
