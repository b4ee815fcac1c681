/*
 * Looks names up with find, so an unknown name gives nullopt or a null handle and adds no entry to
 * the map.
 */
#include "Agnostic/Screens/Layouts/AssetSet.h"

namespace layouts {

std::optional<std::int16_t> findNamedId(const NameIdMap& map, const std::string& name) {
    const auto found = map.find(name);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

ObjectHandle findNamedHandle(const NameHandleMap& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() ? ObjectHandle() : found->second;
}

}  // namespace layouts
