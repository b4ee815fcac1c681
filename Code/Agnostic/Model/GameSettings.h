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
    // be moved, or cannot be read just now, is not written over (false; the player is told), nor
    // is one a load could not read (the record then holds the defaults, not the player's
    // settings) until a later load reads it. A failed save leaves the record newer than its file
    // until a later one succeeds.
    virtual bool save();
    // Reads "settings.xml"; false (fields unchanged) when it is missing, rejected or empty.
    virtual bool load();
    // A load of the user data: the record is read again, unless it is newer than its file; then
    // it is saved again instead, never read over. A file that cannot be read just now, when the
    // record has never read it, is told to the player each time (the defaults stay in force, and
    // nothing writes over the file until a later load reads it). True when the record and the file
    // agree.
    bool reload();
    bool isNewerThanFile() const { return m_newerThanFile; }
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
    bool m_newerThanFile = false;
    bool m_fileKnown = false;  // a load or a save has settled what the file holds
};
