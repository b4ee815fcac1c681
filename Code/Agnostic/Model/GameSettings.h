// GameSettings: the game's one settings record (three volumes, full screen, the prize list of a
// hidden code word, the last question asked), saved as "settings.xml" with its integrity file.
// The thread that owns the game model (the application module's thread after start-up).
#pragma once

#include <cstdint>

class FSerializer;
class GMRUserData;

class GameSettings {
public:
    explicit GameSettings(GMRUserData* owner) : m_owner(owner) {}
    GameSettings(const GameSettings&) = default;
    GameSettings& operator=(const GameSettings&) = default;
    virtual ~GameSettings() = default;

    // "musicVolume", "fxVolume", "voiceVolume", "isFullScreen", "unlock", "currentQuestionId".
    // A stored volume outside 16 bits leaves the field as it was and clears the status flag.
    virtual void serialize(FSerializer& serializer);
    // Writes "settings.xml" and its integrity file; true when written. A file there that load
    // rejects is first kept aside as "settings.xml.corrupt" (the player is told); one that cannot
    // be moved is not written over (false; the player is told the first time).
    virtual bool save();
    // Reads "settings.xml"; false (fields unchanged) when it is missing, rejected or empty.
    virtual bool load();
    // True when the data folder holds no "settings.xml" (the integrity file is not looked at).
    virtual bool isMissing();
    virtual void setCurrentQuestionId(std::int32_t id) { m_currentQuestionId = id; }
    virtual std::int32_t getCurrentQuestionId() { return m_currentQuestionId; }

    std::int16_t m_musicVolume = 35;
    std::int16_t m_fxVolume = 35;
    std::int16_t m_voiceVolume = 35;
    bool m_isFullScreen = true;
    std::int32_t m_unlock = -1;
    std::int32_t m_currentQuestionId = -1;

private:
    GMRUserData* m_owner;
};
