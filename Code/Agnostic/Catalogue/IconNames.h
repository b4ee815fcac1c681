// Names of the avatar editor's head and clothing icons, row i naming the set's id handle i.
#pragma once

namespace layouts {

constexpr int k_headIconCount = 285;
constexpr int k_clothingIconCount = 341;
extern const char* const k_headIconNames[k_headIconCount];
extern const char* const k_clothingIconNames[k_clothingIconCount];

}  // namespace layouts
