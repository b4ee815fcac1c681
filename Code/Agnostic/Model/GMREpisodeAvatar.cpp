/*
 * Moves the table of computer opponents through a serializer, with the same code for reading and
 * writing, and looks up episodes and opponents by index. The table's serialize walks two nested
 * arrays and hands each opponent's section to that opponent's own serialize. The lookups return
 * references into the table, so a later read, which clears it, leaves them dangling.
 */
#include "Agnostic/Model/GMREpisodeAvatar.h"

#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FDebug.h"
#include "Utilities/FSerializer.h"

#include <string>

namespace {

bool inRange(std::int32_t strength) {
    return strength >= GMREpisodeAvatar::k_minStrength && strength <= GMREpisodeAvatar::k_maxStrength;
}

// Names array elements by position: index 0 gives "_0", index 12 gives "_12".
std::string elementName(std::size_t index) { return "_" + std::to_string(index); }

}  // namespace

void GMREpisodeAvatar::serialize(FSerializer& serializer) {
    gssaved::serializeValue(serializer, "AIxml", m_aiXml);
    serializeInt(serializer, "BuzzerSpeed", m_buzzerSpeed);
    serializeInt(serializer, "QuestionStrength", m_questionStrength);
    serializeInt(serializer, "BigBoardStrength", m_bigBoardStrength);
    gssaved::serializeValue(serializer, "String_Bio", m_stringBio);

    // The checks come after the transfer, so on reading the members already hold the bad value
    // when the error is raised. A default-constructed opponent has strengths of 0 and fails here
    // too.
    if (!inRange(m_questionStrength))
        raiseError(beginError(F_SOURCE_TAG) << "The QuestionStrength is not between 1 and 10.");
    if (!inRange(m_buzzerSpeed)) raiseError(beginError(F_SOURCE_TAG) << "The BuzzerSpeed is not between 1 and 10.");
    if (!inRange(m_bigBoardStrength))
        raiseError(beginError(F_SOURCE_TAG) << "The BigBoardStrength is not between 1 and 10.");
}

void EpisodesTable::serialize(FSerializer& serializer) {
    // Holds the number to write; on reading, beginArray supplies the file's count through the same
    // variable.
    std::int32_t episodes = static_cast<std::int32_t>(m_episodes.size());
    serializer.beginArray("Episodes", episodes);
    if (serializer.m_reading == 1) m_episodes.clear();
    for (std::int32_t e = 0; e < episodes; ++e) {
        const std::string episodeName = elementName(e);
        if (serializer.m_reading == 1) m_episodes.emplace_back();
        // Taken after emplace_back, because growing the vector can move its elements. It stays
        // valid through the inner loop, which grows the episode and not m_episodes.
        GMREpisode& episode = m_episodes[e];
        std::int32_t opponents = static_cast<std::int32_t>(episode.size());
        serializer.beginArray(episodeName.c_str(), opponents);
        for (std::int32_t o = 0; o < opponents; ++o) {
            const std::string opponentName = elementName(o);
            if (serializer.m_reading == 1) episode.emplace_back();
            // An opponent is a section of named values, not a counted array, so -1 is passed and
            // the variable is not used afterwards.
            std::int32_t section = -1;
            serializer.beginArray(opponentName.c_str(), section);
            episode[o].serialize(serializer);
            serializer.endArray(opponentName.c_str());
        }
        serializer.endArray(episodeName.c_str());
    }
    serializer.endArray("Episodes");
}

const GMREpisode& EpisodesTable::episode(std::int32_t showNumber) const {
    if (showNumber < 0 || static_cast<std::size_t>(showNumber) >= m_episodes.size()) {
        raiseError(beginError(F_SOURCE_TAG) << "The show number " << showNumber << " has no episode: "
                                            << "database/AI/GMR_AIs.xml lists " << m_episodes.size() << " episodes.");
    }
    return m_episodes[static_cast<std::size_t>(showNumber)];
}

const GMREpisodeAvatar& EpisodesTable::opponent(std::int32_t showNumber, std::int32_t index) const {
    // A bad show number raises its own error here, before the opponent index is looked at.
    const GMREpisode& opponents = episode(showNumber);
    if (index < 0 || static_cast<std::size_t>(index) >= opponents.size()) {
        raiseError(beginError(F_SOURCE_TAG)
                   << "vector: opponent " << index << " of episode " << showNumber
                   << " is out of range (the episode has " << opponents.size() << " opponents).");
    }
    return opponents[static_cast<std::size_t>(index)];
}
