#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

#include <string>
#include <tuple>

namespace layouts {

// The avatar editor's head icons, by id and by name.
class HeadIconSet : public GeneratedAssetSet<11, 285, NameHandleMap> {
public:
    // The icon of a head's name, or a null handle.
    ObjectHandle findHeadIcon(const std::string& name) const { return findNamedHandle(std::get<0>(m_set.maps), name); }
};

}  // namespace layouts
