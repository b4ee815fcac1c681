// Fixture for the layer check: a top-layer folder beside Modules may include Modules.
#pragma once
#include "Modules/FTop.h"
