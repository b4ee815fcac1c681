#include "ScreenFileRef.h"

#include "ScreenFolderService.h"

namespace layouts {

void ScreenFileRef::load(FScreen* owner, std::int32_t folder, std::int32_t objectCount, std::int32_t language) {
    m_tracked = 0;
    m_owner = owner;
    m_folder = folder;
    m_objectCount = objectCount;
    ScreenFolderService& service = screenFolders();
    // The module counts the load before it reads anything, so a load that fails part way is
    // unloaded by the release all the same.
    m_loaded = true;
    service.loadScreenFolder(owner, folder, objectCount, language, false);
}

void ScreenFileRef::reload(std::int32_t language) {
    screenFolders().loadScreenFolder(m_owner, m_folder, m_objectCount, language, true);
}

void ScreenFileRef::release() {
    if (m_loaded) {
        m_loaded = false;
        screenFolders().unloadScreenFolder(m_folder);
    }
    untrack();
}

}  // namespace layouts
