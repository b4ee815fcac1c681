/*
 * Checks how a Big Board spin picks and fills its three boards, how play moves between them and
 * how bad layouts are refused. The tests feed a Lua grid through an in-memory script reader and
 * queue the random draws, so the rows and boards to expect are known beforehand. The fixture owns
 * the scripts, the pictures, the random service and the board set, which the generator fills in
 * place. Boards have to be generated before a switch, because the switch picks among the boards
 * already in the set.
 */
#include "Agnostic/Model/BigBoardGenerator.h"

#include "Modules/Core/FRandomModule.h"
#include "Modules/Script/FScriptInstance.h"
#include "Support/EngineError.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Answers queued draws, then the low end of each range; records every range asked.
class QueuedRandom : public FRandomService {
public:
    void seed(std::uint32_t) override {}
    std::int32_t range(std::int32_t low, std::int32_t high) override {
        // Recorded before the queue is looked at, so a draw answered by the fallback is counted
        // too.
        asked.push_back({low, high});
        if (queued.empty()) return low;
        const std::int32_t value = queued.front();
        queued.pop_front();
        // A queued value outside the range asked fails the test here, so the queued draws also
        // check that the asked range is wide enough for them.
        EXPECT_TRUE(value >= low && value <= high);
        return value;
    }
    std::uint32_t next() override { return 0; }
    std::deque<std::int32_t> queued;
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
};

// 48 rows whose square f of row r (both 0-based) is cash type (r + f) % 7, followed by `extra`.
std::string gridScript(const std::string& extra = "") {
    // Lua counts from 1, so the loops subtract 1 to reach the 0-based formula: script row 2,
    // element 10 holds (1 + 9) % 7 = 3. The extra text runs after the loops and can therefore
    // overwrite single squares or whole rows.
    return "BBGrids = {}\n"
           "for r = 1, 48 do local row = {} for f = 1, 18 do row[f] = (r - 1 + f - 1) % 7 end BBGrids[r] = row end\n" +
           extra;
}

class BigBoardGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader is static and captures this fixture, so TearDown has to clear it before the
        // fixture is gone.
        FScriptInstance::setScriptReader([this](const std::string& path, std::string& text) {
            const auto found = m_scripts.find(path);
            if (found == m_scripts.end()) return false;
            text = found->second;
            return true;
        });
        // Types 0 to 45 get a picture each; type 46 is the first index past the end, which the
        // last malformed-table check relies on.
        for (int t = 0; t < 46; ++t) m_pictures.push_back(makeSharedPtr<FImage>());
    }
    void TearDown() override { FScriptInstance::setScriptReader(nullptr); }

    // Stores the text before building the instance, which loads it through the reader. The
    // returned reference is good until the next call, which replaces the instance.
    FScriptInstance& script(const std::string& text) {
        m_scripts["Scripts/grid.lua"] = text;
        m_script = std::make_unique<FScriptInstance>("grid.lua");
        return *m_script;
    }

    std::map<std::string, std::string> m_scripts;
    std::unique_ptr<FScriptInstance> m_script;
    std::vector<FImageRef> m_pictures;
    QueuedRandom m_random;
    BoardSet m_set{nullptr};
};

TEST_F(BigBoardGeneratorTest, ASpinPlaysTheThreeRowsOfOneGroupOfItsRound) {
    FScriptInstance& grid = script(gridScript());
    struct Case {
        std::int32_t round, group, firstRow;
    };
    // Round 1 plays rows 0 to 23 and round 3 rows 24 to 47, in eight groups of three: round 3 with
    // group 4 starts at 24 + 4 * 3 = 36.
    for (const Case c : {Case{1, 0, 0}, Case{1, 7, 21}, Case{3, 0, 24}, Case{3, 7, 45}, Case{3, 4, 36}}) {
        m_random.queued = {c.group};
        m_random.asked.clear();
        m_set.m_current = 2;
        BigBoardGenerator::generateBoards(m_set, {grid, m_random, m_pictures, c.round});
        ASSERT_EQ(m_random.asked.size(), 1u);
        EXPECT_EQ(m_random.asked[0], std::make_pair(0, 7));
        EXPECT_EQ(m_set.m_rows, (std::vector<std::int32_t>{c.firstRow, c.firstRow + 1, c.firstRow + 2}));
        ASSERT_EQ(m_set.m_boards.size(), 3u);
        EXPECT_EQ(m_set.m_current, 2);  // kept across generations
        for (std::int32_t k = 0; k < 3; ++k) {
            BoardRecord& board = *m_set.m_boards[static_cast<std::size_t>(k)];
            ASSERT_EQ(board.m_squares.size(), 18u);
            for (std::int32_t f = 0; f < 18; ++f) {
                // With first row 36, board k = 1 and square f = 5 this is 42 % 7 = 0, so the
                // square must show picture 0.
                const std::int32_t type = (c.firstRow + k + f) % 7;
                EXPECT_EQ(board.typeAt(f), type);
                EXPECT_EQ(board.squarePictures()[static_cast<std::size_t>(f)],
                          m_pictures[static_cast<std::size_t>(type)]);
            }
        }
    }
}

TEST_F(BigBoardGeneratorTest, SwitchingGoesToOneOfTheTwoOtherBoards) {
    FScriptInstance& grid = script(gridScript());
    BigBoardGenerator::generateBoards(m_set, {grid, m_random, m_pictures, 1});
    struct Case {
        std::int32_t from, draw, to;
    };
    // The draw counts the boards that remain once the current one is skipped: from board 1, draw 0
    // gives board 0 and draw 1 gives board 2.
    for (const Case c : {Case{0, 0, 1}, Case{0, 1, 2}, Case{1, 0, 0}, Case{1, 1, 2}, Case{2, 0, 0}, Case{2, 1, 1}}) {
        m_set.m_current = c.from;
        m_random.queued = {c.draw};
        const std::vector<FImageRef>& pictures = BigBoardGenerator::nextBoard(m_set, m_random);
        EXPECT_EQ(m_set.m_current, c.to);
        // Compares addresses, since the result has to be the chosen board's own picture list and
        // not an equal copy.
        EXPECT_EQ(&pictures, &m_set.m_boards[static_cast<std::size_t>(c.to)]->squarePictures());
    }
    m_set.m_current = 5;
    EXPECT_THROW(m_set.currentType(0), std::out_of_range);
}

TEST_F(BigBoardGeneratorTest, ARowThatBreaksARuleEndsTheRunNamingRowAndSquare) {
    struct Case {
        const char* name;
        std::string lua;
        std::string error;
    };
    // The changed rows are script rows 1 to 3, which draw 0 plays in round 1. The messages count
    // rows from 1 but squares from 0, so element 10 of row 2 is reported as layout 2, square 9.
    const Case cases[] = {
        {"corner opposite", "BBGrids[2][10] = 10\n",
         "The board layout 2 of BBGrids breaks a rule at square 9: a corner square may not be an opposite-square or "
         "best-of-the-other-side square."},
        {"two back after two on", "BBGrids[1][4] = 12 BBGrids[1][6] = 16\n",
         "The board layout 1 of BBGrids breaks a rule at square 5: a two-squares-back square may not come two after a "
         "two-squares-on square."},
        {"opposite facing opposite", "BBGrids[3][3] = 10 BBGrids[3][13] = 10\n",
         "The board layout 3 of BBGrids breaks a rule at square 2: its move squares lead round in a circle."},
    };
    for (const Case& c : cases) {
        FScriptInstance& grid = script(gridScript(c.lua));
        m_random.queued = {0};
        EXPECT_EQ(testsupport::engineError([&] {
                      BigBoardGenerator::generateBoards(m_set, {grid, m_random, m_pictures, 1});
                  }),
                  c.error)
            << c.name;
    }
}

TEST_F(BigBoardGeneratorTest, MalformedTablesRaiseTheScriptErrors) {
    struct Case {
        std::string lua;
        std::string error;
    };
    // The script reader names indexes from 0 (its index 0 is the script's element 1).
    const Case cases[] = {
        {"x = 1\n", "Could not found global table 'BBGrids'"},
        {gridScript("BBGrids[2] = 7\n"), "Could not found table at index 1 in current scope"},
        {gridScript("BBGrids[1][18] = nil\n"), "Could not found variable at index 17"},
        {gridScript("BBGrids[1][3] = 'two'\n"), "variable at index 2 is of type string (a number was expected)"},
    };
    for (const Case& c : cases) {
        FScriptInstance& grid = script(c.lua);
        // Draw 0 in round 1 plays script rows 1 to 3, so the damaged rows 1 and 2 are among them.
        m_random.queued = {0};
        EXPECT_EQ(testsupport::engineError([&] {
                      BigBoardGenerator::generateBoards(m_set, {grid, m_random, m_pictures, 1});
                  }),
                  c.error)
            << c.lua;
    }
    // A type outside the table is the vectors' range error.
    FScriptInstance& grid = script(gridScript("BBGrids[1][5] = 46\n"));
    m_random.queued = {0};
    EXPECT_THROW(BigBoardGenerator::generateBoards(m_set, {grid, m_random, m_pictures, 1}), std::out_of_range);
}

}  // namespace
