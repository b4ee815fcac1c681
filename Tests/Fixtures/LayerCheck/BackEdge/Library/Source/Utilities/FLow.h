// Fixture for the layer check: a utility that includes the graph layer above it.
#pragma once
#include "Graph/FHigh.h"
