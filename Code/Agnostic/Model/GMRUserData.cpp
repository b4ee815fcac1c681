#include "Agnostic/Model/GMRUserData.h"

#include "Utilities/FLog.h"

bool GMRUserData::loadUserData() {
    bool read = false;
    std::vector<FString> unwritten;
    {
        // The saves that fail in the whole load are told once, at its end.
        const GSLoadWorker::FailedWrites failed(m_worker);
        if (m_settings.isMissing()) m_settings.save();
        if (isSaveFileMissing(m_indexAccess, u"profiles.xml") ||
            m_profileManager.countUsedProfiles() < ProfileManager::k_slots) {
            m_profileManager.loadSlots();
        } else {
            m_profileManager.saveAgainNewerThanFiles();
        }
        // What is newer than its file (its last save failed) is saved again, never read over.
        read = m_settings.reload() && m_profileManager.reloadIndex();
        // The index may name a slot that holds no profile (its file rejected, or the index lost
        // while slot 0 is free): a used profile is current whenever there is one.
        m_profileManager.selectUsedSlotWhenCurrentIsFree();
        unwritten = failed.names();
    }
    if (!unwritten.empty()) {
        F_LOG(Warn) << static_cast<int>(unwritten.size()) << " saved files could not be written";
        tellUnwritten(m_worker, u"Some saved files", unwritten);
    }
    return read;
}

bool GMRUserData::recordShowEnd(std::int32_t show, bool won, std::int32_t winnings) {
    GMRPlayerProfile* profile = m_profileManager.getCurrentProfile();
    if (!profile || profile->isEmptySlot()) return false;
    profile->m_hasASaveGame = false;
    bool unlocked = false;
    if (won) {
        profile->storeShowRecord(show, winnings, true);
        const bool counted = profile->m_informationSave.count(GSPlayerProfile::k_unlockedShows) != 0;
        if (counted && show + 1 == profile->getSavedInformation()) {
            profile->unlockOutfits(m_profileManager.prizesForGender(show + 1, profile->getAvatarVisual().isMale()));
            profile->incrementShowCounter();
            unlocked = true;
        }
    }
    if (!profile->save()) F_LOG(Warn) << "the profile could not be saved at the end of the show";
    return unlocked;
}
