#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

namespace layouts {

// The intro movie and its sound track (folder 16).
class IntroMovieAssets : public GeneratedAssetSet<16, 3> {};

}  // namespace layouts
