// The show's readable sources: the question file and the host-line file as they stand in
// Content/Show, and the faults a hand edit can make, each named with its file and line.
#include "ShowTexts.h"

#include "GameScreenObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

namespace {

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace

TEST(ShowTexts, TheSourcesHoldTheShowsQuestionsAndALineForEveryClip) {
    const std::vector<PoolQuestion> questions =
        content::readQuestions(content::showSourceDirectory() / "questions.txt");
    EXPECT_GE(questions.size(), 120u);
    std::set<std::string> texts;
    for (const PoolQuestion& q : questions) {
        EXPECT_TRUE(texts.insert(q.m_text).second) << q.m_text;  // no question twice
        const std::set<std::string> answers{q.m_correct, q.m_wrong[0], q.m_wrong[1], q.m_wrong[2]};
        EXPECT_EQ(answers.size(), 4u) << q.m_text;
    }
    const content::HostLines lines = content::readHostLines(content::showSourceDirectory() / "host_lines.txt");
    const std::map<std::int32_t, std::string> words = content::hostLineWords(lines);
    for (int list = 0; list < layouts::gamescreen::k_hostLineListCount; ++list)
        for (std::int32_t id : layouts::gamescreen::hostLineList(list))
            EXPECT_TRUE(words.count(id)) << "list " << list << " object " << id;
    EXPECT_EQ(words.at(layouts::gamescreen::k_timeUpLine), "Time is up!");
    // The board rounds' single lines: the no-spins lines, the order line of every pair of seats,
    // the computers' chatter and stop shouts, the grumkin's line.
    namespace br = layouts::gamescreen::boardround;
    std::vector<std::int32_t> singles{br::k_noSpinsLines[0], br::k_noSpinsLines[1], br::k_stopShouts[0],
                                      br::k_stopShouts[1],   br::k_grumkinHostLine, br::k_lastSpinGrumkinLine};
    for (int first = 0; first < 3; ++first)
        for (int last = 0; last < 3; ++last)
            if (first != last) singles.push_back(br::k_orderLines[first][last]);
    for (const auto& voices : br::k_chatterLines) singles.insert(singles.end(), std::begin(voices), std::end(voices));
    std::set<std::string> different;
    for (std::int32_t id : singles) {
        ASSERT_TRUE(words.count(id)) << id;
        different.insert(words.at(id));
    }
    EXPECT_EQ(different.size(), singles.size());  // no line stands in for another
}

TEST(ShowTexts, AListWithFewerLinesThanClipsHandsThemRound) {
    std::string text;
    for (int list = 0; list < layouts::gamescreen::k_hostLineListCount; ++list)
        text += std::to_string(list) + ": line " + std::to_string(list) + "\n";
    text += "46: second welcome\n# a comment\n\n";
    for (const auto& [name, words] : content::readHostLines(content::showSourceDirectory() / "host_lines.txt").singles)
        text += name + ": " + (name == "timeUp" ? "Time!" : words) + "\n";
    const std::map<std::int32_t, std::string> words = content::hostLineWords(content::parseHostLines(text, "lines"));
    const std::span<const std::int32_t> opening = layouts::gamescreen::hostLineList(46);  // five clips
    ASSERT_EQ(opening.size(), 5u);
    const std::vector<std::string> expected = {"line 46", "second welcome", "line 46", "second welcome", "line 46"};
    for (std::size_t i = 0; i < opening.size(); ++i) EXPECT_EQ(words.at(opening[i]), expected[i]);
}

TEST(ShowTexts, FaultsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case questionCases[] = {
        {"1 | Q? | a | b | c\n", "questions.txt:1: a question needs six fields separated by \"|\""},
        {"# c\n1 | Q? | a | b | c | \n", "questions.txt:2: a field is empty"},
        {"x1 | Q? | a | b | c | d\n", "questions.txt:1: the question number is not a number"},
        {"7 | Q? | a | b | c | d\n", "questions.txt:1: question 7 has no voice clips"},
        {"2839 | Q? | a | b | c | d\n", "questions.txt:1: question 2839 has no voice clips"},
        {"1 | Q? | a | b | c | d\n1 | R? | a | b | c | d\n", "questions.txt:2: question 1 appears twice"},
        {"# only a comment\n", "questions.txt: no questions"},
    };
    for (const Case& c : questionCases)
        EXPECT_EQ(errorOf([&] { content::parseQuestions(c.text, "questions.txt"); }), c.error) << c.text;
    const Case lineCases[] = {
        {"0 no colon\n", "lines:1: a line needs \"<list>: words\""},
        {"0:\n", "lines:1: no words"},
        {"82: too far\n", "lines:1: no host-line list 82"},
        {"hello: there\n", "lines:1: unknown line \"hello\""},
        {"timeUp: a\ntimeUp: b\n", "lines:2: timeUp is given twice"},
        {"order11: a\n", "lines:1: unknown line \"order11\""},
        {"0: only one list\n", "lines: host-line list 1 has no lines"},
    };
    for (const Case& c : lineCases)
        EXPECT_EQ(errorOf([&] { content::parseHostLines(c.text, "lines"); }), c.error) << c.text;
}
