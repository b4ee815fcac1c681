/*
 * Turns three consecutive table rows into the boards of a spin and moves between them. Generation
 * picks the rows first, then reads each into a fresh record, which joins the set only once its
 * whole row has passed the checks. A read that raises therefore leaves the set with fewer boards
 * than rows. nextBoard needs a generated set, since it ends by asking the set for its current
 * board.
 */
#include "BigBoardGenerator.h"

#include "Agnostic/Model/ParamsTable.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Script/FScriptInstance.h"
#include "SquareKinds.h"
#include "Utilities/FDebug.h"

#include <stdexcept>
#include <string>

namespace {

// Leaves the tables a read entered, also when the read raises.
class TableScope {
public:
    explicit TableScope(FScriptInstance& script) : m_script(script) {}
    // Leaves one table per entered() call, so a raise in enterTableAt leaves just the outer table.
    ~TableScope() {
        for (; m_depth > 0; --m_depth) m_script.leaveTable();
    }
    void entered() { ++m_depth; }

private:
    FScriptInstance& m_script;
    int m_depth = 0;
};

[[noreturn]] void raiseRowFault(std::int32_t row, const std::string& fault) {
    raiseError(beginError(F_SOURCE_TAG) << "The board layout " << std::to_string(row + 1).c_str() << " of "
                                        << ParamsTable::k_bbGrids << " breaks a rule at " << fault.c_str() << ".");
}

}  // namespace

void BigBoardGenerator::generateBoards(BoardSet& set, const Sources& sources) {
    pickRows(set, sources.roundIndex, sources.random);
    set.m_boards.clear();
    for (std::int32_t row : set.m_rows) {
        auto record = makeSharedPtr<BoardRecord>(set.m_owner);
        readBoard(*record, row, sources.script, sources.typePictures);
        set.m_boards.push_back(record);
    }
}

void BigBoardGenerator::pickRows(BoardSet& set, std::int32_t roundIndex, FRandomService& random) {
    set.m_rows.clear();
    const std::int32_t group = random.range(0, k_groupsPerRound - 1);
    // Group 7 in round 1 gives base 21, so rows 21 to 23; in any other round it gives rows 45 to
    // 47.
    const std::int32_t base = 3 * group + (roundIndex == 1 ? 0 : k_rowsPerRound);
    for (std::int32_t k = 0; k < 3; ++k) set.m_rows.push_back(base + k);
}

void BigBoardGenerator::readBoard(BoardRecord& record, std::int32_t row, FScriptInstance& script,
                                  const std::vector<FImageRef>& typePictures) {
    TableScope scope(script);
    script.enterTable(ParamsTable::k_bbGrids);
    scope.entered();
    script.enterTableAt(row);
    scope.entered();
    board::Row types{};
    for (std::int32_t f = 0; f < board::k_squares; ++f) {
        const std::int32_t t = script.getIntAt(f);
        // An unknown type ends here with a range error, before it is stored in types and reaches
        // rowFault.
        if (board::placementFault(types, f, t) == board::k_unknownType) throw std::out_of_range("vector");
        types[static_cast<std::size_t>(f)] = t;
        const std::string fault = board::rowFault(types);
        // Squares not read yet hold 0 (cash), so only the squares read so far can be at fault.
        if (!fault.empty()) raiseRowFault(row, fault);
        if (static_cast<std::size_t>(t) >= typePictures.size()) throw std::out_of_range("vector");
        // Squares are appended, so the record must arrive empty for positions to match the row.
        record.m_squares.push_back({typePictures[static_cast<std::size_t>(t)], t});
    }
    // Makes squarePictures rebuild its list from the squares just read.
    record.m_pictures.clear();
}

const std::vector<FImageRef>& BigBoardGenerator::nextBoard(BoardSet& set, FRandomService& random) {
    const std::int32_t r = random.range(0, 1);
    // r chooses between the two indexes other than the current one: from 1, r = 0 gives 0 and r =
    // 1 gives 2.
    switch (set.m_current) {
        case 0:
            set.m_current = r == 0 ? 1 : 2;
            break;
        case 1:
            set.m_current = r == 0 ? 0 : 2;
            break;
        default:
            set.m_current = r == 0 ? 0 : 1;
            break;
    }
    return set.currentBoard().squarePictures();
}
