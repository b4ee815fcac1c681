// Fixture for the layer check: a utility below every other folder.
#pragma once
