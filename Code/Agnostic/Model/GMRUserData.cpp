#include "Agnostic/Model/GMRUserData.h"

bool GMRUserData::loadUserData() {
    if (m_settings.isMissing()) m_settings.save();
    if (isSaveFileMissing(m_indexAccess, u"profiles.xml") ||
        m_profileManager.countUsedProfiles() < ProfileManager::k_slots) {
        m_profileManager.loadSlots();
    }
    if (!m_settings.load()) return false;
    return loadSaveFile(m_indexAccess, u"profiles.xml", m_profileManager);
}
