/*
 * Gives the board's squares their pictures and their places. boardPicture turns a picture id into
 * a painted tile, frame or glow, and boardPlace turns an element index into a rectangle, a
 * starting picture id and a visibility flag. The two meet in the picture tables of `bb`: the frame
 * and highlight ids that boardPlace hands out are ones boardPicture can paint. Both return nullopt
 * for a number outside the board's own, and neither keeps any state.
 */
#include "BoardFolder.h"

#include "Agnostic/Catalogue/BoardObjects.h"
#include "Agnostic/Model/SquareKinds.h"

#include <string>

namespace content {
namespace {

namespace bb = layouts::gamescreen::bigboard;

constexpr int k_squareSize = 76;
// Inside the board (640 x 400): six columns and five rows of squares, centred.
constexpr int k_pitch = 80;
// Comes to 80. Column 5 then starts at 80 + 5 * 80 = 480.
constexpr int k_boardLeft = (640 - 6 * k_pitch) / 2;
// Five rows end at 2 + 4 * 80 + 76 = 398, which leaves the same 2 pixels below as above.
constexpr int k_boardTop = 2;
constexpr int k_contentInset = 9;

// Palettes by what a square does.
Palette squarePalette(std::int32_t type) {
    switch (board::kindOf(type)) {
        case board::Kind::Cash:
            return {0x1f6f3a, 0x0b2a16, 0x4fd17a};
        case board::Kind::CashAndSpin:
        case board::Kind::DoubleMoney:
            return {0x1d4fa8, 0x0a1d45, 0x62a8ff};
        case board::Kind::Grumkin:
            return {0xb0182a, 0x3d0008, 0xff5a5a};
        default:
            return {0x7a3fa8, 0x2b0f40, 0xd29bff};
    }
}

// A comma goes in wherever the count of digits still to come is a multiple of three, but not
// before the first: 1500 gives "$1,500", 500 gives "$500".
std::string money(std::int32_t value) {
    const std::string digits = std::to_string(value);
    std::string out = "$";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The two lines of a square type's picture.
std::pair<std::string, std::string> squareLines(std::int32_t type) {
    switch (board::kindOf(type)) {
        case board::Kind::Cash:
            return {money(board::valueOf(type)), ""};
        case board::Kind::CashAndSpin:
            return {money(board::valueOf(type)), "+ SPIN"};
        case board::Kind::DoubleMoney:
            return {"DOUBLE", "+ SPIN"};
        case board::Kind::AddOne:
            return {"ADD 1", "in front"};
        case board::Kind::PrizeChoice:
            return {money(board::valueOf(type)), "or -1 GRUMKIN"};
        case board::Kind::BestOfOtherSide:
            return {"BEST", "other side"};
        case board::Kind::NeighbourChoice:
            return {"< OR >", "neighbour"};
        case board::Kind::Grumkin:
            return {"GRUMKIN", ""};
        // The moves share one kind, so the type itself tells them apart below; a type that is
        // neither of the two tested there reads as the move back.
        case board::Kind::Move:
            break;
    }
    if (type == board::k_opposite) return {"ACROSS", "move"};
    if (type == board::k_twoOn) return {">> 2", "move on"};
    return {"2 <<", "move back"};
}

}  // namespace

std::optional<RgbaPicture> boardPicture(const Painter& painter, std::int32_t id) {
    for (std::int32_t t = 0; t < board::k_types; ++t)
        if (bb::k_typePictures[t] == id) {
            // The type's index picks both text and colours, so a new type needs its entry in the
            // picture table and a case in squareLines.
            const auto [line1, line2] = squareLines(t);
            return painter.boardSquare(k_squareSize, squarePalette(t), line1, line2);
        }
    for (int colour = 0; colour < 6; ++colour) {
        const Palette palette = paletteFor(colour + 1);
        if (bb::k_colourPictures[colour][0] == id) return painter.frame(k_squareSize, k_squareSize, palette);
        if (bb::k_colourPictures[colour][1] == id) return painter.glow(k_squareSize, palette);
    }
    const Palette grumkin = {0xb0182a, 0x3d0008, 0xff3030};
    if (id == bb::k_grumkinFrame) return painter.frame(k_squareSize, k_squareSize, grumkin);
    if (id == bb::k_grumkinHighlight) return painter.glow(k_squareSize, grumkin);
    return std::nullopt;
}

std::optional<BoardPlace> boardPlace(std::int32_t index) {
    // Squares run clockwise from the top left: 0 to 5 along the top, 6 to 8 down the right, 9 to
    // 14 leftwards along the bottom, then up the left side. Square 16 gets column 0, row 18 - 16 =
    // 2.
    auto square = [](std::int32_t i, std::int32_t image, bool visible) {
        int column, row;
        if (i <= 5) column = i, row = 0;
        else if (i <= 8) column = 5, row = i - 5;
        else if (i <= 14) column = 14 - i, row = 4;
        else column = 0, row = 18 - i;
        return BoardPlace{
            k_boardLeft + column * k_pitch, k_boardTop + row * k_pitch, k_squareSize, k_squareSize, image, visible};
    };
    if (index >= bb::k_firstHighlight && index < bb::k_firstHighlight + board::k_squares) {
        const std::int32_t i = index - bb::k_firstHighlight;
        // Highlights start hidden. The colour repeats every six squares, by the same rule as the
        // frames, so square 7 has colour 1 in both.
        return square(i, bb::k_colourPictures[i % 6][1], false);
    }
    if (index >= bb::k_firstContent && index < bb::k_firstContent + board::k_squares) {
        const std::int32_t i = index - bb::k_firstContent;
        // Inside the frame, so that the highlight shows around the picture. Empty until the
        // show's opening fills the squares one by one.
        BoardPlace place = square(i, 0, true);
        // Moving in by 9 and shrinking by 18 keeps the centre: square 0's content lies at (89, 11)
        // and is 58 pixels wide.
        place.x += k_contentInset;
        place.y += k_contentInset;
        place.width -= 2 * k_contentInset;
        place.height -= 2 * k_contentInset;
        return place;
    }
    if (index >= bb::k_firstFrame && index < bb::k_firstFrame + board::k_squares) {
        const std::int32_t i = index - bb::k_firstFrame;
        return square(i, bb::k_colourPictures[i % 6][0], true);
    }
    return std::nullopt;
}

}  // namespace content
