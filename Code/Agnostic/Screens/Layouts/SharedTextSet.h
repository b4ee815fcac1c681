#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

#include <string>
#include <tuple>

namespace layouts {

// Texts and pictures shared by every screen that shows pop-up messages, with the computer
// opponents' twenty biographies by name.
class SharedTextSet : public GeneratedAssetSet<6, 280, NameHandleMap> {
public:
    // The biography text of a name such as "Bio_Twins", or a null handle.
    ObjectHandle findBiography(const std::string& name) const { return findNamedHandle(std::get<0>(m_set.maps), name); }
};

}  // namespace layouts
