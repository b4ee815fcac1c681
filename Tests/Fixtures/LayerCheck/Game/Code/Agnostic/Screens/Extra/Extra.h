// Fixture for the layer check: a game folder with no line in the table.
#pragma once
