#include "Agnostic/Model/ProfileManager.h"

#include "Agnostic/Model/GMRUserData.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FLog.h"
#include "Utilities/FXmlSerializer.h"

namespace {

const char16_t k_indexFile[] = u"profiles.xml";

FString slotFileName(std::int32_t index) { return u"p" + FString::fromAscii(std::to_string(index)) + u".xml"; }

}  // namespace

ProfileManager::ProfileManager(GMRUserData* owner) : m_owner(owner) { m_slots.fill(GMRPlayerProfile(owner)); }

void ProfileManager::serialize(FSerializer& serializer) {
    serializeInt(serializer, "CurrentProfileId", m_currentProfileId);
    gssaved::serializeValue(serializer, "Profiles", m_profiles);
}

bool ProfileManager::save() {
    m_indexNewerThanFile = !saveSaveFile(m_owner->indexAccess(), k_indexFile, *this);
    return !m_indexNewerThanFile;
}

GMRPlayerProfile* ProfileManager::selectSlot(std::int32_t index) {
    // An index outside the slots is neither stored nor saved: an index file naming no slot would
    // leave every later start without a current profile, and a range error ends the run.
    if (index < 0 || index >= k_slots) {
        F_LOG(Warn) << "there is no profile slot " << index;
        return nullptr;
    }
    m_currentProfileId = index;
    save();
    return &m_slots[index];
}

bool ProfileManager::loadPrizeLists(const FString& name) {
    FEngine* engine = FEngine::instance();
    auto* files = engine ? engine->service<FFileSystemService>(FEngine::k_slotFileSystem) : nullptr;
    if (!files) return false;
    const FInStreamPtr stream = makeAsyncResult<FInStreambuf>();
    files->open(stream, name);
    if (!FAsyncResult::wait(stream)) {
        F_LOG(Warn) << "no prize file " << name;
        return false;
    }
    std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(stream);
    if (!reader) return false;
    std::vector<GSPrizeList> lists;
    gssaved::serializeValue(*reader, "Events", lists);
    m_prizeLists = std::move(lists);
    return true;
}

bool ProfileManager::loadSlots() {
    GSLoadWorker& worker = m_owner->profileAccess().worker();
    GSKeptFiles files;
    LoadReport report;
    bool written = true;
    std::vector<FString> unwritten;
    bool nested = false;
    {
        // A failed write does not end the loading: the profiles of the slots after it would be
        // missing from the game. A full disk fails every write: the player hears of it once,
        // after every slot is read (or after the whole load of the user data around it).
        const GSLoadWorker::FailedWrites failed(worker);
        nested = failed.nested();
        for (std::int32_t i = 0; i < k_slots; ++i) written = loadSlot(i, files, report) && written;
        if (m_indexNewerThanFile) {
            written = save() && written;
        } else if (const GSReadResult::State state = loadSaveFileState(m_owner->indexAccess(), k_indexFile, *this);
                   state != GSReadResult::k_verified &&
                   keepAsideUnreadable(m_owner->indexAccess().worker(), k_indexFile, state, files)) {
            written = save() && written;
        }
        // A rejected file leaves its profile out of play unless the profile left it for another
        // slot (the index, now read, says which).
        for (std::int32_t i : report.leftOut) report.notInPlay = report.notInPlay || !m_profiles.count(i);
        written = settleMovedProfiles() && written;
        unwritten = failed.names();
    }
    tellReport(files, report);
    if (!unwritten.empty() && !nested) {
        F_LOG(Warn) << static_cast<int>(unwritten.size()) << " profile files could not be written";
        tellUnwritten(worker, u"Some player profile files", unwritten);
    }
    return written;
}

bool ProfileManager::loadSlot(std::int32_t i, GSKeptFiles& files, LoadReport& report) {
    GSLoadWorker& worker = m_owner->profileAccess().worker();
    GMRPlayerProfile& profile = m_slots[i];
    const FString file = slotFileName(i);
    profile.setFile(file);
    // A profile already live in this slot (a later load in this run) is the player's: its file is
    // never read over it when older, nor when held.
    const bool live = m_read[i] && !profile.isEmptySlot();
    if (mustSaveRatherThanRead(i)) return saveAgain(i, report);
    const GSReadResult::State state = loadSaveFileState(m_owner->profileAccess(), file, profile);
    if (state == GSReadResult::k_verified) {
        // A slot always saves into its own file, whatever name the file recorded.
        profile.setFile(file);
        m_read[i] = true;
        // A profile owns what it wears (those saved before that rule may lack it).
        if (!profile.isEmptySlot() && profile.unlockWornItems())
            F_LOG(Default) << "the profile in slot " << i << " owns the items it wears";
        return true;
    }
    // A file that cannot be read just now changes nothing for the profile in play: it is the
    // newer copy, and the file is left as it is.
    if (live && state == GSReadResult::k_unreadable) return true;
    const std::size_t told = files.count();
    if (!keepAsideUnreadable(worker, file, state, files)) {
        if (live) return saveInPlay(i, report);  // held: the profile goes to another slot
        // The file stays as it is: the slot is empty in memory only, and not offered.
        profile.markEmpty();
        m_read[i] = false;
        if (files.count() > told) report.leftOut.push_back(i);
        return true;
    }
    m_read[i] = true;
    if (live) {
        F_LOG(Warn) << "the file of the profile in slot " << i << " could not be read: it is written again";
        report.savedAgain = report.savedAgain || files.count() > told;
        return profile.save();
    }
    if (files.count() > told) report.leftOut.push_back(i);
    // An empty slot, written once: a failed write leaves it free for a new profile, whose save
    // writes the file then.
    profile.markEmpty();
    return profile.save();
}

bool ProfileManager::mustSaveRatherThanRead(std::int32_t i) const {
    const GMRPlayerProfile& profile = m_slots[i];
    return m_read[i] && (profile.isNewerThanFile() ||
                         (!profile.isEmptySlot() && m_owner->profileAccess().worker().blocksWrites(slotFileName(i))));
}

bool ProfileManager::saveAgain(std::int32_t i, LoadReport& report) {
    // A held file may read again (the player put a copy back): its hold ends, and the profile in
    // play, the newest, is saved over it rather than moved.
    GSLoadWorker& worker = m_owner->profileAccess().worker();
    if (!m_slots[i].isEmptySlot() && worker.blocksWrites(slotFileName(i))) worker.readVerified(slotFileName(i));
    return saveInPlay(i, report);
}

bool ProfileManager::saveInPlay(std::int32_t i, LoadReport& report) {
    GMRPlayerProfile& profile = m_slots[i];
    const FString file = slotFileName(i);
    GSLoadWorker& worker = m_owner->profileAccess().worker();
    if (!worker.blocksWrites(file)) return profile.save();
    if (profile.isEmptySlot()) return false;  // a delete that cannot be written: the file stays held
    // Its own file is damaged and cannot be moved aside: the profile is written where the next
    // start reads it back, and the held file stays where it is, its slot out of play.
    for (std::int32_t j = 0; j < k_slots; ++j) {
        if (j == i || !isFree(j)) continue;
        GMRPlayerProfile moved = profile;
        moved.setFile(slotFileName(j));
        // A save whose last step failed left its new pair, which the next read takes: the
        // profile is in that slot from now on (newer than its file, so saved again).
        if (!moved.save() && !worker.newPairStands(moved.getFile())) break;
        F_LOG(Warn) << "the profile in slot " << i << " cannot be saved in " << file << ": it moves to slot " << j;
        m_slots[j] = moved;
        m_read[j] = true;
        // The index records the move: the held file holds an older copy of the profile, which
        // no later load lists beside it, in this run or the next.
        m_profiles[i] = profile.getProfileName();
        profile.markEmpty();
        m_read[i] = false;
        if (m_currentProfileId == i) m_currentProfileId = j;
        m_indexNewerThanFile = true;
        report.moved.push_back(moved.getProfileName() + u" is saved in " + moved.getFile() + u" from now on.");
        return true;
    }
    report.moved.push_back(profile.getProfileName() +
                           u" could not be saved elsewhere:\nit is in play until the game ends.");
    return false;
}

bool ProfileManager::settleMovedProfiles() {
    bool written = true;
    bool changed = false;
    for (auto record = m_profiles.begin(); record != m_profiles.end();) {
        GMRPlayerProfile* profile = slot(record->first);
        if (profile && !m_read[static_cast<std::size_t>(record->first)]) {
            ++record;  // its file is still held or unreadable
            continue;
        }
        if (profile && profile->getProfileName() == record->second) {
            F_LOG(Warn) << "the file of slot " << record->first
                        << " holds an older copy of a profile saved in another slot since: the slot is emptied";
            // Nothing of the copy stays for the next profile made in the slot.
            const FString file = profile->getFile();
            *profile = GMRPlayerProfile(m_owner);
            profile->setFile(file);
            profile->markEmpty();
            written = profile->save() && written;
        }
        if (profile && profile->isEmptySlot() && profile->isNewerThanFile()) {
            ++record;  // the copy is still in the file: the next load empties it again
            continue;
        }
        record = m_profiles.erase(record);
        changed = true;
    }
    if (changed) written = save() && written;
    return written;
}

bool ProfileManager::saveAgainNewerThanFiles() {
    LoadReport report;
    bool written = true;
    for (std::int32_t i = 0; i < k_slots; ++i)
        if (mustSaveRatherThanRead(i)) written = saveAgain(i, report) && written;
    if (m_indexNewerThanFile) written = save() && written;
    tellReport({}, report);
    return written;
}

bool ProfileManager::reloadIndex() {
    return m_indexNewerThanFile ? save() : loadSaveFile(m_owner->indexAccess(), k_indexFile, *this);
}

void ProfileManager::tellReport(const GSKeptFiles& files, const LoadReport& report) {
    if (files.empty() && report.moved.empty()) return;
    FString outcome;
    for (const FString& line : report.moved) outcome += line + u"\n";
    if (report.notInPlay) outcome += u"The game goes on without them.\n";
    if (report.savedAgain) outcome += u"The profiles in play were saved again.\n";
    if (outcome.empty()) outcome = u"The game goes on.\n";
    outcome.pop_back();
    GSLoadWorker& worker = m_owner->profileAccess().worker();
    if (!files.empty()) {
        tellKeptAside(worker, u"Some saved player profiles", files, outcome);
        return;
    }
    worker.tell(u"Damaged files that cannot be moved aside\nstand in the way of profiles in play.\n" + outcome);
}

bool ProfileManager::selectUsedSlotWhenCurrentIsFree() {
    if (isSlotUsed(m_currentProfileId) || countUsedProfiles() == 0) return false;
    F_LOG(Default) << "the current profile slot " << m_currentProfileId << " is empty: the first used slot is current";
    selectSlot(findNthUsedSlot(0));
    return true;
}

// An index outside the slots answers none rather than a range error that would end the run.
GMRPlayerProfile* ProfileManager::getCurrentProfile() { return slot(m_currentProfileId); }

GMRPlayerProfile* ProfileManager::slot(std::int32_t index) {
    return index >= 0 && index < k_slots ? &m_slots[index] : nullptr;
}

std::int32_t ProfileManager::countUsedProfiles() const {
    std::int32_t used = 0;
    for (const GMRPlayerProfile& profile : m_slots) used += profile.isEmptySlot() ? 0 : 1;
    return used;
}

bool ProfileManager::isSlotUsed(std::int32_t index) const {
    return index >= 0 && index < k_slots && !m_slots[index].isEmptySlot();
}

std::int32_t ProfileManager::findNthUsedSlot(std::int32_t n) const {
    for (std::int32_t i = 0; i < k_slots; ++i) {
        if (!m_slots[i].isEmptySlot() && n-- == 0) return i;
    }
    return 0;
}

bool ProfileManager::createProfile(const FString& name, const AvatarVisualRecord& look, const GSPrizeList& unlocks) {
    // The name is what the player typed: one over the limit is refused like a name in use
    // rather than raised, since a raised error would end the run.
    if (name.size() > k_maxNameLength) {
        F_LOG(Warn) << "[Create] User profile name can not have more then " << static_cast<int>(k_maxNameLength)
                    << " characters.";
        return false;
    }
    for (const GMRPlayerProfile& profile : m_slots) {
        if (profile.getProfileName() == name) return false;
    }
    for (std::int32_t i = 0; i < k_slots; ++i) {
        if (!isFree(i)) continue;
        GMRPlayerProfile& profile = m_slots[i];
        const GMRPlayerProfile before = profile;
        const std::int32_t current = m_currentProfileId;
        // Emptied as a reset does, then made whole (its name, its look, what it owns) and written
        // once: a file of the profile never holds less.
        profile.markEmpty();
        profile.setProfileName(name);
        profile.getAvatarVisual() = look;
        profile.getAvatarVisual().m_name = name;
        profile.unlockOutfits(unlocks);
        profile.unlockWornItems();
        m_currentProfileId = i;
        // A record of a profile that left the slot ends: the slot's file holds the new one.
        const auto record = m_profiles.find(i);
        const FString left = record == m_profiles.end() ? FString() : record->second;
        if (record != m_profiles.end()) m_profiles.erase(record);
        if (profile.save()) return true;
        // A save that failed only at its end left its new pair, which the next read takes: the
        // profile is made (newer than its file, so the next load saves it again).
        if (m_owner->profileAccess().worker().newPairStands(profile.getFile())) return true;
        // A profile that could not be written is not made (the player is told by the save): the
        // slot and the current profile are as they were, and Create may be pressed again.
        profile = before;
        m_currentProfileId = current;
        if (!left.empty()) m_profiles[i] = left;
        return false;
    }
    save();
    return false;
}

bool ProfileManager::isFree(std::int32_t index) const {
    const GMRPlayerProfile& profile = m_slots[index];
    return m_read[index] && profile.isEmptySlot() && !m_owner->profileAccess().worker().blocksWrites(profile.getFile());
}

GSPrizeList ProfileManager::prizesForGender(std::int32_t list, bool male) const {
    GSPrizeList prizes;
    if (list < 0 || static_cast<std::size_t>(list) >= m_prizeLists.size()) return prizes;
    for (const GSPrizeEntry& entry : m_prizeLists[list]) {
        if (entry.m_male == male) prizes.push_back(entry);
    }
    return prizes;
}
