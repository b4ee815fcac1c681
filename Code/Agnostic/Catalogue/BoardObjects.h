// The big board's objects in the game screen's folder (5) by name: the picture of each square
// type, the three runs of square widgets, the square colours' frame and highlight pictures and
// the board's sounds. The numbers live here only; code names them.
//
// Plain data: no engine types, so the content builder compiles it as it is.
#pragma once

#include "GameScreenObjects.h"

#include <cstdint>

namespace layouts::gamescreen::bigboard {

// The picture of square type t (0 to 45).
constexpr std::int32_t k_typePictures[46] = {
    6901, 6903, 6904, 6906, 6907, 6899, 6902, 6898, 6900, 6905, 6908, 6909, 6910, 6911, 6912, 6913,
    6914, 6915, 6916, 6918, 6919, 6921, 6923, 6924, 6925, 6927, 6928, 6929, 6930, 6932, 6934, 6936,
    6937, 6939, 6940, 6941, 6942, 6920, 6922, 6926, 6931, 6933, 6935, 6938, 6943, 6944,
};

// Keyed objects (of the folder's one table): runs of 18, entry i belonging to square i, and the
// prize-choice panel.
using gamescreen::k_firstContent;
using gamescreen::k_firstFrame;
using gamescreen::k_firstHighlight;
using gamescreen::k_prizeChoicePanel;

// Frame and highlight pictures of the six square colours (square i takes colour i mod 6), and
// of a grumkin square.
constexpr std::int32_t k_colourPictures[6][2] = {{6766, 6767}, {6819, 6820}, {7025, 7026},
                                                 {6796, 6797}, {6799, 6800}, {6962, 6963}};
constexpr std::int32_t k_grumkinFrame = 7176;
constexpr std::int32_t k_grumkinHighlight = 7177;

constexpr std::int32_t k_lastSpinMusic = 6803;
constexpr std::int32_t k_applauseBackground = 6759;  // as gamescreen::k_introBackground

}  // namespace layouts::gamescreen::bigboard
