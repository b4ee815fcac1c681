// The tunables script "Scripts/params.lua": the show's timings, thresholds, question count and
// the big-board layouts ("BBGrids", 48 rows of 18 square types).
#pragma once

#include "Agnostic/Model/ParamsTable.h"

#include <array>
#include <string>
#include <vector>

namespace content {

// The game reads the script with these sizes.
constexpr int k_boardSquares = ParamsTable::k_gridSquares;
constexpr int k_boardRows = ParamsTable::k_gridRows;

// The board rows the script carries; every row keeps the board's placement rules.
std::vector<std::array<int, k_boardSquares>> boardRows();

// The whole script text.
std::string paramsScript();

}  // namespace content
