/*
 * Turns the show's two text files into the question pool's bytes and the spoken clips of the
 * archive. The questions and the host's words are each parsed on first use and then shared, so the
 * pool and the clips come from the same questions. The voice writer gathers texts and archive
 * entry names in two parallel lists, has all the texts spoken in one call, and adds the results by
 * index. The fixed captions are a separate table, searched by id.
 */
#include "ShowFolders.h"

#include "FolderPlan.h"
#include "GameData.h"
#include "GameScreenObjects.h"
#include "LayoutCatalogue.h"
#include "MediaFiles.h"
#include "ShowTexts.h"
#include "Speech.h"

#include <map>
#include <stdexcept>
#include <string>

namespace content {
namespace {

namespace gs = layouts::gamescreen;

constexpr std::int32_t k_answerAudioFolder = 1;
constexpr std::int32_t k_questionAudioFolder = 13;

// The static is filled on the first call, so a bad file throws from whichever function asks first.
// A throw leaves it unset, and the next call reads the file again.
const std::vector<PoolQuestion>& poolQuestions() {
    static const std::vector<PoolQuestion> questions = readQuestions(showSourceDirectory() / "questions.txt");
    return questions;
}

const std::map<std::int32_t, std::string>& hostWords() {
    static const std::map<std::int32_t, std::string> words =
        hostLineWords(readHostLines(showSourceDirectory() / "host_lines.txt"));
    return words;
}

// The folder that holds object `id` (ids are unique across folders); 0 for none.
std::int32_t folderOf(std::int32_t id) {
    for (const layouts::FolderCatalogue& entry : layouts::folderCatalogue())
        if (entry.holdsId(id)) return entry.folder;
    return 0;
}

// The clip id that `table` gives the question number `id`.
std::int32_t clipId(std::span<const layouts::NameTableRow> table, std::uint32_t id) {
    // Row names are text, so the number is compared in plain decimal: question 7 matches a row
    // named "7" but not "007".
    const std::string key = std::to_string(id);
    for (const layouts::NameTableRow& row : table)
        if (row.name && key == row.name) return row.value;
    throw std::runtime_error("content builder: question " + key + " has no voice clip");
}

struct ScreenText {
    std::int32_t id;
    const char* words;
};
// The show's own captions (the others are filled at run time).
constexpr ScreenText k_screenTexts[] = {
    {gs::k_winnerCaption, "Congratulations!"},
    {gs::k_loserCaption, "Better luck next time!"},
    {gs::k_onlyPlayerLeftCaption, "Only player left"},
    {gs::k_endOfShowCaption, "That is the end of the show!"},
    {gs::k_secondRoundCaption, "Second question round"},
    {gs::k_noWinnerText, "Nobody wins this time!"},
    {gs::k_noSpinsFirstBoardCaption, "No spins left for the first board"},
    {gs::k_noSpinsSecondBoardCaption, "No spins left for the second board"},
    {gs::k_passCaption, "Pass"},
    {gs::k_turnText, "Player"},
    {gs::k_passedSpinsText, "plays a passed spin"},
    {gs::k_spinOrPassText, "Spin or pass?"},
    {gs::k_announcePlayerText, "Player "},
    {gs::k_announceEarnsText, " earns "},
    {gs::k_announceThreeSpinsText, "spins"},
    {gs::k_announceOneSpinText, "spin"},
    {gs::k_buzzHelpText, "Press the space bar or click to buzz in!"},
    {gs::k_answerHelpText, "Click the answer you think is right."},
    {gs::k_instructionTexts[0], "Player 1: press Shift to buzz in"},
    {gs::k_instructionTexts[1], "Player 2: press the space bar to buzz in"},
    {gs::k_instructionTexts[2], "Player 3: press Enter to buzz in"},
    {gs::k_oneWinnerTemplate, "The winner is player "},
    {gs::k_severalWinnersTemplate, "The winners are players "},
};

}  // namespace

// Null tells the caller that the table has no fixed words for this id. The pointers are to string
// literals, so they stay valid for the whole run.
const char* gameScreenText(std::int32_t id) {
    for (const ScreenText& text : k_screenTexts)
        if (text.id == id) return text.words;
    return nullptr;
}

std::vector<std::uint8_t> questionPoolData() { return writeQuestionPool(poolQuestions()); }

// Having words is not enough: the id must also lie in the folder asked about, so a host line's id
// paired with another folder gives false.
bool isSpokenLine(std::int32_t folder, std::int32_t id) { return hostWords().count(id) > 0 && folderOf(id) == folder; }

void writeShowVoices(PackContext& context) {
    // Every push to texts needs its matching push to entries, as the index is the only link
    // between a spoken text and its file name.
    std::vector<SpokenText> texts;
    std::vector<std::string> entries;
    for (const PoolQuestion& q : poolQuestions()) {
        texts.push_back({q.m_text, Voice()});
        entries.push_back(
            numberedEntry(k_questionAudioFolder, clipId(layouts::questionAudioNames(), q.m_id), "gwsample"));
        texts.push_back({answerReading(q), Voice()});
        entries.push_back(numberedEntry(k_answerAudioFolder, clipId(layouts::answerAudioNames(), q.m_id), "gwsample"));
    }
    for (const auto& [id, words] : hostWords()) {
        const std::string entry = mediaEntry(folderOf(id), id);
        if (entry.empty()) throw std::logic_error("content builder: host line " + std::to_string(id) + " is no sound");
        texts.push_back({words, showLineVoice(id)});
        entries.push_back(entry);
    }
    std::vector<std::vector<std::uint8_t>> files = speakAll(texts);
    // The bytes are moved out of files, which is not used again. This relies on speakAll returning
    // its results in the order of texts.
    for (std::size_t i = 0; i < files.size(); ++i) context.archive.add(entries[i], std::move(files[i]));
}

}  // namespace content
