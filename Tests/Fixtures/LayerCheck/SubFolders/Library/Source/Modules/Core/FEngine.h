// Fixture for the layer check: the lower sub-folder of Modules includes the upper one.
#pragma once
#include "Modules/Application/FApp.h"
#include "Utilities/FLow.h"
