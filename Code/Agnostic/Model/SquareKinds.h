// SquareKinds: the big board's 46 square types and the geometry of its ring of 18 squares: what
// each type is worth and does, where the move squares lead, which squares the best-of-the-other-
// side square scans, the computer's neighbour choice, the placement rules of a board row and the
// money arithmetic of a landing. Plain logic with no engine types, so the content builder checks
// the rows it writes with the same rules the game reads them with.
//
// Squares are numbered around the ring: 0 to 5 one long side (0 and 5 its corners), 6 to 8 the
// following short side, 9 to 14 the other long side (9 and 14 corners), 15 to 17 the last short
// side. Square 17 is followed by 0.
//
// Threads: any (no state).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace board {

constexpr std::int32_t k_squares = 18;
constexpr std::int32_t k_types = 46;

// Types with a landing of their own.
enum SquareType : std::int32_t {
    k_prizeChoice = 7,
    k_opposite = 10,
    k_addOne = 11,
    k_twoOn = 12,
    k_bestOfOtherSide = 14,
    k_doubleMoney = 15,
    k_twoBack = 16,
    k_neighbourChoice = 17,
    k_grumkin = 19,
    k_secondGrumkin = 20,
};

enum class Kind : std::uint8_t {
    Cash,  // + value
    CashAndSpin,  // + value, + 1 spin
    PrizeChoice,  // $2000 or one grumkin less
    Move,  // to another square (opposite, two on, two back)
    AddOne,  // a digit 1 in front of the winnings
    BestOfOtherSide,  // the best square of the opposite side pays its value
    DoubleMoney,  // winnings doubled, + 1 spin
    NeighbourChoice,  // the next or the previous square
    Grumkin,  // the winnings are lost
};

// The type's kind; std::out_of_range("vector") for a type outside 0..45.
Kind kindOf(std::int32_t type);
// The type's value in dollars: what a cash square pays, what the other-side scan credits and
// what the computer's valuation reads. std::out_of_range("vector") outside 0..45.
std::int32_t valueOf(std::int32_t type);
// The values of the 46 types in type order.
const std::array<std::int32_t, k_types>& typeValues();

// Cash and cash-and-spin squares (not double money).
bool isCashKind(std::int32_t type);
// The kinds that give a spin: cash and spin, and double money.
bool isSpinKind(std::int32_t type);
// Kinds whose landing continues after a host line or a choice.
bool isDeferringKind(std::int32_t type);
// Move squares (opposite, two on, two back).
bool isMoveKind(std::int32_t type);
bool isGrumkin(std::int32_t type);
// The host-line list that announces a landing on the type (before its effect); -1 for none.
std::int32_t announcementList(std::int32_t type);
// The host-line list that comments the outcome of a landing on the type; -1 for none.
std::int32_t outcomeList(std::int32_t type);

// Ring geometry.
bool isCorner(std::int32_t square);
std::int32_t nextSquare(std::int32_t square);
std::int32_t previousSquare(std::int32_t square);
// The square across the board: 14 - s across the long sides, 23 - s across the short sides; a
// corner keeps its square.
std::int32_t oppositeSquare(std::int32_t square);
// Where a move square of `type` on `square` leads; the square itself for any other type.
std::int32_t moveTarget(std::int32_t type, std::int32_t square);

// The squares the best-of-the-other-side square on `square` scans: first and count, wrapping
// past 17 to 0.
struct ScanRange {
    std::int32_t first;
    std::int32_t count;
};
ScanRange otherSideRange(std::int32_t square);

using Row = std::array<std::int32_t, k_squares>;

// The best square of the other side: the last scanned square of the highest value; spin tells
// whether a spin comes with it (a later non-spin square of equal value keeps the flag).
struct BestSquare {
    std::int32_t square = 0;
    std::int32_t type = 0;
    std::int32_t value = 0;
    bool spin = false;
};
BestSquare bestOnOtherSide(const Row& row, std::int32_t square);

// The computer's neighbour choice between the previous square's type and the next square's:
// true for the next square. A spin square wins when only one of the two is one; otherwise the
// higher value, the next square on a tie.
bool computerChoosesNext(std::int32_t previousType, std::int32_t nextType);

// Follows the move squares from `square` of the row; stops at the first square that is no move
// or that the chain has already visited (at most 18 moves). `cycled` says whether it stopped on
// a visited square.
struct MoveEnd {
    std::int32_t square;
    std::int32_t moves;
    bool cycled;
};
MoveEnd followMoves(const Row& row, std::int32_t square);

// The placement rules of a square's type, by number (placementFault's answer).
enum PlacementRule : std::int32_t {
    k_placementKept = 0,
    k_cornerJump = 1,  // a corner of type 10 or 14
    k_twoBackAfterTwoOn = 2,  // a type 16 two after a type 12
    k_neighbourChoiceTwice = 3,  // a type 17 after a type 17
    k_unknownType = 4,  // a type outside 0..45
};
// The first placement rule that `type` on square `f` breaks, given the squares before it;
// k_placementKept when it keeps them.
std::int32_t placementFault(const Row& row, std::int32_t f, std::int32_t type);
// The first square from which the row's move squares run in a circle (a type 10 opposite a
// type 10, a type 12 and a type 16 across the wrap, longer loops); -1 when none does.
std::int32_t moveCycleSquare(const Row& row);
// What is wrong with a whole row, as the text of an error ("" when nothing is): the square and
// the rule it breaks.
std::string rowFault(const Row& row);

// Money: sums and products saturate at the largest 32-bit value instead of wrapping.
std::int32_t addMoney(std::int32_t winnings, std::int32_t gain);
// The winnings with a digit 1 in front (0 -> 10, 500 -> 1500); saturates when it does not fit.
std::int32_t addOne(std::int32_t winnings);

}  // namespace board
