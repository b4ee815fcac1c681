// FPngModule: the module of the PNG decoder. It starts in group 2 and does nothing else; the
// decoding is the PNG image loader's (ImageAssetLoader).
#pragma once

#include "Modules/Core/FModule.h"

class FPngModule : public FModule {
public:
    int startGroup() const override { return 2; }
};
