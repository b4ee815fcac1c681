// Fixture for the layer check: an engine header that includes the game above it.
#pragma once
#include "Agnostic/Model/Rules.h"
