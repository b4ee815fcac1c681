// Fixture for the layer check: a model header that includes the show above it, and the engine.
#pragma once
#include "Agnostic/Screens/Show/Board.h"
#include "Utilities/FBase.h"
