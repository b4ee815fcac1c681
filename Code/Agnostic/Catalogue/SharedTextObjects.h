// The objects of the shared text set (folder 6) by name: the texts and pictures that several
// screens take from it. The screens and the pack builder use these names, never the numbers.
//
// Plain data: the content builder compiles it as it is.
#pragma once

#include <cstdint>

namespace layouts::sharedtexts {

constexpr std::int32_t k_folder = 6;

// Texts of folder 6: the two notices the menus raise through the message box.
constexpr std::int32_t k_textMenuNoticeA = 60;
constexpr std::int32_t k_textMenuNoticeB = 61;

// Pictures of folder 6.
constexpr std::int32_t k_framePieces = 7270;  // the dark frame: nine pieces, in piece order
constexpr std::int32_t k_resultsBackdrop = 7274;  // behind the show's results
// The results' buttons: normal, highlighted and pressed.
constexpr std::int32_t k_resultButtonNormal = 7291;
constexpr std::int32_t k_resultButtonHighlighted = 7292;
constexpr std::int32_t k_resultButtonPressed = 7293;
// The options panel's slider knobs, three looks each (normal, hovered, pressed).
constexpr std::int32_t k_musicKnob = 7382;
constexpr std::int32_t k_effectsKnob = 7385;
constexpr std::int32_t k_voiceKnob = 7388;
constexpr std::int32_t k_knobLookCount = 3;
constexpr std::int32_t k_standardButtonSkin = 7413;  // the message box's standard button look

}  // namespace layouts::sharedtexts
