/*
 * Reads the questions and the host's lines from their text files and checks them before anything
 * is built from them. Both parsers walk the text through one shared line reader and throw at the
 * first fault, so a returned result is complete. The read functions only load a file and pass its
 * text and name to the parser. The host's lines then go through a second step, which spreads them
 * over the sound ids that need words.
 */
#include "ShowTexts.h"

#include "GameScreenObjects.h"
#include "LayoutCatalogue.h"
#include "MainMenuObjects.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace content {
namespace {

namespace gs = layouts::gamescreen;

namespace br = gs::boardround;

// The single lines by their names in host_lines.txt.
struct SingleLine {
    const char* name;
    std::int32_t id;
};
// This table decides which names the parser accepts, which must be present, and which sound gets
// the words. A row added here therefore makes that line compulsory in the host-line file. Names
// match exactly, including case.
constexpr SingleLine k_singleLines[] = {
    {"timeUp", gs::k_timeUpLine},
    {"pass0", gs::k_passLines[0]},
    {"pass1", gs::k_passLines[1]},
    {"pass2", gs::k_passLines[2]},
    {"noSpins1", br::k_noSpinsLines[0]},
    {"noSpins2", br::k_noSpinsLines[1]},
    {"order01", br::k_orderLines[0][1]},
    {"order02", br::k_orderLines[0][2]},
    {"order10", br::k_orderLines[1][0]},
    {"order12", br::k_orderLines[1][2]},
    {"order20", br::k_orderLines[2][0]},
    {"order21", br::k_orderLines[2][1]},
    {"chatter1Male", br::k_chatterLines[0][0]},
    {"chatter1Female", br::k_chatterLines[0][1]},
    {"chatter2Male", br::k_chatterLines[1][0]},
    {"chatter2Female", br::k_chatterLines[1][1]},
    {"chatter3Male", br::k_chatterLines[2][0]},
    {"chatter3Female", br::k_chatterLines[2][1]},
    {"stopMale", br::k_stopShouts[0]},
    {"stopFemale", br::k_stopShouts[1]},
    {"grumkin", br::k_grumkinHostLine},
    // The show intro's six lines (folder 14).
    {"intro1", layouts::showintro::k_firstLine},
    {"intro2", layouts::showintro::k_firstLine + 1},
    {"intro3", layouts::showintro::k_firstLine + 2},
    {"intro4", layouts::showintro::k_firstLine + 3},
    {"intro5", layouts::showintro::k_firstLine + 4},
    {"intro6", layouts::showintro::k_firstLine + 5},
};

bool isSingleName(const std::string& key) {
    return std::any_of(std::begin(k_singleLines), std::end(k_singleLines),
                       [&](const SingleLine& line) { return key == line.name; });
}

std::string trim(const std::string& s) {
    // The carriage return is in the set because files are read in binary mode, where a Windows
    // line ending leaves one at the end of each line.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Gives messages such as "questions.txt:12: a field is empty".
[[noreturn]] void fail(const std::string& fileName, int line, const std::string& what) {
    throw std::runtime_error(fileName + ":" + std::to_string(line) + ": " + what);
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("content builder: cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each line that is neither blank nor a comment, with its number.
template <typename F>
void forEachLine(const std::string& text, F&& f) {
    // Skipped lines are counted too, so the number matches what an editor shows. A "#" starts a
    // comment only as the first character after trimming; later in a line it is ordinary text.
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        f(number, line);
    }
}

// The limit of nine digits keeps the largest value at 999999999, which fits 32 signed bits, so the
// conversions that follow cannot overflow. Signs and empty text are refused.
bool allDigits(const std::string& s) {
    return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::filesystem::path showSourceDirectory() { return CONTENT_SHOW_DIR; }

// The binary search below needs the voiced question numbers in ascending order.
std::vector<PoolQuestion> parseQuestions(const std::string& text, const std::string& fileName) {
    const std::span<const std::int32_t> voiced = layouts::voicedQuestionNumbers();
    std::vector<PoolQuestion> questions;
    std::set<std::uint32_t> seen;
    forEachLine(text, [&](int number, const std::string& line) {
        std::vector<std::string> fields;  // an empty last field counts too
        // The loop ends after the piece that has no bar behind it. For "7|a|" the bars are at 1
        // and 3, so the pieces are "7", "a" and, from position 4, an empty one, which the check
        // for empty fields can then report.
        for (std::size_t start = 0;;) {
            const std::size_t bar = line.find('|', start);
            fields.push_back(trim(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        // A bar cannot be escaped, so one inside a question's text makes a seventh field and is
        // refused here.
        if (fields.size() != 6) fail(fileName, number, "a question needs six fields separated by \"|\"");
        for (const std::string& f : fields)
            if (f.empty()) fail(fileName, number, "a field is empty");
        if (!allDigits(fields[0])) fail(fileName, number, "the question number is not a number");
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(fields[0]));
        if (!std::binary_search(voiced.begin(), voiced.end(), static_cast<std::int32_t>(id)))
            fail(fileName, number, "question " + fields[0] + " has no voice clips");
        // Duplicates are found by value, not spelling: "7" and "007" are the same question.
        if (!seen.insert(id).second) fail(fileName, number, "question " + fields[0] + " appears twice");
        PoolQuestion q;
        q.m_id = id;
        q.m_text = fields[1];
        q.m_correct = fields[2];
        q.m_wrong = {fields[3], fields[4], fields[5]};
        questions.push_back(std::move(q));
    });
    if (questions.empty()) throw std::runtime_error(fileName + ": no questions");
    return questions;
}

// Parse errors carry the bare file name, while a file that cannot be opened is reported with its
// path.
std::vector<PoolQuestion> readQuestions(const std::filesystem::path& file) {
    return parseQuestions(readText(file), file.filename().string());
}

// A key is either a list number, which may recur and adds one more line to that list in file
// order, or a single line's name, which may appear once.
HostLines parseHostLines(const std::string& text, const std::string& fileName) {
    HostLines lines;
    lines.lists.resize(gs::k_hostLineListCount);
    forEachLine(text, [&](int number, const std::string& line) {
        // Only the first colon divides the line, so "3: Ready: go" puts "Ready: go" in list 3.
        const auto colon = line.find(':');
        if (colon == std::string::npos) fail(fileName, number, "a line needs \"<list>: words\"");
        const std::string key = trim(line.substr(0, colon));
        const std::string words = trim(line.substr(colon + 1));
        if (words.empty()) fail(fileName, number, "no words");
        if (allDigits(key)) {
            const int list = std::stoi(key);
            // The key holds digits alone, so it cannot be negative and the upper bound is the only
            // one to test.
            if (list >= gs::k_hostLineListCount) fail(fileName, number, "no host-line list " + key);
            lines.lists[static_cast<std::size_t>(list)].push_back(words);
        } else if (isSingleName(key)) {
            if (!lines.singles.emplace(key, words).second) fail(fileName, number, key + " is given twice");
        } else {
            fail(fileName, number, "unknown line \"" + key + "\"");
        }
    });
    // hostLineWords takes a remainder by each list's size, so an empty list would mean dividing by
    // zero there.
    for (int list = 0; list < gs::k_hostLineListCount; ++list)
        if (lines.lists[static_cast<std::size_t>(list)].empty())
            throw std::runtime_error(fileName + ": host-line list " + std::to_string(list) + " has no lines");
    // This check is what lets hostLineWords look up every single line with at(), which throws for
    // a missing key.
    for (const SingleLine& single : k_singleLines)
        if (!lines.singles.count(single.name)) throw std::runtime_error(fileName + ": no " + single.name + " line");
    return lines;
}

HostLines readHostLines(const std::filesystem::path& file) {
    return parseHostLines(readText(file), file.filename().string());
}

std::map<std::int32_t, std::string> hostLineWords(const HostLines& lines) {
    std::map<std::int32_t, std::string> words;
    for (int list = 0; list < gs::k_hostLineListCount; ++list) {
        const std::vector<std::string>& texts = lines.lists[static_cast<std::size_t>(list)];
        const std::span<const std::int32_t> ids = gs::hostLineList(list);
        // Texts repeat in turn when a list has more ids than lines: with five ids and two texts,
        // the ids get texts 0, 1, 0, 1, 0. Texts beyond the number of ids are not used.
        for (std::size_t i = 0; i < ids.size(); ++i) words[ids[i]] = texts[i % texts.size()];
    }
    // The single lines are written last, so they would replace a list's words if both used the
    // same id.
    for (const SingleLine& single : k_singleLines) words[single.id] = lines.singles.at(single.name);
    return words;
}

// The full stop is added here, so a correct answer of "Paris" is read as "The answer is: Paris."
std::string answerReading(const PoolQuestion& question) { return "The answer is: " + question.m_correct + "."; }

}  // namespace content
