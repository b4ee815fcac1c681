// The computer opponents by episode: one GMREpisodeAvatar per opponent (its avatar file, its
// three strengths and the name of its biography text) and the table of episodes the game model
// keeps. The table is read from "database/AI/GMR_AIs.xml": under "root", the array "Episodes",
// one array per episode ("_0", "_1", ...), one section per opponent holding "AIxml",
// "BuzzerSpeed", "QuestionStrength", "BigBoardStrength" and "String_Bio".
//
// Threads: the thread that owns the game model.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>
#include <vector>

class FSerializer;
class GMRGameModel;

class GMREpisodeAvatar {
public:
    static constexpr std::int32_t k_minStrength = 1;
    static constexpr std::int32_t k_maxStrength = 10;

    GMREpisodeAvatar() = default;
    GMREpisodeAvatar(const GMREpisodeAvatar&) = default;
    GMREpisodeAvatar& operator=(const GMREpisodeAvatar&) = default;
    virtual ~GMREpisodeAvatar() = default;

    // Reads or writes the five values, then checks the strengths in both directions: an
    // engine error names the first one outside 1..10 (QuestionStrength, then BuzzerSpeed, then
    // BigBoardStrength).
    virtual void serialize(FSerializer& serializer);

    FString m_aiXml;  // the opponent's avatar description, relative to the data root
    std::int32_t m_buzzerSpeed = 0;
    std::int32_t m_questionStrength = 0;
    std::int32_t m_bigBoardStrength = 0;
    FString m_stringBio;  // the name of the opponent's biography among the shared texts
};

using GMREpisode = std::vector<GMREpisodeAvatar>;

class EpisodesTable {
public:
    explicit EpisodesTable(GMRGameModel* owner = nullptr) : m_owner(owner) {}
    EpisodesTable(const EpisodesTable&) = default;
    EpisodesTable& operator=(const EpisodesTable&) = default;
    virtual ~EpisodesTable() = default;

    // Reads (replacing every episode held) or writes the "Episodes" array.
    virtual void serialize(FSerializer& serializer);

    // The episode a show number plays; raises a clear engine error for a show number outside
    // the table.
    const GMREpisode& episode(std::int32_t showNumber) const;
    // Opponent `index` of an episode; raises the vector range error past the episode's end.
    const GMREpisodeAvatar& opponent(std::int32_t showNumber, std::int32_t index) const;

    std::vector<GMREpisode> m_episodes;
    GMRGameModel* m_owner;
};
