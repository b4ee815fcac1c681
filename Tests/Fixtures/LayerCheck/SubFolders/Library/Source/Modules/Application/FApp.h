// Fixture for the layer check: the upper sub-folder of Modules may include the lower one.
#pragma once
#include "Modules/Core/FEngine.h"
