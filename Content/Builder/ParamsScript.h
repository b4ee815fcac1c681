// The tunables script "Scripts/params.lua": the show's timings, thresholds, question count and
// the big-board layouts ("BBGrids", 48 rows of 18 square types).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace content {

constexpr int k_boardSquares = 18;
constexpr int k_boardRows = 48;

// The board rows the script carries; every row keeps the board's placement rules.
std::vector<std::array<int, k_boardSquares>> boardRows();

// The whole script text.
std::string paramsScript();

}  // namespace content
