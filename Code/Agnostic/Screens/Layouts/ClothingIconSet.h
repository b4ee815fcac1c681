#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

#include <string>
#include <tuple>

namespace layouts {

// The avatar editor's clothing icons, by id and by name.
class ClothingIconSet : public GeneratedAssetSet<20, 341, NameHandleMap> {
public:
    // The icon of a clothing item's name, or a null handle.
    ObjectHandle findClothingIcon(const std::string& name) const {
        return findNamedHandle(std::get<0>(m_set.maps), name);
    }
};

}  // namespace layouts
