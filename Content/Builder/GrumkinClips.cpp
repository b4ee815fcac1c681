/*
 * Draws short comic movies of a horned creature, synthesises a sound for each, and adds both to a
 * pack. The clip number alone settles the result: its remainder by 7 picks the movement, its
 * quotient the stage, horns, eyes and pitch, and the two together the fur and the kind of sound.
 * For pictures, writeGrumkinClip calls renderGrumkinFrame, which leads to drawPose; that asks
 * poseOf for a stance, hands it to drawGrumkin, and pngOf packs the pixels. For sound,
 * grumkinClipSound mixes glides and noise in one float buffer and converts it to 16 bits last.
 * Nothing is kept between clips, so they can be made in any order.
 */
#include "GrumkinClips.h"

#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "FolderPlan.h"
#include "Writers/CairoFrames.h"
#include "Writers/GWVideoWriter.h"
#include "Writers/ImageFileWriter.h"
#include "Writers/SampleWriter.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>

namespace content {
namespace {

namespace gs = layouts::gamescreen;

constexpr double k_pi = 3.14159265358979323846;

// What the grumkin does in a clip (clip mod 7), and its colours (clip / 7).
enum class Antic { hop, wobble, wave, loom, dash, cackle, twirl };
// Must match the number of Antic values, because poseOf casts clip % k_anticCount straight to
// Antic.
constexpr int k_anticCount = 7;

struct Rgb {
    double r, g, b;
};
constexpr Rgb k_furs[7] = {{0.35, 0.75, 0.25}, {0.95, 0.55, 0.15}, {0.60, 0.35, 0.80}, {0.20, 0.70, 0.70},
                           {0.85, 0.25, 0.25}, {0.75, 0.80, 0.20}, {0.30, 0.45, 0.90}};
constexpr Rgb k_stages[7] = {{0.16, 0.07, 0.22}, {0.05, 0.14, 0.24}, {0.12, 0.18, 0.08}, {0.24, 0.08, 0.10},
                             {0.06, 0.16, 0.18}, {0.20, 0.12, 0.04}, {0.14, 0.10, 0.20}};

// One base colour serves for several shades: a scale below 1 darkens it, one above 1 lightens it,
// and each channel stops at 1. For example 0.95 * 1.35 is 1.28 and becomes 1.
void setColour(cairo_t* cr, const Rgb& c, double scale = 1.0) {
    cairo_set_source_rgb(cr, std::min(1.0, c.r * scale), std::min(1.0, c.g * scale), std::min(1.0, c.b * scale));
}

// Where the grumkin is and how it stands in one drawing.
struct Pose {
    double x = 200, y = 170;  // the body's centre
    // Squash multiplies the height only. Turn is in radians, and as y grows downwards a positive
    // turn is clockwise on the screen.
    double scale = 1.0, squash = 1.0, turn = 0.0;
    double leftArm = 0.0, rightArm = 0.0;  // raised by this much (radians)
    double mouthOpen = 0.0;  // 0 a grin, 1 wide open
    double lookX = 0.0, lookY = 0.0;  // the pupils' offset
};

// Computes the stance from the pose number alone, so a pose can be drawn without the ones before
// it. Each antic changes only what it needs and keeps the defaults of Pose for the rest.
Pose poseOf(int clip, int pose, int poses) {
    // Runs from 0 at the first pose to exactly 1 at the last; a clip of a single pose stays at 0
    // instead of dividing by zero.
    const double t = poses > 1 ? static_cast<double>(pose) / (poses - 1) : 0.0;
    const double beat = std::sin(pose * k_pi / 2);  // 1, 0, -1, 0 ...
    Pose p;
    p.lookX = 4 * std::sin(pose * 0.9);
    p.lookY = 2 * std::cos(pose * 1.3);
    switch (static_cast<Antic>(clip % k_anticCount)) {
        case Antic::hop:
            // One hop takes four poses: the height goes 0, 35, 50, 35 and back to 0.
            p.y -= 50 * std::abs(std::sin(pose * k_pi / 4));
            // The sine is near zero only on every fourth pose, when the feet are down; there the
            // body flattens to 0.8, and in the air it stretches to 1.08.
            p.squash = std::abs(std::sin(pose * k_pi / 4)) < 0.2 ? 0.8 : 1.08;
            p.leftArm = p.rightArm = 1.2 * std::abs(std::sin(pose * k_pi / 4));
            break;
        case Antic::wobble:
            p.turn = 0.4 * beat;
            p.x += 30 * beat;
            p.mouthOpen = 0.4;
            break;
        case Antic::wave:
            p.rightArm = 1.6 + 0.7 * beat;
            p.leftArm = 0.2;
            p.y -= 8 * std::abs(beat);
            p.lookX = 5;
            break;
        case Antic::loom:
            // Grows from 0.55 to 1.45 while the centre sinks from 150 to 190, which reads as
            // coming towards the viewer.
            p.scale = 0.55 + 0.9 * t;
            p.y = 170 + 40 * (t - 0.5);
            p.mouthOpen = t;
            p.leftArm = p.rightArm = 1.4 * t;
            break;
        case Antic::dash:
            p.x = 40 + 320 * t;
            p.y -= 20 * std::abs(beat);
            p.turn = 0.15;
            // The arms swing in opposition: with beat at 1 the left is raised by 1.6 and the right
            // by 0, and with beat at -1 the other way round.
            p.leftArm = 0.8 * (beat + 1);
            p.rightArm = 0.8 * (1 - beat);
            p.lookX = 6;
            break;
        case Antic::cackle:
            p.mouthOpen = pose % 2 ? 1.0 : 0.3;
            p.x += pose % 2 ? 5 : -5;
            p.leftArm = p.rightArm = 0.5 + 0.3 * beat;
            p.squash = pose % 2 ? 0.94 : 1.0;
            break;
        case Antic::twirl:
            // Exactly one full turn over the clip, so the last pose stands upright like the first.
            p.turn = 2 * k_pi * t;
            p.y -= 25 * std::sin(t * k_pi);
            p.mouthOpen = 0.5;
            break;
    }
    return p;
}

// Side is -1 or 1 and mirrors the arm. With y growing downwards, raise 0 gives angle 0.5 and a
// hand at about (82, 24), below the shoulder; raise 1.6 gives -1.1 and about (67, -22), above it.
void drawArm(cairo_t* cr, double side, double raise, const Rgb& fur) {
    const double angle = 0.5 - raise;  // from pointing down-out to up-out
    const double hx = side * (52 + 34 * std::cos(angle)), hy = 8 + 34 * std::sin(angle);
    cairo_set_line_width(cr, 9);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, fur, 0.7);
    cairo_move_to(cr, side * 46, 6);
    cairo_line_to(cr, hx, hy);
    cairo_stroke(cr);
    cairo_arc(cr, hx, hy, 8, 0, 2 * k_pi);
    setColour(cr, fur, 0.85);
    cairo_fill(cr);
}

// Paints from back to front in coordinates centred on the body, so feet, arms and horns must come
// before the body that hides their inner ends. The outer save and restore keep the transform,
// colours and line settings from reaching the caller.
void drawGrumkin(cairo_t* cr, const Pose& p, const Rgb& fur, int variant) {
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    cairo_rotate(cr, p.turn);
    cairo_scale(cr, p.scale, p.scale * p.squash);
    // Feet.
    setColour(cr, fur, 0.45);
    for (double side : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, side * 22, 56);
        cairo_scale(cr, 1.6, 1.0);
        cairo_arc(cr, 0, 0, 9, 0, 2 * k_pi);
        // Restoring brings back the transform but keeps the path, so the circle stays an ellipse
        // when it is filled. The belly, floor and shadow use the same order.
        cairo_restore(cr);
        cairo_fill(cr);
    }
    drawArm(cr, -1, p.leftArm, fur);
    drawArm(cr, 1, p.rightArm, fur);
    // Horns: longer on the later colours.
    const double horn = 30 + 6 * variant;
    setColour(cr, {0.95, 0.90, 0.75});
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, side * 14, -46);
        cairo_line_to(cr, side * (26 + horn * 0.35), -44 - horn);
        cairo_line_to(cr, side * 34, -38);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // The shaggy body: a star of short tufts.
    constexpr int k_tufts = 28;
    // Even points lie at radius 61 and odd ones at 54, which gives 28 tips. The last point, i =
    // 56, falls on the first again after a full turn.
    for (int i = 0; i <= 2 * k_tufts; ++i) {
        const double a = i * k_pi / k_tufts;
        const double r = i % 2 ? 54 : 61;
        if (i == 0) cairo_move_to(cr, r * std::cos(a), r * std::sin(a));
        else cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(cr);
    setColour(cr, fur);
    cairo_fill_preserve(cr);
    setColour(cr, fur, 0.55);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // Belly.
    cairo_save(cr);
    cairo_translate(cr, 0, 22);
    cairo_scale(cr, 1.3, 1.0);
    cairo_arc(cr, 0, 0, 22, 0, 2 * k_pi);
    cairo_restore(cr);
    // Set after the restore, which would otherwise bring back the earlier colour.
    setColour(cr, fur, 1.35);
    cairo_fill(cr);
    // Eyes: two, or one big one on the odd colours.
    const bool cyclops = variant % 2 == 1;
    // For a single eye, side 0 puts it on the middle line and the loop stops before the second
    // entry.
    const double sides[2] = {cyclops ? 0.0 : -1.0, 1.0};
    for (int e = 0; e < (cyclops ? 1 : 2); ++e) {
        const double side = sides[e];
        const double r = cyclops ? 19 : 14;
        const double ex = side * 19, ey = -14;
        cairo_arc(cr, ex, ey, r, 0, 2 * k_pi);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // The largest offsets from poseOf are 6 across and 2 down. For the small eye that is about
        // 6.3 plus a pupil radius of 5.9, which stays inside the radius of 14.
        cairo_arc(cr, ex + p.lookX, ey + p.lookY, r * 0.42, 0, 2 * k_pi);
        cairo_fill(cr);
        // Brows, in a mischievous slant.
        cairo_set_line_width(cr, 4);
        // Each brow's inner end is 8 lower than its outer end; a single eye takes the right-hand
        // slant. The dark colour is still that of the pupil, and the round line ends still come
        // from drawArm.
        cairo_move_to(cr, ex - r, ey - r - 2 + (side < 0 ? -4 : 4));
        cairo_line_to(cr, ex + r, ey - r - 2 + (side < 0 ? 4 : -4));
        cairo_stroke(cr);
    }
    // Mouth: a toothy grin that opens.
    const double open = 4 + 20 * p.mouthOpen;
    cairo_move_to(cr, -26, 12);
    cairo_curve_to(cr, -12, 12 + open * 0.4, 12, 12 + open * 0.4, 26, 12);
    cairo_curve_to(cr, 14, 14 + open * 1.4, -14, 14 + open * 1.4, -26, 12);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.25, 0.02, 0.05);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, side * 8, 13);
        cairo_line_to(cr, side * 14, 13);
        cairo_line_to(cr, side * 11, 21);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void drawPose(cairo_t* cr, int clip, int pose, const GrumkinClipFormat& format) {
    // Rounded up, so a last drawing held for fewer frames still counts; 72 frames at 4 a pose make
    // 18 poses.
    const int poses = (format.frames + format.framesPerPose - 1) / format.framesPerPose;
    const int variant = clip / k_anticCount;
    const Rgb& stage = k_stages[variant % 7];
    // Adding the variant shifts the furs by one from stage to stage, so an antic wears a different
    // fur in each variant. Clip 8, for example, is antic 1 on stage 1 with fur 2.
    const Rgb& fur = k_furs[(clip + variant) % 7];
    // Drawn on a stage of 400 x 300, scaled to the clip's size.
    const double w = 400, h = 300;
    cairo_scale(cr, format.width / w, format.height / h);
    setColour(cr, stage);
    cairo_paint(cr);
    // The spotlit floor and the beam.
    cairo_move_to(cr, w / 2 - 40, 0);
    cairo_line_to(cr, w / 2 + 40, 0);
    cairo_line_to(cr, w / 2 + 170, h - 40);
    cairo_line_to(cr, w / 2 - 170, h - 40);
    cairo_close_path(cr);
    setColour(cr, stage, 1.8);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h - 40);
    cairo_scale(cr, 1.0, 0.2);
    cairo_arc(cr, 0, 0, 170, 0, 2 * k_pi);
    cairo_restore(cr);
    setColour(cr, stage, 2.6);
    cairo_fill(cr);
    const Pose p = poseOf(clip, pose, poses);
    // Its shadow stays on the floor.
    cairo_save(cr);
    cairo_translate(cr, p.x, h - 40);
    cairo_scale(cr, 1.0, 0.22);
    // The shadow shrinks as the body rises: at the top of a hop y is 120, the factor is 1 -
    // 50/300, and the radius falls from 55 to about 46.
    cairo_arc(cr, 0, 0, 55 * p.scale * (1.0 - (170 - p.y) / 300), 0, 2 * k_pi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    drawGrumkin(cr, p, fur, variant);
    // The name, big and plain.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 38);
    const char* name = "GRUMKIN!";
    cairo_text_extents_t extents;
    cairo_text_extents(cr, name, &extents);
    // Centres the drawn outline rather than the pen position, hence the bearing is taken off; 46
    // is the baseline.
    cairo_move_to(cr, (w - extents.width) / 2 - extents.x_bearing, 46);
    cairo_text_path(cr, name);
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.2);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.3, 0.05, 0.05);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

std::vector<std::uint8_t> renderPose(int clip, int pose) {
    const GrumkinClipFormat format = grumkinClipFormat();
    return drawCairoFrame(format.width, format.height, [&](cairo_t* cr) { drawPose(cr, clip, pose, format); });
}

// The B, G, R, A pixels of a width x height picture (opaque) as a palette PNG. The drawings have
// few colours besides their edges, whose shades are rounded in place until 256 colours serve.
std::string pngOf(std::vector<std::uint8_t>& bgra, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (int drop = 0; drop < 8; ++drop) {
        // Each round clears one more low bit of every channel. By a drop of 6 a channel has four
        // values left, at most 64 colours together, so a palette is found before the loop runs
        // out.
        const auto mask = static_cast<std::uint8_t>(0xFF << drop);
        std::map<std::uint32_t, std::uint8_t> index;
        std::vector<std::array<std::uint8_t, 3>> palette;
        std::vector<std::uint8_t> indices(count);
        bool fits = true;
        for (std::size_t i = 0; i < count && fits; ++i) {
            const std::uint8_t r = bgra[i * 4 + 2] & mask, g = bgra[i * 4 + 1] & mask, b = bgra[i * 4] & mask;
            const std::uint32_t key = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
            const auto [at, added] = index.emplace(key, static_cast<std::uint8_t>(palette.size()));
            // The colour that would be the 257th ends this round. Its index has wrapped to 0, but
            // the whole round's map, palette and indices are thrown away.
            if (added && palette.size() == 256) fits = false;
            else if (added) palette.push_back({r, g, b});
            indices[i] = at->second;
        }
        if (!fits) continue;
        // The caller's pixels get the same rounding as the PNG, with alpha left alone;
        // writeGrumkinClip relies on this when it takes its corner pixel.
        for (std::size_t i = 0; i < bgra.size(); ++i)
            if (i % 4 != 3) bgra[i] &= mask;
        const std::vector<std::uint8_t> png = encodePalettePng(width, height, palette, indices);
        return std::string(png.begin(), png.end());
    }
    throw std::logic_error("content builder: a grumkin frame has too many colours");
}

// ---- sounds

// A tone whose pitch glides from f0 to f1 (Hz) over ms, with a vibrato, a short attack and a
// release over its last fifth; `buzz` adds odd harmonics (0 a pure tone).
void glide(std::vector<float>& out, double startMs, double ms, double f0, double f1, double amplitude,
           double vibratoHz = 0, double vibratoDepth = 0, double buzz = 0) {
    const auto first = static_cast<std::size_t>(startMs * k_grumkinSoundRate / 1000);
    const auto count = static_cast<std::size_t>(ms * k_grumkinSoundRate / 1000);
    // The buffer only grows, and samples are added to what is there, so sounds may overlap and
    // gaps between them stay silent.
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / k_grumkinSoundRate;
        const double u = static_cast<double>(i) / count;
        const double f = (f0 + (f1 - f0) * u) * (1 + vibratoDepth * std::sin(2 * k_pi * vibratoHz * t));
        // The phase is summed sample by sample because the pitch keeps changing; computing it from
        // time and the current pitch would bend the glide.
        phase += 2 * k_pi * f / k_grumkinSoundRate;
        double v = std::sin(phase) + buzz * (std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5);
        // The smallest of the three wins: full level, a rise over the first 10 ms, and a fall to
        // zero from u = 0.8 on.
        const double envelope = std::min({1.0, t * 100, (1.0 - u) * 5});
        out[first + i] += static_cast<float>(amplitude * envelope * v);
    }
}

// Adds noise that fades to about a twentieth of its start (exp(-3)) by the end. The generator is
// passed by reference, so a later burst would continue its sequence.
void noiseBurst(std::vector<float>& out, double startMs, double ms, double amplitude, std::minstd_rand& random) {
    const auto first = static_cast<std::size_t>(startMs * k_grumkinSoundRate / 1000);
    const auto count = static_cast<std::size_t>(ms * k_grumkinSoundRate / 1000);
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    float low = 0;
    for (std::size_t i = 0; i < count; ++i) {
        low += 0.3f * (noise(random) - low);  // softened
        out[first + i] += static_cast<float>(amplitude * std::exp(-3.0 * i / count)) * low;
    }
}

}  // namespace

GrumkinClipFormat grumkinClipFormat() { return {}; }

// The pose is a whole division, so with 4 frames a pose, frames 0 to 3 give the same picture.
std::vector<std::uint8_t> renderGrumkinFrame(int clip, int n) {
    const GrumkinClipFormat format = grumkinClipFormat();
    if (clip < 0 || clip >= gs::k_grumkinClipCount || n < 0 || n >= format.frames)
        throw std::out_of_range("content builder: no grumkin frame " + std::to_string(clip) + "/" + std::to_string(n));
    return renderPose(clip, n / format.framesPerPose);
}

std::string writeGrumkinClip(int clip) {
    const GrumkinClipFormat format = grumkinClipFormat();
    GWVideoWriter writer(20);
    // Each drawing is a whole frame (a key frame); the frames that hold it repeat one corner
    // pixel of the stage over it.
    std::string corner;
    for (int n = 0; n < format.frames; ++n) {
        // Frame 0 is a drawing, so the corner picture is filled before the first held frame needs
        // it.
        if (n % format.framesPerPose == 0) {
            std::vector<std::uint8_t> pixels = renderGrumkinFrame(clip, n);
            writer.addImageFrame(GWVideoWriter::k_png, pngOf(pixels, format.width, format.height),
                                 {0, 0, format.width, format.height}, false, true);
            std::vector<std::uint8_t> pixel(pixels.begin(), pixels.begin() + 4);  // as rounded
            corner = pngOf(pixel, 1, 1);
        } else {
            writer.addImageFrame(GWVideoWriter::k_png, corner, {0, 0, format.width, format.height}, true, false);
        }
    }
    return writer.finish();
}

// Builds the sound at any level that suits the mix and only then scales it, so the amplitudes
// below set the balance within a clip, not its loudness.
std::vector<std::int16_t> grumkinClipSound(int clip) {
    if (clip < 0 || clip >= gs::k_grumkinClipCount)
        throw std::out_of_range("content builder: no grumkin clip " + std::to_string(clip));
    std::vector<float> out;
    // A standard minstd_rand treats seed 0 as 1, so the added 1 keeps clips 0 and 1 from sharing a
    // sequence.
    std::minstd_rand random(static_cast<std::uint32_t>(clip) + 1);
    // Seven kinds of noise, each at seven pitches, paired with the antics differently.
    const double pitch = std::pow(2.0, (clip / k_anticCount - 3) / 6.0);
    // This equals (3 * antic + variant) % 7, so the seven antics of one variant get seven
    // different sounds, and so do the seven variants of one antic. Clip 8 gives 25 % 7 = 4, the
    // whistle.
    switch ((clip * 3 + clip / k_anticCount) % k_anticCount) {
        case 0:  // boing
            glide(out, 0, 750, 220 * pitch, 110 * pitch, 0.7, 14, 0.18, 0.3);
            break;
        case 1:  // a raspberry
            glide(out, 0, 900, 95 * pitch, 80 * pitch, 0.6, 23, 0.25, 1.0);
            noiseBurst(out, 0, 900, 0.25, random);
            break;
        case 2:  // a giggle
            for (int i = 0; i < 6; ++i) glide(out, i * 130, 95, (600 + 40 * i) * pitch, (900 + 40 * i) * pitch, 0.5);
            break;
        case 3:  // squeaks
            for (int i = 0; i < 3; ++i) glide(out, i * 170, 130, 1200 * pitch, 1800 * pitch, 0.45, 30, 0.05);
            break;
        case 4:  // a slide whistle up and down
            glide(out, 0, 500, 400 * pitch, 1200 * pitch, 0.5, 6, 0.02);
            // Starts 20 ms before the rise ends, so the fading end and the new attack overlap.
            glide(out, 480, 520, 1200 * pitch, 300 * pitch, 0.5, 6, 0.02);
            break;
        case 5:  // a bonk and a chirp
            glide(out, 0, 320, 140 * pitch, 70 * pitch, 0.8, 0, 0, 0.5);
            noiseBurst(out, 0, 60, 0.6, random);
            glide(out, 360, 220, 800 * pitch, 1600 * pitch, 0.4);
            break;
        case 6:  // na-na-na-na
            for (int i = 0; i < 4; ++i) {
                const double f = (i % 2 ? 330 : 392) * pitch;
                glide(out, i * 200, 180, f, f, 0.55, 0, 0, 0.6);
            }
            break;
    }
    // The loudest sample becomes 26000, within the 16-bit range however many sounds were added
    // together; the floor of 1e-6 avoids dividing by zero for a silent buffer.
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    std::vector<std::int16_t> pcm(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(out[i] / std::max(peak, 1e-6f) * 26000));
    return pcm;
}

bool isGrumkinClipSound(std::int32_t folder, std::int32_t id) {
    return folder == gs::k_folder && id >= gs::k_firstGrumkinClipSound &&
           id < gs::k_firstGrumkinClipSound + gs::k_grumkinClipCount;
}

// The empty string is how a caller learns that the object is not a grumkin clip; the range ends
// before k_firstGrumkinClip + k_grumkinClipCount.
std::string grumkinClipEntry(std::int32_t folder, std::int32_t id) {
    if (folder != gs::k_folder || id < gs::k_firstGrumkinClip || id >= gs::k_firstGrumkinClip + gs::k_grumkinClipCount)
        return std::string();
    return numberedEntry(folder, id, "gwvideo");
}

void writeGrumkinClips(PackContext& context) {
    SampleWriterOptions options;
    // Must be the rate grumkinClipSound computes with, or the sounds would play at the wrong speed
    // and pitch.
    options.m_rate = k_grumkinSoundRate;
    // A movie and its sound share the same offset from their first ids, which is what pairs them.
    for (int clip = 0; clip < gs::k_grumkinClipCount; ++clip) {
        context.archive.add(grumkinClipEntry(gs::k_folder, gs::k_firstGrumkinClip + clip), writeGrumkinClip(clip));
        context.archive.add(numberedEntry(gs::k_folder, gs::k_firstGrumkinClipSound + clip, "gwsample"),
                            writeSample(grumkinClipSound(clip), options));
    }
}

}  // namespace content
