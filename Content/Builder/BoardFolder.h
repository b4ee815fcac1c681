// The big board's part of the game screen's folder (5): one legible picture per square type, the
// frame and highlight pictures of the square colours and of a grumkin square, and the places of
// the board and its 18 squares (a ring around a rectangle six squares by five).
#pragma once

#include "Art.h"

#include <cstdint>
#include <optional>

namespace content {

// The board's picture of object `id` of folder 5; none for an id that is not the board's.
std::optional<RgbaPicture> boardPicture(const Painter& painter, std::int32_t id);

// Where keyed object `index` of folder 5 lies inside the board when it is one of the board's
// squares (a highlight, a picture or a frame), and what it shows when the folder loads.
struct BoardPlace {
    int x, y, width, height;
    std::int32_t image;
    bool visible;
};
std::optional<BoardPlace> boardPlace(std::int32_t index);

}  // namespace content
