// The question pool and the walk through it, on small pools written by the pool's writer and by
// hand: the records in file order, where the walk starts (the stored id, -1, an id that names no
// question), how it moves (wrapping, every question once before any comes back), and malformed
// pools (no questions, counts past the data, cut short, bad text).
#include "Agnostic/Model/QuestionList.h"
#include "Code/Agnostic/Model/GameModelTesting.h"
#include "Support/EngineError.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/QuestionPoolWriter.h"
#include "Writers/SampleWriter.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Random draws from a script: each range() answers the next scripted value (checked in range).
class ScriptedRandom : public FRandomService {
public:
    explicit ScriptedRandom(std::vector<std::int32_t> draws) : m_draws(std::move(draws)) {}
    void seed(std::uint32_t) override {}
    std::int32_t range(std::int32_t low, std::int32_t high) override {
        ranges.push_back({low, high});
        const std::int32_t value = m_draws.at(m_next++);
        EXPECT_TRUE(value >= low && value <= high);
        return value;
    }
    std::uint32_t next() override { return 0; }
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;

private:
    std::vector<std::int32_t> m_draws;
    std::size_t m_next = 0;
};

PoolQuestion question(std::uint32_t id) {
    const std::string n = std::to_string(id);
    return {id, "Question " + n + "?", "right " + n, {"wrong a" + n, "wrong b" + n, "wrong c" + n}};
}

std::vector<std::uint8_t> pool(std::initializer_list<std::uint32_t> ids) {
    std::vector<PoolQuestion> questions;
    for (std::uint32_t id : ids) questions.push_back(question(id));
    return writeQuestionPool(questions);
}

void load(QuestionList& list, const std::vector<std::uint8_t>& bytes) {
    FMemoryStreambuf stream(bytes.data(), bytes.size());
    list.load(stream);
}

std::string text(const FSharedPtr<FString>& s) { return s->toUtf8(); }

}  // namespace

TEST(QuestionList, ReadsEveryRecordInFileOrderWithItsFiveTexts) {
    std::vector<PoolQuestion> questions = {question(5), question(2), question(9)};
    questions[1].m_wrong[2] = "";  // an empty field reads as an empty text
    questions[2].m_text = "Line feed at the end\n";  // kept
    questions[0].m_correct = "Caf\xc3\xa9";  // UTF-8
    QuestionList list;
    load(list, writeQuestionPool(questions));
    ASSERT_TRUE(list.loaded());
    EXPECT_EQ(list.m_fileCount, 3);
    ASSERT_EQ(list.questions().size(), 3u);
    EXPECT_EQ(list.questions()[0]->m_id, 5);
    EXPECT_EQ(list.questions()[1]->m_id, 2);
    EXPECT_EQ(text(list.questions()[0]->m_text), "Question 5?");
    EXPECT_EQ(text(list.questions()[0]->m_correctAnswer), "Caf\xc3\xa9");
    ASSERT_EQ(list.questions()[1]->m_wrongAnswers.size(), 3u);
    EXPECT_EQ(text(list.questions()[1]->m_wrongAnswers[0]), "wrong a2");
    EXPECT_EQ(text(list.questions()[1]->m_wrongAnswers[1]), "wrong b2");
    EXPECT_EQ(text(list.questions()[1]->m_wrongAnswers[2]), "");
    EXPECT_EQ(text(list.questions()[2]->m_text), "Line feed at the end\n");
}

// Where the walk starts, and the first questions a show asks from there.
TEST(QuestionList, TheWalkStartsAfterTheStoredQuestionOrAtRandom) {
    struct Case {
        const char* what;
        std::int32_t stored;
        std::vector<std::int32_t> draws;  // the random service's answers
        std::vector<std::int32_t> firstShown;
        bool drew;
    };
    const Case cases[] = {
        {"a stored id in the middle", 20, {}, {30, 40, 10}, false},
        {"the last record's id wraps to the first", 40, {}, {10, 20, 30}, false},
        {"-1 draws a start", -1, {1}, {30, 40, 10}, true},
        {"-1 drawing the last record starts at the first", -1, {3}, {10, 20}, true},
        {"an id of no question draws a start, as -1", 77, {2}, {40, 10}, true},
    };
    for (const Case& c : cases) {
        QuestionList list;
        load(list, pool({10, 20, 30, 40}));
        ScriptedRandom random(c.draws);
        list.pickStart(c.stored, random);
        std::vector<std::int32_t> shown;
        for (std::size_t i = 0; i < c.firstShown.size(); ++i) shown.push_back(list.nextQuestion()->m_id);
        EXPECT_EQ(shown, c.firstShown) << c.what;
        if (c.drew) {
            ASSERT_EQ(random.ranges.size(), 1u) << c.what;
            EXPECT_EQ(random.ranges[0], std::make_pair(0, 3)) << c.what;
        } else {
            EXPECT_TRUE(random.ranges.empty()) << c.what;
        }
        EXPECT_EQ(list.currentQuestion()->m_id, c.firstShown.back()) << c.what;
    }
}

TEST(QuestionList, TwoRecordsWithOneIdStartAfterTheFirstAndBothAreAsked) {
    QuestionList list;
    load(list, pool({1, 6, 6, 8}));
    ScriptedRandom random({});
    list.pickStart(6, random);
    EXPECT_EQ(list.currentIndex(), 1u);
    EXPECT_EQ(list.nextQuestion()->m_id, 6);
    EXPECT_EQ(list.currentIndex(), 2u);
    EXPECT_EQ(list.nextQuestion()->m_id, 8);
}

// However far a run goes, the pool comes round whole before a question repeats, and a second
// show goes on from where the first stopped.
TEST(QuestionList, EveryQuestionComesOnceBeforeAnyComesBack) {
    QuestionList list;
    load(list, pool({3, 1, 4, 5, 9, 2, 6}));
    ScriptedRandom random({4});
    list.pickStart(-1, random);
    std::vector<std::int32_t> firstShow, secondShow;
    for (int i = 0; i < 4; ++i) firstShow.push_back(list.nextQuestion()->m_id);
    for (int i = 0; i < 3; ++i) secondShow.push_back(list.nextQuestion()->m_id);
    EXPECT_EQ(firstShow, (std::vector<std::int32_t>{2, 6, 3, 1}));
    EXPECT_EQ(secondShow, (std::vector<std::int32_t>{4, 5, 9}));
    std::set<std::int32_t> all(firstShow.begin(), firstShow.end());
    all.insert(secondShow.begin(), secondShow.end());
    EXPECT_EQ(all.size(), 7u);
    EXPECT_EQ(list.nextQuestion()->m_id, 2);  // the round comes back to the start
}

// Malformed pools end with a clear engine error and nothing read past the data.
TEST(QuestionList, MalformedPoolsRaiseAClearError) {
    auto withCount = [](std::uint32_t count, std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> bytes;
        appendU32BE(bytes, k_questionPoolHeader);
        appendU32BE(bytes, count);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    std::vector<std::uint8_t> hugeString;  // a record whose question claims nearly 4 GB
    appendU32BE(hugeString, 1);
    appendU32BE(hugeString, 0xFFFFFFF0u);
    hugeString.insert(hugeString.end(), {'a', 'b', 'c'});
    std::vector<std::uint8_t> pastEnd;  // a string one byte longer than what is left
    appendU32BE(pastEnd, 1);
    appendPoolString(pastEnd, "Question?");
    appendU32BE(pastEnd, 4);
    pastEnd.insert(pastEnd.end(), {'a', 'b', 'c'});
    std::vector<std::uint8_t> badText;
    appendU32BE(badText, 1);
    appendPoolString(badText, "\xff\xfe bad");
    const std::vector<std::uint8_t> whole = pool({1, 2});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"no questions", withCount(0, {}), "The question pool holds no questions"},
        {"a string past the bytes left", withCount(1, hugeString), "No more bytes"},
        {"a string one byte past the end", withCount(1, pastEnd), "No more bytes"},
        {"more records than the data holds", withCount(3, std::vector<std::uint8_t>(whole.begin() + 8, whole.end())),
         "No more bytes"},
        {"a count of four thousand million", withCount(0xFFFFFFFFu, {}), "No more bytes"},
        {"no count", {0, 0, 0, 1, 0, 0}, "No more bytes"},
        {"cut inside a record", std::vector<std::uint8_t>(whole.begin(), whole.end() - 5), "No more bytes"},
    };
    for (const Case& c : cases) {
        QuestionList list;
        EXPECT_EQ(testsupport::engineError([&] { load(list, c.bytes); }), c.error) << c.what;
        EXPECT_FALSE(list.loaded()) << c.what;
    }
    QuestionList list;
    EXPECT_NE(testsupport::engineError([&] { load(list, withCount(1, badText)); }), "<no error>");
}

namespace {

using modeltesting::GameModelTest;

}  // namespace

// The model's list: loading sets the model's flag, the walk starts from the settings and its
// position goes back into "settings.xml" when a show ends.
TEST_F(GameModelTest, TheModelsWalkStartsFromTheSettingsAndStoresItsPosition) {
    QuestionList& list = model().questionList();
    EXPECT_FALSE(model().m_questionsLoaded);
    EXPECT_EQ(list.m_perRound, 4);
    load(list, pool({10, 20, 30}));
    EXPECT_TRUE(model().m_questionsLoaded);
    EXPECT_FALSE(list.storePosition()) << "the walk has not started";

    model().settings().setCurrentQuestionId(20);
    list.pickStart();
    EXPECT_EQ(list.nextQuestion()->m_id, 30);
    EXPECT_TRUE(list.storePosition());
    GameSettings stored(&model().userData());
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.m_currentQuestionId, 30);

    // The next run goes on after it, at the pool's first question.
    QuestionList nextRun(&model());
    load(nextRun, pool({10, 20, 30}));
    model().settings().setCurrentQuestionId(stored.m_currentQuestionId);
    nextRun.pickStart();
    EXPECT_EQ(nextRun.nextQuestion()->m_id, 10);
}
