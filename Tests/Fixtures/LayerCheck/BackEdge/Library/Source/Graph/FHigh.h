// Fixture for the layer check: a graph header that may include the utilities below it.
#pragma once
#include "Utilities/FLow.h"
