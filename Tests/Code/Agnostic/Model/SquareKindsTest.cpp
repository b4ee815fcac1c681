/*
 * Pins down the board's rules as functions of a square type, a square number and a row of types:
 * kinds and values, moves round the ring, the best square of the other side, the computer's choice
 * of neighbour, sums of money and faulty rows. Most tests run a table of cases through one
 * function, and the row tests start from cashRow and set just the squares they need. The values in
 * the type table carry the later tests, so changing one there can shift the expected best square
 * or neighbour as well.
 */
#include "Agnostic/Model/SquareKinds.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

using namespace board;

// Type 0 is plain cash worth 200, so a square left untouched neither moves, nor gives a spin, nor
// breaks a row rule.
Row cashRow() {
    Row row{};
    row.fill(0);
    return row;
}

TEST(SquareKinds, TypeTableHasTheKindsAndValuesOfAll46Types) {
    struct Case {
        std::int32_t type;
        Kind kind;
        std::int32_t value;
        bool spin, deferring;
        std::int32_t announcement, outcome;
    };
    // A deferring type has an announcement list and no outcome list (-1); the others have it the
    // other way round, with their own number as the outcome. Type 20 shares announcement list 19
    // with type 19.
    const Case cases[] = {
        {0, Kind::Cash, 200, false, false, -1, 0},
        {6, Kind::Cash, 2500, false, false, -1, 6},
        {7, Kind::PrizeChoice, 2000, false, true, 7, -1},
        {8, Kind::CashAndSpin, 200, true, false, -1, 8},
        {9, Kind::CashAndSpin, 4000, true, false, -1, 9},
        {10, Kind::Move, 440, false, true, 10, -1},
        {11, Kind::AddOne, 900, false, false, -1, 11},
        {12, Kind::Move, 740, false, true, 12, -1},
        {13, Kind::Cash, 3000, false, false, -1, 13},
        {14, Kind::BestOfOtherSide, 2500, false, true, 14, -1},
        {15, Kind::DoubleMoney, 300, true, false, -1, 15},
        {16, Kind::Move, 730, false, true, 16, -1},
        {17, Kind::NeighbourChoice, 520, false, true, 17, -1},
        {18, Kind::Cash, 4000, false, false, -1, 18},
        {19, Kind::Grumkin, 0, false, true, 19, -1},
        {20, Kind::Grumkin, 0, false, true, 19, -1},
        {21, Kind::Cash, 250, false, false, -1, 21},
        {36, Kind::Cash, 2250, false, false, -1, 36},
        {37, Kind::CashAndSpin, 100, true, false, -1, 37},
        {45, Kind::CashAndSpin, 5000, true, false, -1, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(kindOf(c.type), c.kind);
        EXPECT_EQ(valueOf(c.type), c.value);
        EXPECT_EQ(typeValues()[static_cast<std::size_t>(c.type)], c.value);
        EXPECT_EQ(isSpinKind(c.type), c.spin);
        EXPECT_EQ(isDeferringKind(c.type), c.deferring);
        EXPECT_EQ(announcementList(c.type), c.announcement);
        EXPECT_EQ(outcomeList(c.type), c.outcome);
    }
    // The cash and the spin kinds as the landing groups them.
    int cash = 0, spin = 0;
    // Each comparison adds 0 or 1. The nine types in neither group are 7, 10, 11, 12, 14, 16, 17,
    // 19 and 20.
    for (std::int32_t t = 0; t < k_types; ++t) {
        cash += kindOf(t) == Kind::Cash;
        spin += isSpinKind(t);
    }
    EXPECT_EQ(cash, 25);  // 0 to 6, 13, 18, 21 to 36
    EXPECT_EQ(spin, 12);  // 8, 9, 37 to 45, and 15
    EXPECT_THROW(kindOf(46), std::out_of_range);
    EXPECT_THROW(valueOf(-1), std::out_of_range);
}

TEST(SquareKinds, MovesFollowTheRing) {
    struct Case {
        std::int32_t type, from, to;
    };
    // Squares 0 to 17 form a ring, so two on from 17 is 17 + 2 - 18 = 1. Opposite squares add up
    // to 14 among 1 to 4 and 10 to 13 (3 faces 11), and to 23 among 6 to 8 and 15 to 17 (7 faces
    // 16). Squares 0 and 9 answer themselves, as does a type that does not move.
    const Case cases[] = {
        {k_twoOn, 16, 0},    {k_twoOn, 17, 1},    {k_twoOn, 3, 5},     {k_twoBack, 0, 16},  {k_twoBack, 1, 17},
        {k_twoBack, 9, 7},   {k_opposite, 1, 13}, {k_opposite, 2, 12}, {k_opposite, 3, 11}, {k_opposite, 4, 10},
        {k_opposite, 13, 1}, {k_opposite, 6, 17}, {k_opposite, 7, 16}, {k_opposite, 8, 15}, {k_opposite, 15, 8},
        {k_opposite, 0, 0},  {k_opposite, 9, 9},  {k_addOne, 4, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(moveTarget(c.type, c.from), c.to) << c.type << " from " << c.from;
    EXPECT_EQ(nextSquare(17), 0);
    EXPECT_EQ(previousSquare(0), 17);
}

TEST(SquareKinds, BestOfTheOtherSideTakesTheLastSquareOfTheHighestValue) {
    // From square 2 the scan covers 9 to 14; from 7 it covers 14, 15, 16, 17 and 0.
    EXPECT_EQ(otherSideRange(2).first, 9);
    EXPECT_EQ(otherSideRange(2).count, 6);
    EXPECT_EQ(otherSideRange(7).first, 14);
    EXPECT_EQ(otherSideRange(7).count, 5);
    EXPECT_EQ(otherSideRange(11).first, 0);
    EXPECT_EQ(otherSideRange(16).first, 5);
    EXPECT_EQ(otherSideRange(0).count, 5);

    Row row = cashRow();
    row[10] = 9;  // 4000 and a spin
    row[12] = 18;  // 4000 cash: later, equal value, keeps the spin
    row[13] = 1;
    BestSquare best = bestOnOtherSide(row, 2);
    // The type is 18, which gives no spin by itself, yet the spin is set because it was carried
    // over from square 10. The spin therefore has to be read from the result and not worked out
    // from its type.
    EXPECT_EQ(best.square, 12);
    EXPECT_EQ(best.value, 4000);
    EXPECT_EQ(best.type, 18);
    EXPECT_TRUE(best.spin);

    // A higher non-spin square drops the spin; the wrap reaches square 0.
    row = cashRow();
    row[15] = 45;  // 5000 and a spin
    row[0] = 13;  // 3000
    best = bestOnOtherSide(row, 7);
    EXPECT_EQ(best.square, 15);
    EXPECT_TRUE(best.spin);
    row[17] = 14;  // 2500 as valued; not applied
    row[16] = 7;
    row[15] = 0;
    // The scan now meets 200, 200, 2000, 2500 and 3000 on squares 14, 15, 16, 17 and 0, so the
    // last one wins and no spin is carried.
    best = bestOnOtherSide(row, 7);
    EXPECT_EQ(best.square, 0);
    EXPECT_EQ(best.value, 3000);
    EXPECT_FALSE(best.spin);

    // Grumkins everywhere: the last scanned square is taken at value 0.
    row.fill(19);
    best = bestOnOtherSide(row, 3);
    EXPECT_EQ(best.square, 14);
    EXPECT_EQ(best.value, 0);
}

TEST(SquareKinds, ComputerNeighbourChoice) {
    struct Case {
        std::int32_t previous, next;
        bool chooseNext;
    };
    // A spin on one side alone decides, whatever the values: 37 is worth 100 and still beats 2500.
    // Otherwise the values decide, as with 4000 against 5000 for types 9 and 45. Types 6 and 14
    // are both worth 2500, and 19 and 20 both 0, so the next square is taken.
    const Case cases[] = {
        {6, 37, true},  // only the next gives a spin, though it is worth less
        {37, 6, false},  // only the previous does
        {9, 45, true},  // both spin: the higher value
        {45, 9, false}, {1, 15, true},  // double money counts as a spin
        {13, 6, false},  // neither: the higher value
        {6, 13, true},  {6, 14, true},  // a tie goes to the next square
        {19, 20, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computerChoosesNext(c.previous, c.next), c.chooseNext) << c.previous << " / " << c.next;
}

TEST(SquareKinds, MoneySaturatesInsteadOfWrapping) {
    struct Case {
        std::int32_t before, after;
    };
    // Adding one writes a digit 1 in front of the number: 500 + 1000 = 1500 and 2250 + 10000 =
    // 12250. Zero counts as one digit and gives 10. From 1000000000 on, the result would need
    // eleven digits, so it stays at the largest 32-bit value.
    const Case addOneCases[] = {
        {0, 10},
        {5, 15},
        {500, 1500},
        {2250, 12250},
        {999999999, 1999999999},
        {1000000000, 2147483647},
        {2147483647, 2147483647},
    };
    for (const Case& c : addOneCases) EXPECT_EQ(addOne(c.before), c.after) << c.before;
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(addMoney(1500, 2000), 3500);
    EXPECT_EQ(addMoney(top - 100, 5000), top);
    EXPECT_EQ(addMoney(2000000000, 2000000000), top);  // double money of a large sum
}

TEST(SquareKinds, RowRulesNameTheSquareAtFault) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> squares;  // square, type
        std::string fault;  // "" for a good row
    };
    // Type 12 goes two on, 16 two back and 10 to the opposite square. In the longer loop the walk
    // goes 1, 3, 11, 9, 7, 5 and back to 3, so square 1 is named although it only leads into the
    // loop. Without the last three moves the chain ends on the cash of square 9.
    const Case cases[] = {
        {"cash only", {}, ""},
        {"opposite on a corner", {{9, 10}}, "square 9: a corner square"},
        {"best of the other side on a corner", {{0, 14}}, "square 0: a corner square"},
        {"two back two after two on", {{3, 12}, {5, 16}}, "square 5: a two-squares-back"},
        {"neighbour choices side by side", {{7, 17}, {8, 17}}, "square 8: two neighbour-choice"},
        {"neighbour choices apart", {{7, 17}, {9, 17}}, ""},
        {"two on and two back across the wrap", {{17, 12}, {1, 16}}, "square 1: its move squares lead round"},
        {"opposite facing opposite", {{2, 10}, {12, 10}}, "square 2: its move squares lead round"},
        {"a longer loop",
         {{1, 12}, {3, 10}, {11, 16}, {9, 16}, {7, 16}, {5, 16}},
         "square 1: its move squares lead round"},
        {"a chain that ends", {{1, 12}, {3, 10}, {11, 16}}, ""},
        {"an unknown type", {{4, 46}}, "square 4: the square type is not one of 0 to 45"},
        // The placement rules are read in row order only: square 17 and square 0 are not compared.
        {"neighbour choices across the wrap", {{17, 17}, {0, 17}}, ""},
    };
    for (const Case& c : cases) {
        Row row = cashRow();
        for (auto [square, type] : c.squares) row[static_cast<std::size_t>(square)] = type;
        const std::string fault = rowFault(row);
        // The table holds just the start of each message, and rfind with position 0 matches only
        // there. A good row needs its own branch, since an empty start would match any message.
        if (c.fault.empty()) EXPECT_EQ(fault, "") << c.name;
        else EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.name << ": " << fault;
    }
}

TEST(SquareKinds, FollowingMovesStopsAtAVisitedSquare) {
    Row row = cashRow();
    row[2] = 10;
    row[12] = 10;
    const MoveEnd loop = followMoves(row, 2);
    EXPECT_TRUE(loop.cycled);
    EXPECT_EQ(loop.square, 2);
    // A walk that stops at the first square it has already visited cannot make more moves than
    // there are squares.
    EXPECT_LE(loop.moves, k_squares);
    row[12] = 12;  // 12 -> 14, a cash square
    const MoveEnd end = followMoves(row, 2);
    EXPECT_FALSE(end.cycled);
    EXPECT_EQ(end.square, 14);
    EXPECT_EQ(end.moves, 2);
}

}  // namespace
