#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

namespace layouts {

// The game screen's animations and pictures (folder 18).
class GameScreenAssets : public GeneratedAssetSet<18, 4> {};

}  // namespace layouts
