// Fixture for the layer check: a folder the layer table does not list.
#pragma once
#include "Utilities/FBase.h"
