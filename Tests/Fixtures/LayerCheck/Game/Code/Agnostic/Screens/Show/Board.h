// Fixture for the layer check: the show may include the model below it.
#pragma once
#include "Agnostic/Model/Rules.h"
