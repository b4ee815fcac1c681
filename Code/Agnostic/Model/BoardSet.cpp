/*
 * Gives checked access to a spin's boards and builds each board's picture list on demand, raising
 * a range error for an index outside what was read.
 */
#include "Agnostic/Model/BoardSet.h"

#include <stdexcept>

const std::vector<FImageRef>& BoardRecord::squarePictures() {
    // Only sizes are compared, so a picture replaced in a square shows up only after m_pictures is
    // cleared.
    if (m_pictures.size() != m_squares.size()) {
        m_pictures.clear();
        for (const BoardSquare& square : m_squares) m_pictures.push_back(square.picture);
    }
    return m_pictures;
}

std::int32_t BoardRecord::typeAt(std::int32_t square) const {
    if (square < 0 || static_cast<std::size_t>(square) >= m_squares.size()) throw std::out_of_range("vector");
    return m_squares[static_cast<std::size_t>(square)].type;
}

BoardRecord& BoardSet::currentBoard() const {
    if (m_current < 0 || static_cast<std::size_t>(m_current) >= m_boards.size() ||
        !m_boards[static_cast<std::size_t>(m_current)])
        throw std::out_of_range("vector");
    return *m_boards[static_cast<std::size_t>(m_current)];
}
