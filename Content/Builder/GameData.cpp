#include "GameData.h"

#include "Agnostic/Model/GMREpisodeAvatar.h"
#include "GameScreenObjects.h"
#include "LayoutCatalogue.h"
#include "PlayerData/AvatarVisualRecord.h"
#include "PlayerData/GSPlayerProfile.h"
#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FXmlSerializer.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace content {
namespace {

constexpr const char* k_maleBase = "Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml";
constexpr const char* k_femaleBase = "Database/Avatar/BaseAvatar/ChF_GMR_BaseAvatar0002.xml";
constexpr const char* k_maleKits[] = {
    "Database/animation/Kit/male/Kit_GMR_ChM_AtP0000.xml", "Database/animation/Kit/male/Kit_GMR_ChM_AtShy0000.xml",
    "Database/animation/Kit/male/Kit_GMR_ChM_AtN0000.xml", "Database/animation/Kit/male/Kit_GMR_ChM_AtR0000.xml"};
constexpr const char* k_femaleKits[] = {
    "Database/animation/Kit/female/Kit_GMR_ChF_AtP0000.xml", "Database/animation/Kit/female/Kit_GMR_ChF_AtShy0000.xml",
    "Database/animation/Kit/female/Kit_GMR_ChF_AtN0000.xml", "Database/animation/Kit/female/Kit_GMR_ChF_AtR0000.xml"};

// A look of our own: who, which body, which attitude and the five chosen items.
struct Look {
    const char* name;
    bool male;
    int kit;
    std::int32_t items[5];  // hairstyle, eyewear, top, bottom, footwear
};

// The computer opponents: episode e plays opponents 2e and 2e + 1 of this list (modulo its size).
constexpr Look k_opponents[] = {
    {"Marlow", true, 0, {1, 0, 2, 1, 0}},  {"Tansy", false, 2, {2, 1, 0, 3, 1}},
    {"Oswin", true, 3, {3, 2, 1, 0, 2}},   {"Bryony", false, 1, {0, 0, 4, 2, 3}},
    {"Caspar", true, 2, {4, 3, 3, 2, 1}},  {"Wren", false, 0, {5, 2, 1, 1, 0}},
    {"Dorian", true, 1, {2, 1, 5, 3, 3}},  {"Ilse", false, 3, {1, 3, 2, 0, 2}},
    {"Fenwick", true, 0, {0, 4, 0, 4, 4}}, {"Saffron", false, 2, {3, 0, 3, 5, 5}},
    {"Lorcan", true, 3, {5, 5, 4, 1, 2}},  {"Perpetua", false, 1, {4, 4, 5, 2, 1}},
    {"Quill", true, 2, {1, 2, 3, 5, 0}},   {"Hester", false, 0, {2, 5, 2, 4, 4}},
};

// The guests the menus offer to new profiles.
constexpr Look k_guests[k_guestCount] = {
    {"Alder", true, 0, {0, 0, 0, 0, 0}},   {"Briar", false, 0, {0, 0, 0, 0, 0}},
    {"Corin", true, 1, {1, 0, 1, 1, 1}},   {"Della", false, 1, {1, 0, 1, 1, 1}},
    {"Emrys", true, 2, {0, 1, 0, 1, 0}},   {"Fable", false, 2, {0, 1, 1, 0, 0}},
    {"Gideon", true, 3, {1, 1, 1, 0, 1}},  {"Hollis", false, 3, {1, 1, 0, 1, 1}},
    {"Ivo", true, 0, {0, 0, 1, 1, 0}},     {"Juniper", false, 1, {1, 0, 0, 0, 1}},
    {"Kestrel", true, 2, {1, 0, 0, 1, 1}}, {"Linnea", false, 3, {0, 1, 1, 1, 0}},
};

AvatarVisualRecord visualOf(const Look& look) {
    return AvatarVisualRecord(FString::fromUtf8(look.name), FString::fromUtf8(look.male ? k_maleBase : k_femaleBase),
                              FString::fromUtf8(look.male ? k_maleKits[look.kit] : k_femaleKits[look.kit]),
                              look.items[0] % k_optionCounts[0], look.items[1] % k_optionCounts[1],
                              look.items[2] % k_optionCounts[2], look.items[3] % k_optionCounts[3],
                              look.items[4] % k_optionCounts[4]);
}

// The document a serializer writes under "root".
template <class Write>
std::string document(Write write) {
    std::stringbuf out;
    {
        FXmlSerializer writer(&out);
        write(writer);
    }
    return out.str();
}

std::string opponentPath(const Look& look) { return std::string("database/AI/Opponents/") + look.name + ".xml"; }

std::int32_t clampStrength(std::int32_t value) {
    return std::clamp(value, GMREpisodeAvatar::k_minStrength, GMREpisodeAvatar::k_maxStrength);
}

// Opponents grow stronger show by show: from 2 in the first show to 9 in the last; the second
// opponent of an episode is quicker on the buzzer and the first better at the questions.
EpisodesTable episodes() {
    const auto bios = layouts::sharedTextNames();
    if (bios.size() < static_cast<std::size_t>(k_episodeCount)) throw std::runtime_error("too few biography texts");
    EpisodesTable table;
    constexpr int opponentCount = sizeof(k_opponents) / sizeof(k_opponents[0]);
    for (int e = 0; e < k_episodeCount; ++e) {
        const std::int32_t level = 2 + e * 7 / (k_episodeCount - 1);
        GMREpisode episode;
        for (int o = 0; o < k_opponentsPerEpisode; ++o) {
            const Look& look = k_opponents[(k_opponentsPerEpisode * e + o) % opponentCount];
            GMREpisodeAvatar opponent;
            opponent.m_aiXml = FString::fromUtf8(opponentPath(look));
            opponent.m_buzzerSpeed = clampStrength(level + o);
            opponent.m_questionStrength = clampStrength(level + 1 - o);
            opponent.m_bigBoardStrength = clampStrength(level);
            // Each episode's first opponent introduces the show with a biography of its own.
            opponent.m_stringBio = FString::fromUtf8(bios[(e + o * 7) % bios.size()].name);
            episode.push_back(opponent);
        }
        table.m_episodes.push_back(std::move(episode));
    }
    return table;
}

GSPrizeEntry prize(bool male, std::int32_t type, std::int32_t id) {
    GSPrizeEntry entry;
    entry.m_male = male;
    entry.m_type = type;
    entry.m_id = id;
    return entry;
}

// List 0: item 0 of every category for both genders (every new profile); lists 1 to 20: two
// items per gender that winning show n unlocks, walking through the categories and their other
// items; lists 21 to 23: the three bonus lists of the code words, each category's last item (one
// item listed twice, which the bonus tab shows once).
std::vector<GSPrizeList> prizeLists() {
    std::vector<GSPrizeList> lists(k_prizeListCount);
    for (bool male : {false, true}) {
        for (std::int32_t type = 1; type <= 5; ++type) lists[0].push_back(prize(male, type, 0));
        for (std::int32_t show = 1; show <= 20; ++show) {
            for (std::int32_t k = 0; k < 2; ++k) {
                const std::int32_t step = 2 * (show - 1) + k;
                const std::int32_t type = 1 + step % 5;
                lists[show].push_back(prize(male, type, 1 + (step / 5) % (k_optionCounts[type - 1] - 1)));
            }
        }
        for (std::int32_t bonus = 0; bonus < 3; ++bonus) {
            GSPrizeList& list = lists[21 + bonus];
            for (std::int32_t type = 1; type <= 5; ++type) {
                const std::int32_t last = k_optionCounts[type - 1] - 1;
                list.push_back(prize(male, type, std::max(0, last - bonus % 2)));
            }
            list.push_back(prize(male, 1 + bonus, k_optionCounts[bonus] - 1));
        }
    }
    return lists;
}

// The computer opponents' voices: each apart from the host's (lower and quicker for the men,
// higher and livelier for the women), so a show is heard with three voices.
const Voice k_maleOpponentVoice{"en-us+m3", 38, 65, 172};
const Voice k_femaleOpponentVoice{"en-us+f3", 62, 75, 165};

}  // namespace

std::string biographyText(const std::string& name) {
    static const std::pair<const char*, const char*> lines[] = {
        {"Bio_Beliefs", "True believers"},       {"Bio_Biters", "Nail biters"},
        {"Bio_BoardCrack", "Board crackers"},    {"Bio_Collectors", "The collectors"},
        {"Bio_CouchPotato", "Couch potatoes"},   {"Bio_DanceNumber", "A dance number"},
        {"Bio_Evil", "Evil geniuses"},           {"Bio_Greed", "Greed is good?"},
        {"Bio_HighSchool", "School reunion"},    {"Bio_MeetPeople", "Here to meet people"},
        {"Bio_Military", "On parade"},           {"Bio_NoSleep", "No sleep tonight"},
        {"Bio_OneHitWonder", "One-hit wonders"}, {"Bio_Outrun", "Outrun the clock"},
        {"Bio_SmartOne", "The smart ones"},      {"Bio_SportsFans", "Sports fans"},
        {"Bio_TooMuch", "Too much, too soon"},   {"Bio_Twins", "Double trouble"},
        {"Bio_VenusMars", "Venus and Mars"},     {"Bio_WrongSide", "Wrong side of the bed"},
    };
    for (const auto& [key, line] : lines)
        if (name == key) return line;
    return {};
}

Voice showLineVoice(std::int32_t soundId) {
    namespace br = layouts::gamescreen::boardround;
    for (int gender = 0; gender < 2; ++gender) {
        const Voice& voice = gender == 0 ? k_maleOpponentVoice : k_femaleOpponentVoice;
        if (soundId == br::k_stopShouts[gender]) return voice;
        for (const auto& variant : br::k_chatterLines)
            if (soundId == variant[gender]) return voice;
    }
    return Voice();
}

void writeGameData(PackContext& context) {
    EpisodesTable table = episodes();
    context.archive.add(k_episodesPath, document([&](FSerializer& writer) { table.serialize(writer); }));
    for (const Look& look : k_opponents) {
        AvatarVisualRecord visual = visualOf(look);
        context.archive.add(opponentPath(look), document([&](FSerializer& writer) { visual.serialize(writer); }));
    }

    std::vector<FString> names;
    for (const Look& look : k_guests) {
        const std::string file = std::string("Guest_") + look.name + ".xml";
        names.push_back(FString::fromUtf8(file));
        AvatarVisualRecord visual = visualOf(look);
        context.archive.add("Database/Guests/" + file,
                            document([&](FSerializer& writer) { visual.serialize(writer); }));
    }
    context.archive.add(k_guestListPath,
                        document([&](FSerializer& writer) { gssaved::serializeValue(writer, "Guests", names); }));

    std::vector<GSPrizeList> lists = prizeLists();
    context.archive.add(k_prizesPath,
                        document([&](FSerializer& writer) { gssaved::serializeValue(writer, "Events", lists); }));
}

}  // namespace content
