#include "Agnostic/Model/GameSettings.h"

#include "Agnostic/Model/GMRUserData.h"
#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FLog.h"
#include "Utilities/FSerializer.h"

#include <limits>
#include <vector>

namespace {

const char16_t k_settingsFile[] = u"settings.xml";

void serializeVolume(FSerializer& serializer, const char* name, std::int16_t& volume) {
    std::int32_t value = volume;
    if (serializer.m_reading == 0) {
        serializer.writeInt(name, value);
        return;
    }
    serializer.readInt(name, value);
    if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max()) {
        volume = static_cast<std::int16_t>(value);
    } else {
        serializer.m_ok = false;
    }
}

}  // namespace

void GameSettings::serialize(FSerializer& serializer) {
    serializeVolume(serializer, "musicVolume", m_musicVolume);
    serializeVolume(serializer, "fxVolume", m_fxVolume);
    serializeVolume(serializer, "voiceVolume", m_voiceVolume);
    gssaved::serializeValue(serializer, "isFullScreen", m_isFullScreen);
    serializeInt(serializer, "unlock", m_unlock);
    serializeInt(serializer, "currentQuestionId", m_currentQuestionId);
}

bool GameSettings::save() {
    if (!m_fileKnown && !isMissing()) {
        // The player's settings are in a file no load could read yet; the record holds the
        // defaults: they do not go over it.
        F_LOG(Warn) << "the settings are not saved: their file has not been read yet";
        m_newerThanFile = true;
        return false;
    }
    // A file on disk that this program rejects (damaged, or saved with other salts) is never
    // written over: the first save keeps it aside and tells the player where.
    GameSettings stored(*this);
    const GSReadResult::State state = loadSaveFileState(m_owner->settingsAccess(), k_settingsFile, stored);
    if (state != GSReadResult::k_verified) {
        GSLoadWorker& worker = m_owner->settingsAccess().worker();
        GSKeptFiles files;
        const bool free = keepAsideUnreadable(worker, k_settingsFile, state, files);
        if (!files.empty())
            tellKeptAside(worker, u"The saved settings", files,
                          free ? u"The settings are saved afresh."
                               : u"Changed settings are saved once that file\ncan be read or moved.");
        if (!free) {
            m_newerThanFile = true;
            return false;
        }
    }
    m_newerThanFile = !saveSaveFile(m_owner->settingsAccess(), k_settingsFile, *this);
    m_fileKnown = m_fileKnown || !m_newerThanFile;
    return !m_newerThanFile;
}

bool GameSettings::load() {
    const GSReadResult::State state = loadSaveFileState(m_owner->settingsAccess(), k_settingsFile, *this);
    if (state != GSReadResult::k_unreadable) m_fileKnown = true;
    return state == GSReadResult::k_verified;
}

bool GameSettings::reload() {
    if (m_newerThanFile && m_fileKnown) return save();
    const bool known = m_fileKnown;
    if (load()) {
        m_newerThanFile = false;  // changes made on the defaults give way to the player's settings
        return true;
    }
    if (!known && !m_fileKnown) {
        // The file is there but could not be read: the defaults stand in until a later load
        // reads it, and the player hears of each load that could not.
        GSLoadWorker& worker = m_owner->settingsAccess().worker();
        GSKeptFiles files;
        keepAsideUnreadable(worker, k_settingsFile, GSReadResult::k_unreadable, files);
        tellKeptAside(worker, u"The saved settings", files,
                      u"The default settings stand in\nuntil that file can be read.");
    }
    return false;
}

bool GameSettings::isMissing() { return isSaveFileMissing(m_owner->settingsAccess(), k_settingsFile); }
