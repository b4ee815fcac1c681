// Fixture for the layer check: Modules may not include the folders beside it.
#pragma once
#include "Utilities/FBase.h"
