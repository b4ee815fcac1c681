// The show's own words, kept readable in Content/Show: the question pool (questions.txt) and the
// host's lines (host_lines.txt). Both are checked as they are read; a fault names the file and
// line.
#pragma once

#include "Writers/QuestionPoolWriter.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace content {

// Content/Show of the source tree.
std::filesystem::path showSourceDirectory();

// "id | question | right | wrong | wrong | wrong" lines; ids must have voice clips and appear once.
std::vector<PoolQuestion> parseQuestions(const std::string& text, const std::string& fileName);
std::vector<PoolQuestion> readQuestions(const std::filesystem::path& file);

// "<list>: words" and "<name>: words" lines; every list and every single line needs words.
struct HostLines {
    std::vector<std::vector<std::string>> lists;  // 82 lists, in list order
    std::map<std::string, std::string> singles;  // by name: timeUp, pass0, order01, grumkin ...
};
HostLines parseHostLines(const std::string& text, const std::string& fileName);
HostLines readHostLines(const std::filesystem::path& file);

// What the host says for every spoken object of the game screen's folder: object id -> words.
// A list's clips take its lines in turn.
std::map<std::int32_t, std::string> hostLineWords(const HostLines& lines);

// The host naming a question's right answer.
std::string answerReading(const PoolQuestion& question);

}  // namespace content
