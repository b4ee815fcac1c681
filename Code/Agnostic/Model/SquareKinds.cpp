/*
 * Holds the rules of the board's squares: what each type is worth, how it behaves, where it leads,
 * and which rows of types may be laid out. Most questions about a type go through kindOf and
 * valueOf to one constant table, indexed by type number. The geometry functions work on square
 * numbers running round the board, and followMoves joins the two by walking from square to square.
 * rowFault uses that walk, with placementFault, to judge a whole row. The money functions at the
 * end clamp their results to 32 bits.
 */
#include "SquareKinds.h"

#include <limits>
#include <stdexcept>

namespace board {
namespace {

struct TypeRow {
    Kind kind;
    std::int32_t value;
};

// Dollar values, not object ids.
constexpr TypeRow k_types_[k_types] = {
    {Kind::Cash, 200},         {Kind::Cash, 300},         {Kind::Cash, 400},
    {Kind::Cash, 600},         {Kind::Cash, 800},         {Kind::Cash, 1000},
    {Kind::Cash, 2500},        {Kind::PrizeChoice, 2000}, {Kind::CashAndSpin, 200},
    {Kind::CashAndSpin, 4000}, {Kind::Move, 440},         {Kind::AddOne, 900},
    {Kind::Move, 740},         {Kind::Cash, 3000},        {Kind::BestOfOtherSide, 2500},
    {Kind::DoubleMoney, 300},  {Kind::Move, 730},         {Kind::NeighbourChoice, 520},
    {Kind::Cash, 4000},        {Kind::Grumkin, 0},        {Kind::Grumkin, 0},
    {Kind::Cash, 250},         {Kind::Cash, 350},         {Kind::Cash, 450},
    {Kind::Cash, 470},         {Kind::Cash, 500},         {Kind::Cash, 525},
    {Kind::Cash, 550},         {Kind::Cash, 650},         {Kind::Cash, 700},
    {Kind::Cash, 750},         {Kind::Cash, 1250},        {Kind::Cash, 1400},
    {Kind::Cash, 1500},        {Kind::Cash, 1750},        {Kind::Cash, 2000},
    {Kind::Cash, 2250},        {Kind::CashAndSpin, 100},  {Kind::CashAndSpin, 300},
    {Kind::CashAndSpin, 500},  {Kind::CashAndSpin, 700},  {Kind::CashAndSpin, 750},
    {Kind::CashAndSpin, 1000}, {Kind::CashAndSpin, 1500}, {Kind::CashAndSpin, 3000},
    {Kind::CashAndSpin, 5000},
};

// The single bounds check for type lookups: kindOf, valueOf and the tests built on them throw for
// a type outside the table.
const TypeRow& rowOf(std::int32_t type) {
    if (type < 0 || type >= k_types) throw std::out_of_range("vector");
    return k_types_[type];
}

constexpr std::int32_t k_maxMoney = std::numeric_limits<std::int32_t>::max();

// Takes a 64-bit sum so that an overflow is seen and held at the nearest limit instead of
// wrapping.
std::int32_t clampMoney(std::int64_t value) {
    if (value > k_maxMoney) return k_maxMoney;
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

Kind kindOf(std::int32_t type) { return rowOf(type).kind; }

std::int32_t valueOf(std::int32_t type) { return rowOf(type).value; }

const std::array<std::int32_t, k_types>& typeValues() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::array<std::int32_t, k_types> values = [] {
        std::array<std::int32_t, k_types> out{};
        for (std::int32_t t = 0; t < k_types; ++t) out[static_cast<std::size_t>(t)] = k_types_[t].value;
        return out;
    }();
    return values;
}

bool isCashKind(std::int32_t type) {
    const Kind k = kindOf(type);
    return k == Kind::Cash || k == Kind::CashAndSpin;
}

bool isSpinKind(std::int32_t type) {
    const Kind k = kindOf(type);
    return k == Kind::CashAndSpin || k == Kind::DoubleMoney;
}

bool isDeferringKind(std::int32_t type) {
    switch (kindOf(type)) {
        case Kind::PrizeChoice:
        case Kind::Move:
        case Kind::BestOfOtherSide:
        case Kind::NeighbourChoice:
        case Kind::Grumkin:
            return true;
        default:
            return false;
    }
}

bool isMoveKind(std::int32_t type) { return kindOf(type) == Kind::Move; }

bool isGrumkin(std::int32_t type) { return kindOf(type) == Kind::Grumkin; }

std::int32_t announcementList(std::int32_t type) {
    if (isGrumkin(type)) return k_grumkin;  // both grumkin types share one list
    return isDeferringKind(type) ? type : -1;
}

// Complements announcementList: a valid type has a list in just one of the two, and the other
// gives -1.
std::int32_t outcomeList(std::int32_t type) { return isDeferringKind(type) ? -1 : type; }

bool isCorner(std::int32_t square) { return square == 0 || square == 5 || square == 9 || square == 14; }

std::int32_t nextSquare(std::int32_t square) { return (square + 1) % k_squares; }

// Adding k_squares first keeps the remainder from going negative: square 0 gives 17.
std::int32_t previousSquare(std::int32_t square) { return (square + k_squares - 1) % k_squares; }

// Mirrors a square across the board: 1 pairs with 13 and 4 with 10 (sum 14), 6 with 17 and 8 with
// 15 (sum 23). A corner has no partner and returns itself.
std::int32_t oppositeSquare(std::int32_t square) {
    if ((square >= 1 && square <= 4) || (square >= 10 && square <= 13)) return 14 - square;
    if ((square >= 6 && square <= 8) || (square >= 15 && square <= 17)) return 23 - square;
    return square;
}

std::int32_t moveTarget(std::int32_t type, std::int32_t square) {
    switch (type) {
        case k_opposite:
            return oppositeSquare(square);
        case k_twoOn:
            // Wraps past the end: from square 16 this gives 0, and two back from square 1 gives
            // 17.
            return (square + 2) % k_squares;
        case k_twoBack:
            return (square + k_squares - 2) % k_squares;
        default:
            return square;
    }
}

// Each side's range is the facing side with both its corners. Squares 6 to 8 get 14, 15, 16, 17
// and 0, so the caller must wrap. The last range serves corners, where placementFault allows no
// best-of-other-side square.
ScanRange otherSideRange(std::int32_t square) {
    if (square >= 1 && square <= 4) return {9, 6};
    if (square >= 6 && square <= 8) return {14, 5};
    if (square >= 10 && square <= 13) return {0, 6};
    if (square >= 15 && square <= 17) return {5, 5};
    return {0, 5};
}

BestSquare bestOnOtherSide(const Row& row, std::int32_t square) {
    const ScanRange range = otherSideRange(square);
    BestSquare best;
    for (std::int32_t i = 0; i < range.count; ++i) {
        const std::int32_t q = (range.first + i) % k_squares;
        const std::int32_t u = row[static_cast<std::size_t>(q)];
        const std::int32_t v = valueOf(u);
        // Only a lower value is passed over, so on a tie the later square wins. The spin flag
        // survives a tie: type 9 (4000 and a spin) followed by type 18 (4000 cash) ends as type 18
        // with spin set.
        if (v < best.value) continue;
        if (isSpinKind(u)) best.spin = true;
        else if (v > best.value) best.spin = false;
        best.value = v;
        best.type = u;
        best.square = q;
    }
    return best;
}

// A spin outweighs any amount: type 15 (300) is chosen over type 18 (4000). When both or neither
// carry one, the higher value wins and a tie goes to the next square.
bool computerChoosesNext(std::int32_t previousType, std::int32_t nextType) {
    const bool previousSpins = isSpinKind(previousType), nextSpins = isSpinKind(nextType);
    if (nextSpins && !previousSpins) return true;
    if (previousSpins && !nextSpins) return false;
    return !(valueOf(previousType) > valueOf(nextType));
}

MoveEnd followMoves(const Row& row, std::int32_t square) {
    std::array<bool, k_squares> visited{};
    MoveEnd end{square, 0, false};
    while (end.moves < k_squares) {
        visited[static_cast<std::size_t>(end.square)] = true;
        const std::int32_t type = row[static_cast<std::size_t>(end.square)];
        // The range test comes first because isMoveKind would throw; an unknown type simply ends
        // the walk.
        if (type < 0 || type >= k_types || !isMoveKind(type)) return end;
        const std::int32_t target = moveTarget(type, end.square);
        ++end.moves;
        // Also catches a move that stays put, such as an opposite-square type on a corner. With
        // opposite-square types on 1 and 13, a walk from 1 ends back at 1 after 2 moves, cycled.
        if (visited[static_cast<std::size_t>(target)]) {
            end.square = target;
            end.cycled = true;
            return end;
        }
        end.square = target;
    }
    end.cycled = true;
    return end;
}

// Tests a type for square f before it is stored: row[f] itself is not read, only squares before
// it, so a row can be checked while it is filled in ascending order.
std::int32_t placementFault(const Row& row, std::int32_t f, std::int32_t type) {
    if (type < 0 || type >= k_types) return k_unknownType;
    if (isCorner(f) && (type == k_bestOfOtherSide || type == k_opposite)) return k_cornerJump;
    // Such a pair would send the contestant back and forth between f - 2 and f without end.
    if (type == k_twoBack && f >= 2 && row[static_cast<std::size_t>(f - 2)] == k_twoOn) return k_twoBackAfterTwoOn;
    if (type == k_neighbourChoice && f >= 1 && row[static_cast<std::size_t>(f - 1)] == k_neighbourChoice)
        return k_neighbourChoiceTwice;
    return k_placementKept;
}

std::int32_t moveCycleSquare(const Row& row) {
    // The square returned may merely lead into the circle, not lie on it.
    for (std::int32_t s = 0; s < k_squares; ++s)
        if (followMoves(row, s).cycled) return s;
    return -1;
}

std::string rowFault(const Row& row) {
    // Indexed by placementFault's result, so the order of these texts must match the values of its
    // constants.
    static const char* const k_rules[] = {
        "",
        "a corner square may not be an opposite-square or best-of-the-other-side square",
        "a two-squares-back square may not come two after a two-squares-on square",
        "two neighbour-choice squares may not follow each other",
        "the square type is not one of 0 to 45",
    };
    for (std::int32_t f = 0; f < k_squares; ++f) {
        const std::int32_t rule = placementFault(row, f, row[static_cast<std::size_t>(f)]);
        if (rule) return "square " + std::to_string(f) + ": " + k_rules[rule];
    }
    // Looked for only once every square passes by itself, as longer circles can arise from squares
    // that each keep the placement rules.
    const std::int32_t s = moveCycleSquare(row);
    if (s >= 0) return "square " + std::to_string(s) + ": its move squares lead round in a circle";
    return {};
}

std::int32_t addMoney(std::int32_t winnings, std::int32_t gain) {
    return clampMoney(static_cast<std::int64_t>(winnings) + gain);
}

// Puts a digit 1 in front of the winnings: 500 finds power 1000 and becomes 1500, 1000 becomes
// 11000, and 0 becomes 10. Negative winnings stay as they are.
std::int32_t addOne(std::int32_t winnings) {
    if (winnings < 0) return winnings;
    // Needs 64 bits: winnings of 2000000000 drive the power to 10000000000, and the sum is then
    // clamped to the 32-bit maximum.
    std::int64_t power = 10;
    while (power <= winnings) power *= 10;
    return clampMoney(power + winnings);
}

}  // namespace board
