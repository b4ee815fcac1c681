// Fixture for the layer check: a header in Modules outside its listed sub-folders.
#pragma once
