// The pack's placeholder pictures, drawn with Cairo: gradients, rounded panels, buttons in
// their four states, the product logo, icons and frame pieces. Every picture depends only on
// its arguments, so the pack comes out the same on every build.
#pragma once

#include "FontFaces.h"
#include "Writers/ImageFileWriter.h"

#include <cstdint>
#include <functional>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace content {

// A colour scheme: the two ends of a gradient and an accent.
struct Palette {
    std::uint32_t top;
    std::uint32_t bottom;
    std::uint32_t accent;
};

// The scheme of a folder or a picture number: a small fixed set chosen by index.
Palette paletteFor(int index);

enum class ButtonState { Normal, Pressed, Hovered, Disabled };

// How a face of headIcon looks in one frame of an animation: the mouth from its smile (0) to
// wide open (1), the eyes from open (0) to shut (1).
struct FacePose {
    double mouth = 0;
    double eyes = 0;
};

class Painter {
public:
    explicit Painter(const FontFaces& faces);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // A full backdrop with an optional heading drawn near its top.
    RgbaPicture backdrop(int width, int height, const Palette& palette, const std::string& heading) const;
    // A translucent rounded panel with a rim.
    RgbaPicture panel(int width, int height, const Palette& palette) const;
    // A rounded frame with a clear inside, to lie over a picture.
    RgbaPicture frame(int width, int height, const Palette& palette) const;
    // A thin rounded rim in the accent colour along the picture's edge, clear inside; a line
    // width of 0 gives a wholly clear picture.
    RgbaPicture outline(int width, int height, const Palette& palette, double lineWidth) const;
    // One state of a button's face, with its caption in the middle when one is given (the engine
    // draws a caption of its own only where the game gives the skin a caption font).
    RgbaPicture buttonFace(int width, int height, ButtonState state, const Palette& palette,
                           const std::string& caption = "") const;
    // The product name in large type with a glow, on a transparent ground.
    RgbaPicture logo(int width, int height) const;
    // The title picture: a backdrop with the product name across it, large, as the logo draws it.
    RgbaPicture title(int width, int height, const Palette& palette) const;
    // A big-board square: a tile in the palette with one or two lines of text (the second
    // smaller), legible at the board's square size.
    RgbaPicture boardSquare(int size, const Palette& palette, const std::string& line1, const std::string& line2) const;
    // A square's highlight: a bright translucent glow along the edge, clear in the middle.
    RgbaPicture glow(int size, const Palette& palette) const;
    // A rounded tile with a short label (two or three letters) in its middle.
    RgbaPicture icon(int size, const Palette& palette, const std::string& label) const;
    // A head thumbnail drawn from its name ("chf_head0001_nohatearcurly_loose0001_yel_mat0001"):
    // the face, the hair length, curls, knot and colour the name asks for, in the skin and hair
    // colours of the pack's figures where it has them. No words, unless a caption is given (a
    // person's name, and a smaller second line) on a strip at its foot.
    RgbaPicture headIcon(int size, const std::string& name, const std::string& caption = "",
                         const std::string& subcaption = "") const;
    // The same head with its mouth and eyes as `pose` gives them.
    RgbaPicture headIcon(int size, const std::string& name, const std::string& caption, const std::string& subcaption,
                         const FacePose& pose) const;
    // An item icon drawn from its name ("chm_top_hoodie0002_mat0001"): the category's shape on a
    // pale disc, in its model's colour where the pack has the item and else a colour of the
    // name's own, a shade apart for each material. No words.
    RgbaPicture itemIcon(int size, const std::string& name) const;
    // The backspace key's icon: a key cap pointing left with a cross.
    RgbaPicture backArrow(int width, int height) const;
    // Piece k (0 to 8, rows of three) of a nine-slice frame of `size` x `size` pixels per piece;
    // a light frame is filled pale, for dark text.
    RgbaPicture framePiece(int piece, int size, const Palette& palette, bool light = false) const;
    // A check box look: a rounded box, with a tick when `ticked`.
    RgbaPicture checkBox(int size, bool ticked, const Palette& palette) const;
    // One frame of an animation: a ring of dots with the lit dot at `frame` of `frames`.
    RgbaPicture spinnerFrame(int size, int frame, int frames, const Palette& palette) const;
    // One frame of a sparkle: a star whose rays turn and grow, then fade, over the frames.
    RgbaPicture sparkle(int size, int frame, int frames, const Palette& palette) const;
    // A glossy round token in `colour` (0xRRGGBB) with a short label in its middle.
    RgbaPicture token(int size, std::uint32_t colour, const std::string& label) const;
    // A burst of light: `rays` soft rays and a bright core, all inside the picture's inscribed
    // circle, so that it can turn about its centre without losing a corner.
    RgbaPicture burst(int size, int rays, const Palette& palette) const;
    // A band of light across the picture, clear at its top and bottom edges.
    RgbaPicture lightBand(int width, int height, const Palette& palette) const;
    // A soft oval halo of the palette's accent, brightest in its middle and clear at its edge.
    RgbaPicture halo(int width, int height, const Palette& palette) const;

    // The results' pictures. A card of the winners' panels: a rounded card with a gold rim, its
    // emblem (a rosette with ribbons, or a trophy) and a banner with a word under it.
    enum class Emblem { Rosette, Trophy };
    RgbaPicture awardCard(int width, int height, Emblem emblem, const std::string& banner) const;
    // Winnings: three stacks of gold coins; a fanned bundle of banknotes.
    RgbaPicture coinStacks(int width, int height) const;
    RgbaPicture banknotes(int width, int height) const;
    // A plaque with a bevelled gold frame and a small label along its top, its middle left plain
    // for a text over it.
    RgbaPicture plaque(int width, int height, const std::string& label) const;
    // A score card: a rounded panel with a dark plate across its middle for a text over it.
    RgbaPicture scoreCard(int width, int height, const Palette& palette) const;

    // The answer countdown's pictures. A dial: a gold-rimmed round face with `ticks` marks about
    // its edge, its middle left plain for the number over it.
    RgbaPicture countdownDial(int size, int ticks) const;
    // The plate behind the dial: a dark bar with a gold bevel, a word on each side of the
    // `middle` pixels wide gap in its centre that the dial covers.
    RgbaPicture countdownPlate(int width, int height, int middle, const std::string& left,
                               const std::string& right) const;

    // Draws on a copy of `base` with Cairo, for the frames of an animation that move parts over a
    // still; `draw` gets the picture's size as its surface. The copy lies `shiftDown` rows lower
    // (its bottom rows fall off, clear rows come in at the top).
    RgbaPicture drawOver(const RgbaPicture& base, const std::function<void(cairo_t*)>& draw, int shiftDown = 0) const;
    // Text in the bold face centred on (x, y), fitted into `maxWidth`, with a soft shadow;
    // `colour` is 0xRRGGBB.
    void boldText(cairo_t* cr, const std::string& text, double x, double y, double size, double maxWidth,
                  std::uint32_t colour) const;

private:
    // The backdrop's ground, spotlight, beams and floor lights; the logo within (0, 0, width, height).
    void drawBackdrop(cairo_t* cr, int width, int height, const Palette& palette) const;
    void drawLogo(cairo_t* cr, int width, int height) const;
    void drawButtonFace(cairo_t* cr, int width, int height, ButtonState state, const Palette& palette,
                        const std::string& caption) const;

    cairo_font_face_t* m_regular;
    cairo_font_face_t* m_bold;
};

}  // namespace content
