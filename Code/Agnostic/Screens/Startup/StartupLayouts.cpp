/*
 * Loads the loading screen's own folder at construction; a reload takes the shared texts first,
 * then that folder.
 */
#include "StartupLayouts.h"

namespace layouts {

LoadingScreenLayout::LoadingScreenLayout() { loadOwnFolder(this, m_layout); }
LoadingScreenLayout::~LoadingScreenLayout() = default;
void LoadingScreenLayout::reloadScreenFiles(std::int32_t language) {
    SharedTextSet::reloadScreenFiles(language);
    reloadOwnFolder(*this, m_layout, k_folder, language);
}

}  // namespace layouts
