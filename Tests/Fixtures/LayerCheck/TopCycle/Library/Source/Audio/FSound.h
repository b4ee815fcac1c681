// Fixture for the layer check: two top-layer folders that include each other.
#pragma once
#include "Modules/FModule.h"
#include "Video/FMovie.h"
