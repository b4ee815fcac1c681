#include "MainMenuFolder.h"

#include "LayoutCatalogue.h"
#include "MainMenuObjects.h"
#include "Writers/CairoFrames.h"
#include "Writers/PlaceholderStage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace content {
namespace {

namespace mm = layouts::mainmenu;
namespace si = layouts::showintro;
using Font = ProfileMenuFolderTools::FontRole;
using Look = ProfileMenuFolderTools::SkinLook;

constexpr int k_screenWidth = 800;
constexpr int k_screenHeight = 600;
constexpr int k_showButtonWidth = 104, k_showButtonHeight = 50;

struct Words {
    std::int32_t id;
    const char* english;
};
constexpr Words k_texts[] = {
    {mm::k_textPlay, "Play"},
    {mm::k_textMultiplayer, "Multiplayer"},
    {mm::k_textOptions, "Options"},
    {mm::k_textQuit, "Quit"},
    {mm::k_textTwoPlayers, "Two players"},
    {mm::k_textThreePlayers, "Three players"},
    {mm::k_textBack, "Back"},
    {mm::k_textDefaultName, "Player"},
    {mm::k_textMainTitle, "GLINTMOOR"},
    {mm::k_textShowTitle, "Choose a show"},
    {mm::k_textProfileTitle, "Player profiles"},
    {mm::k_textPlayerCount, "How many players?"},
    {mm::k_textResume, "Continue your saved show?"},
    {mm::k_textContinue, "Continue"},
    {mm::k_textEditAvatar, "Edit look"},
    {mm::k_textProfiles, "Profiles"},
    {mm::k_textDone, "Done"},
    {mm::k_textBackToMenu, "Menu"},
    {mm::k_textPlayShow, "Play this show"},
    {mm::k_textPrizes, "Prizes"},
    {mm::k_textFirstPlayer, "Player 1: choose a look"},
    {mm::k_textFirstPlayer + 1, "Player 2: choose a look"},
    {mm::k_textFirstPlayer + 2, "Player 3: choose a look"},
    {mm::k_textEmptyName, "Type a name first."},
    {mm::k_textNameTaken, "A profile has this name already."},
    {mm::k_textDeleteQuestion, "Delete this profile?"},
    {mm::k_textShow, "SHOW"},
    {mm::k_textHighScore, "Best:"},
    {mm::k_textHideNotice, "Hide"},
    {mm::k_textRevealHelp, "A new show is open! Press Play this show to play it."},
};

class Planner {
public:
    explicit Planner(ProfileMenuFolderTools& tools) : m_tools(tools) {}
    PlannedWidget group(std::int32_t index, bool visible = true) {
        PlannedWidget w = m_tools.keyed(index, 0, 0, k_screenWidth, k_screenHeight);
        w.visible = visible;
        return w;
    }
    PlannedWidget button(std::int32_t index, int x, int y, int width, int height, std::int32_t text) {
        PlannedWidget w = m_tools.keyed(index, x, y, width, height);
        w.skin = m_tools.skin(width, height, Font::Caption, Look::Button);
        w.text = text;
        return w;
    }
    PlannedWidget label(std::int32_t index, int x, int y, int width, int height, std::int32_t text, Font font,
                        std::uint32_t colour = 0xffffffff) {
        PlannedWidget w = m_tools.keyed(index, x, y, width, height);
        w.text = text;
        w.font = m_tools.font(font);
        w.colour = colour;
        return w;
    }
    PlannedWidget picture(std::int32_t index, int x, int y, int width, int height, std::int32_t image) {
        PlannedWidget w = m_tools.keyed(index, x, y, width, height);
        w.image = image;
        return w;
    }
    ProfileMenuFolderTools& tools() { return m_tools; }

private:
    ProfileMenuFolderTools& m_tools;
};

constexpr std::uint32_t k_gold = 0xffd866ff;

// The four rounds the intro's panels announce, and its closing words.
const char* const k_revealWords[si::k_revealPanelCount + 1] = {"Trivia round", "Big board", "Trivia again",
                                                               "Big board again", "Let the show begin!"};
const char* const k_hostName = "Milo Brandt";
const char* const k_sideWords[4] = {"Tonight on Glintmoor", "Three contestants", "Four rounds", "One winner"};

// The show intro's animations: the host's portrait (intro, loop, closing) and the side card's
// four, at 20 frames a second. The host greets over the intro's frames 0 to 68 and lowers his
// hand over the rest; the closing bows over its frames 0 to 8 and waves goodbye over the rest.
constexpr int k_hostSize = 300;
constexpr int k_sideWidth = 300;
constexpr int k_sideHeight = 200;
constexpr int k_frameCounts[si::k_animationCount] = {76, 20, 30, 24, 60, 10, 28};
constexpr int k_greetingFrames = 69;
constexpr int k_bowFrames = 9;
constexpr double k_pi = 3.14159265358979323846;

// Talking: the mouth opens and closes about every five frames.
double talking(int frame) { return 0.5 + 0.5 * std::sin(frame * 2 * k_pi / 5); }

// A raised hand at the right of the host's face, turned `wave` degrees about the wrist and
// `drop` pixels down (it sinks behind the name strip).
void drawHand(cairo_t* cr, double wave, double drop) {
    constexpr double k_wristX = 250, k_wristY = 175, k_strip = 210;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, k_hostSize, k_strip);
    cairo_clip(cr);
    cairo_translate(cr, k_wristX, k_wristY + drop);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0, 60);
    cairo_line_to(cr, 0, 0);
    cairo_set_line_width(cr, 18);
    cairo_set_source_rgb(cr, 0.2, 0.25, 0.45);  // the sleeve of his jacket
    cairo_stroke(cr);
    cairo_rotate(cr, wave * k_pi / 180);
    cairo_set_source_rgb(cr, 0.55, 0.38, 0.25);
    cairo_arc(cr, 0, -18, 14, 0, 2 * k_pi);
    cairo_fill(cr);
    cairo_set_line_width(cr, 6);
    for (int f = 0; f < 4; ++f) {
        const double x = -9 + f * 6;
        cairo_move_to(cr, x, -24);
        cairo_line_to(cr, x * 1.2, -44 + std::abs(f - 1.5) * 4);
    }
    cairo_move_to(cr, 10, -14);
    cairo_line_to(cr, 22, -26);
    cairo_stroke(cr);
    cairo_restore(cr);
}

RgbaPicture hostFrame(const Painter& painter, int animation, int frame) {
    const bool closing = animation == ShowIntroAnimation::k_hostClosing;
    const std::string look =
        closing ? "chm_head0003_nohatshort0001_mat0001" : "chm_head0003_nohatshort0001_ora_mat0001";
    FacePose pose;
    double wave = 0, drop = -1;  // drop < 0: no hand
    switch (animation) {
        case ShowIntroAnimation::k_hostIntro:
            if (frame < k_greetingFrames) {
                pose.mouth = frame < 8 ? 0 : talking(frame);
                pose.eyes = frame % 28 == 20 ? 1.0 : frame % 28 == 21 ? 0.5 : 0;
                wave = 30 * std::sin(frame * 2 * k_pi / 10);
                drop = std::max(0.0, 8.0 - frame) * 12;  // the hand comes up first
            } else {
                drop = (frame - k_greetingFrames + 1) * 14.0;
            }
            break;
        case ShowIntroAnimation::k_hostLoop:
            pose.mouth = talking(frame);
            pose.eyes = frame == 14 ? 1.0 : frame == 15 ? 0.5 : 0;
            break;
        default:  // the closing: a bow, then goodbye
            if (frame < k_bowFrames) {
                pose.eyes = std::min(1.0, frame / 4.0) * (frame < k_bowFrames - 2 ? 1 : 0.4);
            } else {
                wave = 28 * std::sin((frame - k_bowFrames) * 2 * k_pi / 8);
                drop = std::max(0.0, k_bowFrames + 4.0 - frame) * 16;
            }
            break;
    }
    const RgbaPicture portrait = painter.headIcon(k_hostSize, look, k_hostName, "Your host", pose);
    const double bow = closing && frame < k_bowFrames ? std::sin(frame * k_pi / (k_bowFrames - 1)) * 12 : 0;
    if (drop < 0 && bow == 0) return portrait;
    return painter.drawOver(
        portrait,
        [&](cairo_t* cr) {
            if (drop >= 0) drawHand(cr, wave, drop);
        },
        static_cast<int>(std::lround(bow)));
}

// Springs up from 0 to a little past 1 and settles at 1 (t from 0 to 1).
double springUp(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 + 1.6 * std::pow(t - 1, 3) + 0.6 * std::pow(t - 1, 2);
}

RgbaPicture sideFrame(const Painter& painter, int animation, int frame) {
    const int frames = k_frameCounts[animation];
    const double t = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 1.0;
    const RgbaPicture face =
        painter.buttonFace(k_sideWidth, k_sideHeight, ButtonState::Hovered, paletteFor(animation), "");
    const std::string words = k_sideWords[animation - ShowIntroAnimation::k_sideLoop];
    constexpr std::uint32_t k_white = 0xffffff, k_gold = 0xffd866;
    return painter.drawOver(face, [&](cairo_t* cr) {
        const double cx = k_sideWidth / 2.0;
        switch (animation) {
            case ShowIntroAnimation::k_sideLoop: {  // the title with a gleam passing over it
                painter.boldText(cr, words, cx, 100, 30, 260, k_white);
                const double x = -120 + t * (k_sideWidth + 240);
                cairo_pattern_t* gleam = cairo_pattern_create_linear(x - 60, 0, x + 60, 0);
                cairo_pattern_add_color_stop_rgba(gleam, 0, 1, 1, 1, 0);
                cairo_pattern_add_color_stop_rgba(gleam, 0.5, 1, 1, 1, 0.45);
                cairo_pattern_add_color_stop_rgba(gleam, 1, 1, 1, 1, 0);
                cairo_rectangle(cr, 6, 6, k_sideWidth - 12, k_sideHeight - 16);
                cairo_set_source(cr, gleam);
                cairo_fill(cr);
                cairo_pattern_destroy(gleam);
                break;
            }
            case ShowIntroAnimation::k_side2:  // three contestants step up one after the other
                painter.boldText(cr, words, cx, 40, 26, 260, k_white);
                for (int seat = 0; seat < 3; ++seat) {
                    const double grow = springUp((t - 0.1 - 0.25 * seat) / 0.25);
                    if (grow <= 0.01) continue;
                    const std::uint32_t colour = placeholderstage::k_seatColours[seat];
                    cairo_save(cr);
                    cairo_translate(cr, 75 + 75 * seat, 170);
                    cairo_scale(cr, grow, grow);
                    cairo_set_source_rgb(cr, ((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0,
                                         (colour & 0xff) / 255.0);
                    cairo_rectangle(cr, -22, -46, 44, 46);
                    cairo_fill(cr);
                    cairo_arc(cr, 0, -66, 16, 0, 2 * k_pi);
                    cairo_set_source_rgb(cr, 0.96, 0.8, 0.66);
                    cairo_fill(cr);
                    cairo_restore(cr);
                }
                break;
            case ShowIntroAnimation::k_side3:  // the words come near; four rounds light up
                painter.boldText(cr, words, cx, 85, 14 + 22 * springUp(t * 1.4), 260, k_white);
                for (int round = 0; round < 4; ++round) {
                    cairo_arc(cr, 75 + 50 * round, 150, 12, 0, 2 * k_pi);
                    const bool lit = frame >= 2 + 2 * round;
                    cairo_set_source_rgba(cr, 1, 0.85, 0.3, lit ? 1.0 : 0.25);
                    cairo_fill(cr);
                }
                break;
            default: {  // one winner: a gold star springs up while rays turn behind it
                for (int k = 0; k < 12; ++k) {
                    const double a = k * k_pi / 6 + t * k_pi / 2;
                    cairo_move_to(cr, cx, 80);
                    cairo_arc(cr, cx, 80, 140, a, a + k_pi / 16);
                    cairo_close_path(cr);
                }
                cairo_set_source_rgba(cr, 1, 0.9, 0.5, 0.25);
                cairo_fill(cr);
                const double size = 52 * springUp(t * 1.6);
                starPath(cr, cx, 80, size, size * 0.45);
                cairo_set_source_rgb(cr, 1, 0.82, 0.15);
                cairo_fill(cr);
                painter.boldText(cr, words, cx, 165, 28, 260, k_gold);
                break;
            }
        }
    });
}

// The reveal's pictures: the highlight is drawn at the drawer's size; the new show's four
// animations are a banner that flashes, a sparkle, a rim that swells around the show's button and
// a stamp that stays on it.
constexpr int k_highlightSize = 160;
constexpr int k_revealSizes[mm::k_revealPictureCount][2] = {{160, 56}, {96, 96}, {124, 70}, {48, 48}};

RgbaPicture revealFrame(const Painter& painter, int animation, int frame) {
    const int width = k_revealSizes[animation][0];
    const int height = k_revealSizes[animation][1];
    const int frames = mm::k_revealFramesPerPicture;
    switch (animation) {
        case 0:
            return painter.buttonFace(width, height, frame % 2 ? ButtonState::Hovered : ButtonState::Normal,
                                      paletteFor(frame % 2 ? 1 : 5), "NEW SHOW!");
        case 1:
            return painter.sparkle(width, frame, frames, paletteFor(6));
        case 2:
            return painter.outline(width, height, paletteFor(1), 2.0 + 2.0 * frame);
        default:
            return painter.icon(width, paletteFor(frame == frames - 1 ? 1 : frame + 2), "NEW");
    }
}

}  // namespace

std::string mainMenuText(std::int32_t id) {
    for (const Words& words : k_texts)
        if (words.id == id) return words.english;
    return {};
}

std::optional<RgbaPicture> menuPicture(const Painter& painter, std::int32_t folder, std::int32_t id) {
    if (folder == mm::k_folder) {
        if (id == mm::k_previewBackdropImage) return painter.panel(170, 380, paletteFor(4));
        if (id == mm::k_decorationImage || id == mm::k_decorationImage + 1)
            return painter.icon(64, paletteFor(id), id == mm::k_decorationImage ? "*" : "$");
        if (id == mm::k_defaultIcon) return painter.icon(92, paletteFor(3), "?");
        if (id == mm::k_defaultPrizeImage) return painter.icon(72, paletteFor(5), "!");
        if (id >= mm::k_firstShowPicture && id < mm::k_firstShowPicture + mm::k_showButtonCount)
            return painter.icon(72, paletteFor(id), std::to_string(id - mm::k_firstShowPicture + 1));
        if (id == mm::k_toggleOpenImage || id == mm::k_toggleClosedImage || id == mm::k_toggleLatestImage)
            return painter.icon(36, paletteFor(id),
                                id == mm::k_toggleOpenImage     ? ">"
                                : id == mm::k_toggleClosedImage ? "<"
                                                                : "*");
        if (id == mm::k_playGlowImage) return painter.outline(256, 72, paletteFor(1), 8);
        if (id == mm::k_badgeImage) return painter.icon(28, paletteFor(6), "*");
        if (id == mm::k_drawerImage) return painter.panel(310, 120, paletteFor(4));
        if (id == mm::k_highlightImage) return painter.glow(k_highlightSize, paletteFor(1));
        if (id == mm::k_highlightEndImage) return painter.outline(k_highlightSize, k_highlightSize, paletteFor(1), 6);
        if (id >= mm::k_sparkleFrames && id < mm::k_sparkleFrames + mm::k_sparkleFrameCount)
            return painter.sparkle(k_highlightSize, id - mm::k_sparkleFrames, mm::k_sparkleFrameCount, paletteFor(1));
        if (id >= mm::k_revealFrames &&
            id < mm::k_revealFrames + mm::k_revealPictureCount * mm::k_revealFramesPerPicture)
            return revealFrame(painter, (id - mm::k_revealFrames) / mm::k_revealFramesPerPicture,
                               (id - mm::k_revealFrames) % mm::k_revealFramesPerPicture);
        if (id >= mm::k_spinnerFrames && id < mm::k_spinnerFrames + mm::k_spinnerFrameCount)
            return painter.spinnerFrame(64, id - mm::k_spinnerFrames, mm::k_spinnerFrameCount, paletteFor(2));
        return std::nullopt;
    }
    if (folder == si::k_folder) {
        const std::int32_t panel = id - si::k_firstPanelImage;
        if (panel >= 0 && panel <= si::k_revealPanelCount)
            return painter.buttonFace(panel == si::k_revealPanelCount ? 420 : 170, 60, ButtonState::Normal,
                                      paletteFor(panel + 2), k_revealWords[panel]);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ShowButtonLook> showButtonLook(std::int32_t id) {
    switch (id) {
        case mm::k_showButtonLook:
        case mm::k_bottomShowButtonLook:
            return ShowButtonLook{k_showButtonWidth, k_showButtonHeight, std::nullopt};
        case mm::k_showButtonChosenLook:
        case mm::k_bottomShowButtonChosenLook:
            return ShowButtonLook{k_showButtonWidth, k_showButtonHeight, Palette{0x8a6410, 0x3a2804, 0xffe070}};
        default:
            return std::nullopt;
    }
}

// Folder 10. The main, player-count, show and resume panels fill the left of the screen; the
// figure's preview stands on the right with the profile's name and winnings under it; the
// Profiles and Edit-look buttons sit in the bottom-left corner over every panel; the profile
// panel (folder 7) keeps clear of the preview.
void planMainMenu(ProfileMenuFolderTools& tools) {
    Planner p(tools);
    std::vector<PlannedWidget> screen;

    // The preview, framed, and the profile's name and winnings under it.
    PlannedWidget previewFrame = tools.keyed(mm::k_previewFrameGroup, 625, 100, 170, 390);
    screen.push_back(previewFrame);
    screen.push_back(p.picture(mm::k_previewBackdrop, 633, 108, 154, 374, mm::k_previewBackdropImage));
    screen.push_back(tools.keyed(mm::k_preview, 633, 108, 154, 374));
    PlannedWidget infoFrame = tools.keyed(mm::k_infoFrameGroup, 625, 498, 170, 94);
    screen.push_back(infoFrame);
    PlannedWidget info = p.group(mm::k_profileInfoGroup);
    info.children.push_back(p.label(mm::k_profileNameText, 635, 506, 150, 30, 0, Font::Caption, k_gold));
    PlannedWidget money = tools.keyed(mm::k_profileMoneyGroup, 635, 542, 150, 40);
    money.children.push_back(p.label(mm::k_profileMoneyText, 0, 0, 150, 40, 0, Font::Caption));
    info.children.push_back(money);
    screen.push_back(info);

    // Titles.
    PlannedWidget mainTitle = p.group(mm::k_mainTitleGroup);
    mainTitle.children.push_back(
        p.label(mm::k_mainTitleText, 60, 40, 520, 56, mm::k_textMainTitle, Font::Title, k_gold));
    mainTitle.children.push_back(p.picture(mm::k_decorationLeft, 110, 40, 56, 56, mm::k_decorationImage));
    mainTitle.children.push_back(p.picture(mm::k_decorationRight, 474, 40, 56, 56, mm::k_decorationImage + 1));
    screen.push_back(mainTitle);
    PlannedWidget showTitle = p.group(mm::k_showTitleGroup, false);
    showTitle.children.push_back(
        p.label(mm::k_showTitleText, 40, 36, 540, 48, mm::k_textShowTitle, Font::Title, k_gold));
    screen.push_back(showTitle);
    PlannedWidget profileTitle = p.group(mm::k_profileTitleGroup, false);
    profileTitle.children.push_back(
        p.label(mm::k_profileTitleText, 40, 4, 540, 24, mm::k_textProfileTitle, Font::Body, k_gold));
    screen.push_back(profileTitle);
    // The badge area: five badges over the preview, glowing while the area is shown.
    PlannedWidget badges = p.group(mm::k_badgeArea);
    for (int i = 0; i < mm::k_badgeCount; ++i)
        badges.children.push_back(p.picture(mm::k_firstBadge + i, 633 + i * 32, 66, 28, 28, mm::k_badgeImage));
    screen.push_back(badges);

    // The main panel.
    PlannedWidget mainPanel = p.group(mm::k_mainPanel);
    const std::pair<std::int32_t, std::int32_t> mainButtons[4] = {{mm::k_playButton, mm::k_textPlay},
                                                                  {mm::k_multiplayerButton, mm::k_textMultiplayer},
                                                                  {mm::k_optionsButton, mm::k_textOptions},
                                                                  {mm::k_quitButton, mm::k_textQuit}};
    for (int i = 0; i < 4; ++i)
        mainPanel.children.push_back(p.button(mainButtons[i].first, 60, 150 + i * 72, 260, 56, mainButtons[i].second));
    screen.push_back(mainPanel);

    // The player-count panel.
    PlannedWidget count = p.group(mm::k_playerCountPanel, false);
    count.children.push_back(p.label(mm::k_playerCountCaption, 60, 100, 500, 40, mm::k_textPlayerCount, Font::Caption));
    count.children.push_back(p.button(mm::k_twoPlayersButton, 60, 160, 260, 56, mm::k_textTwoPlayers));
    count.children.push_back(p.button(mm::k_threePlayersButton, 60, 232, 260, 56, mm::k_textThreePlayers));
    count.children.push_back(p.button(mm::k_playerCountBackButton, 60, 304, 260, 56, mm::k_textBack));
    screen.push_back(count);

    // The show panel: twenty shows in four rows, the chosen one's details, Play and Back.
    PlannedWidget shows = p.group(mm::k_showPanel, false);
    // The twenty buttons, each with its number, in the normal look of their row (the screen gives
    // the chosen show the chosen look).
    for (int i = 0; i < mm::k_showButtonCount; ++i) {
        PlannedWidget show = tools.keyed(mm::k_firstShowButton + i, 40 + (i / 4) * 112, 100 + (i % 4) * 58,
                                         k_showButtonWidth, k_showButtonHeight);
        show.skin = i % 4 == 3 ? mm::k_bottomShowButtonLook : mm::k_showButtonLook;
        show.text = tools.text(std::to_string(i + 1));
        shows.children.push_back(show);
    }
    // The details: the name and high score on the left; on the right the two prizes, which the
    // drawer (the show's picture and its first opponent's biography) covers while it is open.
    shows.children.push_back(p.label(mm::k_showCaption, 40, 350, 250, 44, 0, Font::Title, k_gold));
    shows.children.push_back(p.label(mm::k_showHighScoreLabel, 40, 398, 90, 30, mm::k_textHighScore, Font::Caption));
    shows.children.push_back(p.label(mm::k_showHighScoreText, 130, 398, 110, 30, 0, Font::Caption));
    shows.children.push_back(p.label(mm::k_showPrizeText, 300, 346, 310, 24, mm::k_textPrizes, Font::Caption, k_gold));
    for (int i = 0; i < 2; ++i)
        shows.children.push_back(
            p.picture(mm::k_firstPrizeIcon + i, 330 + i * 140, 374, 80, 80, mm::k_defaultPrizeImage));
    PlannedWidget drawer = p.tools().keyed(mm::k_showDrawer, 300, 340, 310, 120);
    drawer.children.push_back(p.picture(mm::k_drawerBacking, 0, 0, 310, 120, mm::k_drawerImage));
    drawer.children.push_back(p.picture(mm::k_showPicture, 10, 20, 80, 80, mm::k_firstShowPicture));
    PlannedWidget bio = p.label(mm::k_showBioText, 100, 10, 200, 100, 0, Font::Body);
    bio.wrap = true;
    drawer.children.push_back(bio);
    shows.children.push_back(drawer);
    shows.children.push_back(p.label(mm::k_showWinningsText, 180, 548, 440, 36, 0, Font::Caption, k_gold));
    // The reveal of a new show: the highlight starts over the chosen show's name and grows over
    // the drawer; the new show's four pictures are placed over its button when they play.
    PlannedWidget highlight = p.picture(mm::k_revealHighlight, 145, 352, 40, 40, mm::k_highlightImage);
    highlight.visible = false;
    shows.children.push_back(highlight);
    for (int k = 0; k < mm::k_revealPictureCount; ++k) {
        PlannedWidget picture = p.picture(mm::k_firstRevealPicture + k, 40, 100, k_revealSizes[k][0],
                                          k_revealSizes[k][1], mm::k_revealFrames + k * mm::k_revealFramesPerPicture);
        picture.visible = false;
        shows.children.push_back(picture);
    }
    // Play with its glow behind it, Back, and the drawer's toggle with its look at its left end.
    PlannedWidget glow = p.tools().keyed(mm::k_playGlowGroup, 32, 432, 256, 72);
    glow.visible = false;
    glow.children.push_back(p.picture(mm::k_playGlow, 0, 0, 256, 72, mm::k_playGlowImage));
    shows.children.push_back(glow);
    shows.children.push_back(p.button(mm::k_playSelectedShowButton, 40, 440, 240, 56, mm::k_textPlayShow));
    shows.children.push_back(p.button(mm::k_showPanelBackButton, 300, 470, 140, 44, mm::k_textBack));
    shows.children.push_back(p.button(mm::k_togglePrizeViewButton, 460, 470, 150, 44, mm::k_textPrizes));
    shows.children.push_back(p.picture(mm::k_toggleLook, 464, 474, 36, 36, mm::k_toggleOpenImage));
    screen.push_back(shows);

    // The resume panel.
    PlannedWidget resume = p.group(mm::k_resumePanel, false);
    resume.children.push_back(p.label(mm::k_resumeCaption, 60, 120, 500, 40, mm::k_textResume, Font::Caption));
    resume.children.push_back(p.button(mm::k_continueSavedShowButton, 60, 180, 260, 56, mm::k_textContinue));
    resume.children.push_back(p.button(mm::k_resumeBackButton, 60, 252, 260, 56, mm::k_textBack));
    screen.push_back(resume);

    // Over every panel: Profiles and Edit look; the profile panel's Done and Menu.
    screen.push_back(p.button(mm::k_editAvatarButton, 15, 498, 150, 44, mm::k_textEditAvatar));
    screen.push_back(p.button(mm::k_profilesButton, 15, 548, 150, 44, mm::k_textProfiles));
    PlannedWidget done = p.button(mm::k_editorDoneButton, 15, 100, 150, 44, mm::k_textDone);
    done.visible = false;
    screen.push_back(done);
    PlannedWidget back = p.button(mm::k_profileMenuBackButton, 15, 100, 150, 44, mm::k_textBackToMenu);
    back.visible = false;
    screen.push_back(back);

    // The editor's spinner, hidden until a look is rebuilt.
    PlannedWidget spinner = tools.keyed(mm::k_spinnerGroup, 678, 260, 64, 64);
    spinner.visible = false;
    spinner.children.push_back(p.picture(mm::k_spinnerImage, 0, 0, 64, 64, mm::k_spinnerFrames));
    screen.push_back(spinner);
    tools.finish(std::move(screen));
}

// Folder 14: the host on the left, the side picture on the right with the four rounds' panels
// under it, the closing words along the bottom.
void planShowIntro(ProfileMenuFolderTools& tools) {
    Planner p(tools);
    std::vector<PlannedWidget> screen;
    screen.push_back(p.picture(si::k_backdrop, 0, 0, k_screenWidth, k_screenHeight, si::k_backdropImage));
    // The host and side pictures show the animations the screen plays on them (movies, which a
    // picture object does not name).
    screen.push_back(tools.keyed(si::k_hostPicture, 50, 100, k_hostSize, k_hostSize));
    PlannedWidget side = tools.keyed(si::k_sidePicture, 430, 80, k_sideWidth, k_sideHeight);
    side.visible = false;
    screen.push_back(side);
    PlannedWidget group = p.group(si::k_introGroup);
    for (int i = 0; i < si::k_revealPanelCount; ++i) {
        PlannedWidget panel = p.picture(si::k_firstRevealPanel + i, 400 + (i % 2) * 190, 310 + (i / 2) * 76, 170, 60,
                                        si::k_firstPanelImage + i);
        panel.visible = false;
        group.children.push_back(panel);
    }
    group.children.push_back(p.picture(si::k_closingPanel, 190, 480, 420, 60, si::k_firstPanelImage + 4));
    screen.push_back(group);
    tools.finish(std::move(screen));
}

std::vector<RgbaPicture> showIntroFrames(const Painter& painter, std::int32_t animation) {
    if (animation < 0 || animation >= si::k_animationCount)
        throw std::out_of_range("content builder: no show intro animation " + std::to_string(animation));
    std::vector<RgbaPicture> frames;
    for (int n = 0; n < k_frameCounts[animation]; ++n)
        frames.push_back(animation < ShowIntroAnimation::k_sideLoop ? hostFrame(painter, animation, n)
                                                                    : sideFrame(painter, animation, n));
    return frames;
}

}  // namespace content
