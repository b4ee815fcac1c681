// The results' places and pictures on the game screen (folder 5): where each object of the
// results layer sits, and the pictures of its panels, winnings, money and highlight, each drawn
// at the size of the widget that shows it. The folder's planner and the picture writer share
// them.
//
// The stage's part of the screen (its top 440 rows) is shaded and holds the results; the host's
// caption bar under it stays clear, and the replay and leave buttons sit under the bar. In the
// middle the results animation frames the featured contestant's figure. A human winner's two
// panels (a rosette card and a trophy card, each with its text under it) flank it, the highlight
// radiates from behind it, the winnings drop from the panels onto their places under them and the
// money rises under the figure; a loser's panel rises under the figure between the other two
// contestants' panels.
#pragma once

#include "Art.h"
#include "QuestionRoundArt.h"

#include <cstdint>
#include <optional>

namespace content::results {

using Box = questionround::Box;

// The place of a keyed object of the results layer (the results panel's children, and the
// results view); throws for another object.
Box placeOf(std::int32_t key);

// The picture that keyed object `key` shows, or 0 for one that shows none from the layout.
std::int32_t pictureOf(std::int32_t key);

// Picture object `id` of the results, at its widget's size; none for another object.
std::optional<RgbaPicture> picture(const Painter& painter, std::int32_t id);

}  // namespace content::results
