// BigBoardGenerator: builds the three boards of a big-board spin from the tunables' "BBGrids"
// and switches the board shown during the spin. Rows 0 to 23 serve the first big-board round
// (round index 1), rows 24 to 47 every other round; a spin plays the three rows of one group of
// three, picked at random.
//
// A row is checked square by square as it is read: a row that breaks a placement rule, or whose
// move squares lead round in a circle, ends the run with an engine error naming the row and the
// square.
//
// Threads: the application thread.
#pragma once

#include "Agnostic/Model/BoardSet.h"
#include "Images/FImage.h"

#include <cstdint>
#include <vector>

class FRandomService;
class FScriptInstance;

class BigBoardGenerator {
public:
    static constexpr std::int32_t k_rowsPerRound = 24;
    static constexpr std::int32_t k_groupsPerRound = 8;

    // What a generation reads: the tunables script, the random service, the board's picture of
    // each square type (46) and the round index.
    struct Sources {
        FScriptInstance& script;
        FRandomService& random;
        const std::vector<FImageRef>& typePictures;
        std::int32_t roundIndex;
    };

    // Picks the rows and replaces the set's boards with the three read from them; the current
    // board index is kept.
    static void generateBoards(BoardSet& set, const Sources& sources);
    // The three rows of a random group of the round's half of the table.
    static void pickRows(BoardSet& set, std::int32_t roundIndex, FRandomService& random);
    // Reads row `row` (0-based) into the record's squares.
    static void readBoard(BoardRecord& record, std::int32_t row, FScriptInstance& script,
                          const std::vector<FImageRef>& typePictures);
    // Makes one of the two other boards current, each with even odds, and answers its square
    // pictures.
    static const std::vector<FImageRef>& nextBoard(BoardSet& set, FRandomService& random);
};
