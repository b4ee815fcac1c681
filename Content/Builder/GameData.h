// The game's data files: the computer opponents by episode ("database/AI/GMR_AIs.xml") with one
// avatar description per opponent, the guest list with its guests ("Database/Guests/"), and the
// prize lists ("database/UnlockedPrizes/GMR_UnlockPrizes.xml"). Every name, look and strength
// is our own, kept in GameData.cpp.
#pragma once

#include "PackBuilder.h"
#include "Speech.h"

#include <cstdint>
#include <string>

namespace content {

// Episodes, one per show the show panel offers, and the lists of the prize file.
constexpr int k_episodeCount = 20;
constexpr int k_opponentsPerEpisode = 2;
constexpr int k_guestCount = 12;
constexpr int k_prizeListCount = 24;
// The length of each category's option list in the pack's base avatars (hairstyle, eyewear, top,
// bottom, footwear): every look and prize names an item id below it.
constexpr std::int32_t k_optionCounts[5] = {3, 4, 3, 3, 4};

constexpr const char* k_episodesPath = "database/AI/GMR_AIs.xml";
constexpr const char* k_guestListPath = "Database/Guests/GMR_Guests.xml";
constexpr const char* k_prizesPath = "database/UnlockedPrizes/GMR_UnlockPrizes.xml";

void writeGameData(PackContext& context);

// The show panel's line for a biography text of the shared set ("Bio_BoardCrack": the episode's
// tag line); empty for any other name.
std::string biographyText(const std::string& name);

// The voice a show line is spoken in: a computer opponent's chatter and stop shouts in the man's
// or the woman's voice they are written for, every other line in the host's.
Voice showLineVoice(std::int32_t soundId);

}  // namespace content
