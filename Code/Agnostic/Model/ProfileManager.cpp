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

bool ProfileManager::save() { return saveSaveFile(m_owner->indexAccess(), k_indexFile, *this); }

GMRPlayerProfile* ProfileManager::selectSlot(std::int32_t index) {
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
    bool written = true;
    bool lost = false;  // a profile of a file kept aside or held is not in play
    std::vector<FString> unwritten;
    {
        // A full disk fails every write: the player hears of it once, after every slot is read.
        const GSLoadWorker::FailedWrites failed(worker);
        for (std::int32_t i = 0; i < k_slots; ++i) {
            GMRPlayerProfile& profile = m_slots[i];
            const FString file = slotFileName(i);
            profile.setFile(file);
            m_read[i] = true;
            if (loadSaveFile(m_owner->profileAccess(), file, profile)) {
                // A slot always saves into its own file, whatever name the file recorded.
                profile.setFile(file);
                continue;
            }
            // A profile already live in this slot (a later load in this run) is the player's: its
            // file is written again whole rather than the slot emptied.
            const bool live = !profile.isEmptySlot();
            const std::size_t told = files.kept.size() + files.held.size();
            const bool free = keepAsideUnreadable(worker, file, files);
            // Only a live profile whose file was moved aside is written again.
            lost = lost || ((!live || !free) && files.kept.size() + files.held.size() > told);
            if (!free) {
                // The file stays as it is: an empty slot is empty in memory only, and not offered.
                if (!live) profile.markEmpty();
                continue;
            }
            if (live) {
                F_LOG(Warn) << "the file of the profile in slot " << i << " could not be read: it is written again";
                written = profile.save() && written;
                continue;
            }
            if (profile.save()) {
                profile.reset();
            } else {
                written = false;
                profile.markEmpty();
            }
        }
        const std::size_t told = files.kept.size() + files.held.size();
        if (!loadSaveFile(m_owner->indexAccess(), k_indexFile, *this) &&
            keepAsideUnreadable(m_owner->indexAccess().worker(), k_indexFile, files))
            written = save() && written;
        lost = lost || files.kept.size() + files.held.size() > told;
        unwritten = failed.names();
    }
    if (!files.empty())
        tellKeptAside(worker, u"Some saved player profiles", files,
                      lost ? u"The game goes on without them." : u"The profiles in play were saved again.");
    if (!unwritten.empty()) {
        F_LOG(Warn) << static_cast<int>(unwritten.size()) << " profile files could not be written";
        tellUnwritten(worker, u"Some player profile files", unwritten,
                      u"The game goes on; what is not written\nis not kept after it ends.");
    }
    return written;
}

bool ProfileManager::selectUsedSlotWhenCurrentIsFree() {
    if (isSlotUsed(m_currentProfileId) || countUsedProfiles() == 0) return false;
    F_LOG(Default) << "the current profile slot " << m_currentProfileId << " is empty: the first used slot is current";
    selectSlot(findNthUsedSlot(0));
    return true;
}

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

bool ProfileManager::createProfile(const FString& name) {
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
        profile.reset();
        profile.setProfileName(name);
        m_currentProfileId = i;
        return profile.save();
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
