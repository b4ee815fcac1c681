// Fixture for the layer check: a folder built on by its parent's name may include each of its sub-folders.
#pragma once
#include "Modules/Application/FApp.h"
#include "Modules/Core/FEngine.h"
