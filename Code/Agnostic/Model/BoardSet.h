// BoardSet: the three boards of the current big-board spin, read from three consecutive rows of
// the tunables' "BBGrids", and which of them the board shows now. The game model owns one for
// its whole life; the board generator fills it at each board round's start and each spin.
//
// Threads: the application thread.
#pragma once

#include "Images/FImage.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <vector>

class GMRGameModel;

// One square of a board: its type's picture (shared with the game screen's layout) and type.
struct BoardSquare {
    FImageRef picture;
    std::int32_t type = 0;
};

// One board: its 18 squares in square order.
class BoardRecord {
public:
    explicit BoardRecord(GMRGameModel* owner) : m_owner(owner) {}

    // The 18 squares' pictures in square order (built on the first request).
    const std::vector<FImageRef>& squarePictures();
    // The type of square `square`; std::out_of_range("vector") outside the squares read.
    std::int32_t typeAt(std::int32_t square) const;

    GMRGameModel* m_owner;
    std::vector<BoardSquare> m_squares;
    std::vector<FImageRef> m_pictures;
};

class BoardSet {
public:
    explicit BoardSet(GMRGameModel* owner) : m_owner(owner) {}

    // The board at position current; std::out_of_range("vector") before the first generation.
    BoardRecord& currentBoard() const;
    // The type of square `square` on the current board.
    std::int32_t currentType(std::int32_t square) const { return currentBoard().typeAt(square); }

    GMRGameModel* m_owner;
    std::vector<FSharedPtr<BoardRecord>> m_boards;
    std::vector<std::int32_t> m_rows;
    std::int32_t m_current = 0;
};
