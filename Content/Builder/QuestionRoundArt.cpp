#include "QuestionRoundArt.h"

#include "GameScreenObjects.h"
#include "Writers/PlaceholderStage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace content::questionround {
namespace {

namespace qr = layouts::gamescreen::questionround;

constexpr double k_pi = 3.14159265358979323846;

// The answer buttons: two rows of two under the host's caption.
constexpr int k_buttonWidth = 365;
constexpr int k_buttonHeight = 40;
constexpr int k_buttonLeft = 30;
constexpr int k_buttonTop = 508;
constexpr int k_buttonColumnStep = 375;
constexpr int k_buttonRowStep = 46;

// Where the markers land: their centres in the right half of the answer's button, level 0 on the
// right. The places suit the arms: seen from the seats' pivots, the levels of an answer lie about
// as far apart as the arm's angles for them (fitted so that each arm's fingertip comes within a
// marker's size of its marker and nearer it than any other answer's).
struct Point {
    double x, y;
};
constexpr Point k_markerCentres[4][3] = {{{372, 538}, {338, 533}, {305, 526}},
                                         {{661, 520}, {632, 538}, {598, 538}},
                                         {{377, 584}, {343, 577}, {308, 566}},
                                         {{703, 566}, {668, 576}, {631, 584}}};
constexpr int k_markerSize = 30;
constexpr int k_passingSize = 40;  // at waypoint 2, nearer the eye
constexpr int k_passingRise = 34;  // waypoint 2 lies above the landing
constexpr int k_waitingSize = 16;
constexpr int k_waitingTop = 424;  // at the foot of the stage view

// The seats' pivots: by their podiums as the stage's wide view shows them.
constexpr Point k_pivots[3] = {{326, 260}, {450, 277}, {503, 270}};
constexpr Box k_holder{-400, -400, 1600, 1400};
constexpr int k_pivotBox = 8;
// The fingertip stops short of the marker's centre, at its edge.
constexpr double k_fingerShort = 24;
constexpr double k_fingerLength = 14;
constexpr int k_armMargin = 28;
constexpr std::uint32_t k_skin = 0xe8b48c;

double degrees(double radians) { return radians * 180.0 / k_pi; }
double radians(double degrees) { return degrees * k_pi / 180.0; }

Point markerCentre(int answer, int level) { return k_markerCentres[answer][level]; }

// The arm of (seat, answer) before it is turned: its direction (degrees, counter-clockwise on
// the screen) and its length from the pivot to the fingertip. Turned by the table's angle for a
// level it points at that level's marker, as near as three levels allow.
struct Arm {
    double direction;
    double length;
};

Arm armOf(int seat, int answer) {
    const Point pivot = k_pivots[seat];
    double sine = 0, cosine = 0, distance = 0;
    for (int level = 0; level < 3; ++level) {
        const Point m = markerCentre(answer, level);
        const double toMarker = degrees(std::atan2(-(m.y - pivot.y), m.x - pivot.x));
        const double turn = toMarker - qr::k_armAngles[seat][answer][level];
        sine += std::sin(radians(turn));
        cosine += std::cos(radians(turn));
        distance += std::hypot(m.x - pivot.x, m.y - pivot.y);
    }
    return {degrees(std::atan2(sine, cosine)), distance / 3 - k_fingerShort};
}

// The widget's rectangle on the screen (not relative to the holder).
Box armWidgetOnScreen(int seat, int widget) {
    const Point pivot = k_pivots[seat];
    double left = pivot.x, top = pivot.y, right = pivot.x, bottom = pivot.y;
    for (int answer = 2 * widget; answer < 2 * widget + 2; ++answer) {
        const Arm arm = armOf(seat, answer);
        const double reach = arm.length + k_fingerLength;
        const double x = pivot.x + reach * std::cos(radians(arm.direction));
        const double y = pivot.y - reach * std::sin(radians(arm.direction));
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    const int x = static_cast<int>(std::floor(left)) - k_armMargin;
    const int y = static_cast<int>(std::floor(top)) - k_armMargin;
    return {x, y, static_cast<int>(std::ceil(right)) + k_armMargin - x,
            static_cast<int>(std::ceil(bottom)) + k_armMargin - y};
}

void setRgb(cairo_t* cr, std::uint32_t rgb, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

Box centredBox(double cx, double cy, int width, int height) {
    return {static_cast<int>(std::lround(cx)) - width / 2, static_cast<int>(std::lround(cy)) - height / 2, width,
            height};
}

}  // namespace

// Under the stage, tall enough for a question of two lines inside its frame.
Box hostCaption() { return {30, 440, 740, 66}; }

Box panelCorner(int corner) {
    constexpr int k_offsets[layouts::gamescreen::k_panelCornerCount] = {24, -8, 0};  // past its place, back, home
    Box box = hostCaption();
    box.x += k_offsets[corner];
    return box;
}

Box panelHome() {
    Box box = hostCaption();
    box.x = -box.width - 20;
    return box;
}

Box answerButton(int answer) {
    return {k_buttonLeft + (answer % 2) * k_buttonColumnStep, k_buttonTop + (answer / 2) * k_buttonRowStep,
            k_buttonWidth, k_buttonHeight};
}

Box markerHome(int answer, int level) {
    const Point m = markerCentre(answer, level);
    return {static_cast<int>(m.x) - k_waitingSize / 2, k_waitingTop, k_waitingSize, k_waitingSize};
}

Box markerWaypoint(int answer, int level, int waypoint) {
    const Point m = markerCentre(answer, level);
    if (waypoint == 1) return centredBox(m.x, m.y, k_markerSize, k_markerSize);
    return centredBox(m.x, m.y - k_passingRise, k_passingSize, k_passingSize);
}

Box armHolder() { return k_holder; }

Box armPivot(int seat) {
    const Point p = k_pivots[seat];
    return centredBox(p.x - k_holder.x, p.y - k_holder.y, k_pivotBox, k_pivotBox);
}

Box armWidget(int seat, int widget) {
    Box box = armWidgetOnScreen(seat, widget);
    box.x -= k_holder.x;
    box.y -= k_holder.y;
    return box;
}

RgbaPicture armFrame(const Painter& painter, int seat, int answer, int frame) {
    if (seat < 0 || seat > 2 || answer < 0 || answer > 3 || frame < 0 || frame >= k_armFrames)
        throw std::out_of_range("content builder: no arm frame");
    const Box box = armWidgetOnScreen(seat, answer / 2);
    const Arm arm = armOf(seat, answer);
    const std::uint32_t sleeve = placeholderstage::k_seatColours[seat] & 0xffffffu;
    // Out over the first half, then two taps at the answer.
    const double grow = std::min(1.0, frame / (k_armFrames / 2.0));
    const double tap = frame > k_armFrames / 2 && frame % 2 == 0 ? 0.05 : 0.0;
    const double reach = arm.length * ((0.3 + 0.7 * grow * grow * (3 - 2 * grow)) - tap);
    const double dx = std::cos(radians(arm.direction)), dy = -std::sin(radians(arm.direction));
    const double px = k_pivots[seat].x - box.x, py = k_pivots[seat].y - box.y;
    return painter.drawOver(RgbaPicture(box.width, box.height), [&](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        const double wristX = px + dx * (reach - 10), wristY = py + dy * (reach - 10);
        // The sleeve with a darker edge, the cuff, the hand and its pointing finger.
        cairo_move_to(cr, px, py);
        cairo_line_to(cr, wristX, wristY);
        cairo_set_line_width(cr, 20);
        setRgb(cr, 0x202020, 0.6);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 16);
        setRgb(cr, sleeve);
        cairo_stroke(cr);
        cairo_arc(cr, px, py, 13, 0, 2 * k_pi);
        setRgb(cr, sleeve);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 2);
        setRgb(cr, 0xffffff, 0.8);
        cairo_stroke(cr);
        cairo_arc(cr, wristX, wristY, 9, 0, 2 * k_pi);
        setRgb(cr, 0xf4f4f4);
        cairo_fill(cr);
        const double palmX = px + dx * reach, palmY = py + dy * reach;
        cairo_arc(cr, palmX, palmY, 10, 0, 2 * k_pi);
        setRgb(cr, k_skin);
        cairo_fill(cr);
        const double tipX = palmX + dx * k_fingerLength, tipY = palmY + dy * k_fingerLength;
        cairo_move_to(cr, palmX, palmY);
        cairo_line_to(cr, tipX, tipY);
        cairo_set_line_width(cr, 7);
        setRgb(cr, k_skin);
        cairo_stroke(cr);
        if (grow >= 1.0) {  // a glint at the fingertip while it points
            cairo_pattern_t* glint = cairo_pattern_create_radial(tipX, tipY, 0, tipX, tipY, 14);
            cairo_pattern_add_color_stop_rgba(glint, 0, 1, 1, 0.85, 0.9);
            cairo_pattern_add_color_stop_rgba(glint, 1, 1, 1, 0.85, 0);
            cairo_set_source(cr, glint);
            cairo_arc(cr, tipX, tipY, 14, 0, 2 * k_pi);
            cairo_fill(cr);
            cairo_pattern_destroy(glint);
        }
    });
}

Box revealPanel() { return {0, 0, 380, 52}; }
Box revealText() { return {0, 0, k_buttonWidth, k_buttonHeight}; }
Box burst() { return {0, 0, 240, 240}; }
Box burstPivot() { return centredBox(120, 120, 20, 20); }
Box sparkle() { return {0, 0, 120, 120}; }

// Centred on the stage's middle, its foot just above the markers' waiting places.
Box countdownDial() { return {356, k_waitingTop - 88, 88, 88}; }

Box countdownPlate() {
    const Box dial = countdownDial();
    constexpr int k_width = 232, k_height = 56;
    return {dial.x + (dial.width - k_width) / 2, dial.y + (dial.height - k_height) / 2, k_width, k_height};
}

Box roundTitleCard() { return {160, 200, 480, 160}; }

Box roundTitlePlace(int place) {
    const Box home = roundTitleCard();
    constexpr int k_offsets[layouts::gamescreen::k_roundTitlePlaceCount] = {660, -30, 0, -660};
    return {home.x + k_offsets[place], home.y, home.width, home.height};
}

Box roundTitleBackground() { return {0, 170, 800, 220}; }

}  // namespace content::questionround
