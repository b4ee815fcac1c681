#include "Agnostic/Model/GameSettings.h"

#include "Agnostic/Model/GMRUserData.h"
#include "PlayerData/GSSavedContainers.h"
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
    // A file on disk that this program rejects (damaged, or saved with other salts) is never
    // written over: the first save keeps it aside and tells the player where.
    GameSettings stored(*this);
    if (!stored.GameSettings::load()) {
        GSLoadWorker& worker = m_owner->settingsAccess().worker();
        GSKeptFiles files;
        const bool free = keepAsideUnreadable(worker, k_settingsFile, files);
        if (!files.empty())
            tellKeptAside(worker, u"The saved settings", files,
                          free ? u"The settings are saved afresh." : u"Changed settings are not saved.");
        if (!free) return false;
    }
    return saveSaveFile(m_owner->settingsAccess(), k_settingsFile, *this);
}

bool GameSettings::load() { return loadSaveFile(m_owner->settingsAccess(), k_settingsFile, *this); }

bool GameSettings::isMissing() { return isSaveFileMissing(m_owner->settingsAccess(), k_settingsFile); }
