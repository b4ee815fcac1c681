// The question round's places and pictures on the game screen (folder 5): the answer buttons,
// where each answer marker starts, passes and lands, the seats' arms and where they turn, the
// reveal's pieces and the round title card's places. The folder's planner and the movies' writer
// share them, so that an arm, turned by the angle of its seat, answer and level, points at the
// marker of that level.
#pragma once

#include "Art.h"

#include <cstdint>

namespace content::questionround {

// A rectangle of the screen file: left, top, width, height.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The host's caption, where the question shows; the question panel's swoop: the three corners
// its copy moves by (each a rectangle of the caption's size) and the copy's home off the screen.
Box hostCaption();
Box panelCorner(int corner);
Box panelHome();

Box answerButton(int answer);
// The marker of (answer, level): where it waits (its own rectangle), its waypoint 2 (the way
// there) and waypoint 1 (where it lands).
Box markerHome(int answer, int level);
Box markerWaypoint(int answer, int level, int waypoint);
// The arm's holder: a group larger than the screen, so that an arm drawn anywhere inside it
// turns onto the screen whole. Its children's rectangles are relative to its corner.
Box armHolder();
// The pivot of a seat's arm: a small box centred on it, relative to the holder.
Box armPivot(int seat);
// Seat `seat`'s arm widget for answers 0 and 1 (widget 0) or 2 and 3 (widget 1), relative to the
// holder; each of its two movies is drawn at its size.
Box armWidget(int seat, int widget);

// The arm's movies: frames, and how many a second the movie says (the show plays them over
// 1000 ms).
constexpr int k_armFrames = 10;
constexpr int k_armFramesPerSecond = 10;
// Frame `frame` of seat `seat`'s arm pointing at `answer`: a sleeve in the seat's colour from the
// pivot, reaching out over the first frames and tapping at the end.
RgbaPicture armFrame(const Painter& painter, int seat, int answer, int frame);

// The reveal: its panel, its text, the bursts (and their pivots inside them) and the sparkle;
// the show centres them on the right answer's button.
Box revealPanel();
Box revealText();
Box burst();
Box burstPivot();
Box sparkle();
constexpr int k_sparkleFrames = 11;
constexpr int k_sparkleFramesPerSecond = 10;

// The human's answer countdown at the foot of the stage view, clear of the caption, the answer
// buttons and the markers' places: the dial, its number over it (the same box) and the plate
// behind the dial, which reaches out on both sides of it.
Box countdownDial();
Box countdownPlate();

// The round title card (its home), its four places (start, first stop, second stop, exit) and
// the band of light behind it.
Box roundTitleCard();
Box roundTitlePlace(int place);
Box roundTitleBackground();

}  // namespace content::questionround
