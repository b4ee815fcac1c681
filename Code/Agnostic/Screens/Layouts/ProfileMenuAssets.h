#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

namespace layouts {

// The profile menu's pictures (folder 9).
class ProfileMenuAssets : public GeneratedAssetSet<9, 69> {};

}  // namespace layouts
