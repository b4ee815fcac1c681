#include "Agnostic/Model/GMRUserData.h"

bool GMRUserData::loadUserData() {
    if (m_settings.isMissing()) m_settings.save();
    if (isSaveFileMissing(m_indexAccess, u"profiles.xml") ||
        m_profileManager.countUsedProfiles() < ProfileManager::k_slots) {
        m_profileManager.loadSlots();
    }
    const bool read = m_settings.load() && loadSaveFile(m_indexAccess, u"profiles.xml", m_profileManager);
    // The index may name a slot that holds no profile (its file rejected, or the index lost while
    // slot 0 is free): a used profile is current whenever there is one.
    m_profileManager.selectUsedSlotWhenCurrentIsFree();
    return read;
}
