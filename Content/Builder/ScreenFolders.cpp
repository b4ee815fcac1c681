#include "ScreenFolders.h"

#include "BoardFolder.h"
#include "CreditTexts.h"

#include "Agnostic/Catalogue/MessageBoxObjects.h"
#include "Agnostic/Catalogue/OptionsMenuObjects.h"
#include "Agnostic/Catalogue/SharedTextObjects.h"
#include "Agnostic/Catalogue/StartupObjects.h"
#include "FolderPlan.h"
#include "GameData.h"
#include "GameScreenObjects.h"
#include "FontFiles.h"
#include "GlyphAtlas.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "MainMenuFolder.h"
#include "MainMenuObjects.h"
#include "MediaFiles.h"
#include "PackBuilder.h"
#include "ProfileMenuFolder.h"
#include "ProfileMenuObjects.h"
#include "QuestionRoundArt.h"
#include "ResultsArt.h"
#include "ScreenFileOutput.h"
#include "ShowFolders.h"
#include "Writers/GWVideoWriter.h"
#include "Writers/PlaceholderStage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <tuple>

namespace content {
namespace {

using layouts::FolderCatalogue;
using layouts::ObjectKind;

constexpr int k_screenWidth = 800;
constexpr int k_screenHeight = 600;
constexpr int k_iconSize = 64;
constexpr int k_thumbnailSize = 92;  // the head and item icons, at the size the profile list shows them
constexpr int k_framePieceSize = 24;
constexpr int k_knobWidth = 24;
constexpr int k_knobHeight = 32;
constexpr int k_sliderWidth = 200;
constexpr int k_sliderHeight = 24;
constexpr int k_roundTitleWidth = 480;  // the game screen's round title card
constexpr int k_roundTitleHeight = 160;
constexpr std::uint32_t k_countdownColour = 0xfff2a8ff;  // the countdown's number: pale gold on its dark dial
namespace messagebox = layouts::messagebox;
namespace options = layouts::options;
namespace shared = layouts::sharedtexts;

constexpr std::int32_t k_firstKnob = shared::k_musicKnob;  // three knobs of three looks
constexpr std::int32_t k_lastKnob = shared::k_voiceKnob + shared::k_knobLookCount - 1;
constexpr std::int32_t k_extraIdBase = 8000;
constexpr std::int32_t k_extraIdsPerFolder = 200;
constexpr std::int32_t k_extraKeyBase = 0x8000;  // keys of widgets no class holds

const char* const k_languageTags[k_languageCount] = {"", "[fr] ", "[it] ", "[de] ", "[es] ", "[pl] ", "[ru] ", "[cs] "};

// Hands out the ids of objects that no class holds (fonts, skins and their looks, captions):
// a block of its own per folder, above every id the catalogue lists.
class ExtraIds {
public:
    explicit ExtraIds(std::int32_t folder)
        : m_next(k_extraIdBase + folder * k_extraIdsPerFolder), m_end(m_next + k_extraIdsPerFolder) {}
    std::int32_t next() {
        if (m_next >= m_end) throw std::logic_error("content builder: a folder ran out of extra object ids");
        return m_next++;
    }

private:
    std::int32_t m_next;
    std::int32_t m_end;
};

// "onOptionsDoneClicked" -> "Options Done", "nextStep" -> "Next Step".
std::string captionOf(const std::string& operation) {
    std::string core = operation;
    if (core.rfind("on", 0) == 0 && core.size() > 2 && std::isupper(static_cast<unsigned char>(core[2])))
        core = core.substr(2);
    const std::string clicked = "Clicked";
    if (core.size() > clicked.size() && core.compare(core.size() - clicked.size(), clicked.size(), clicked) == 0)
        core.resize(core.size() - clicked.size());
    std::string out;
    for (std::size_t i = 0; i < core.size(); ++i) {
        const char c = core[i];
        const bool boundary =
            i > 0 &&
            (std::isupper(static_cast<unsigned char>(c)) ||
             (std::isdigit(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(core[i - 1]))));
        if (boundary) out += ' ';
        out += i == 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    return out;
}

// "NoticeScreenLayout" -> "Notice Screen".
std::string screenTitle(const FolderCatalogue& entry) {
    std::string name = entry.className;
    for (const char* suffix : {"Layout", "Assets", "Set"}) {
        const std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            name.resize(name.size() - s.size());
            break;
        }
    }
    return captionOf(name);
}

PlannedText translated(std::int32_t id, const std::string& english) {
    PlannedText text{id, {}};
    for (int l = 0; l < k_languageCount; ++l) text.strings[l] = k_languageTags[l] + english;
    return text;
}

// The overlays' own words: the message box's captions and messages (folder 12), and the options
// overlay's title, slider rows and check box (folder 17).
struct OverlayText {
    std::int32_t folder, id;
    const char* words;
};
constexpr OverlayText k_overlayTexts[] = {
    {messagebox::k_folder, messagebox::k_textOk, "OK"},
    {messagebox::k_folder, messagebox::k_textCancel, "Cancel"},
    {messagebox::k_folder, messagebox::k_textPlainOk, "OK"},
    {messagebox::k_folder, messagebox::k_textConfirmation, "Are you sure?"},
    {messagebox::k_folder, messagebox::k_textNo, "No"},
    {messagebox::k_folder, messagebox::k_textLeaveShow, "Leave the show? The game so far will be lost."},
    {messagebox::k_folder, messagebox::k_textDeviceNotice, "Waiting for the input devices..."},
    {messagebox::k_folder, messagebox::k_textDevicesLost, "An input device was removed. Play on without it?"},
    {messagebox::k_folder, messagebox::k_textDevicesLost + 1, "Play on"},
    {messagebox::k_folder, messagebox::k_textDevicesLost + 2, "Wait"},
    {messagebox::k_folder, messagebox::k_textDevicesFound, "A new input device was found. Use it?"},
    {messagebox::k_folder, messagebox::k_textDevicesFound + 1, "Use it"},
    {messagebox::k_folder, messagebox::k_textDevicesFound + 2, "Ignore"},
    {messagebox::k_folder, messagebox::k_textSavesUnreadable, "The saved games could not be read."},
    {messagebox::k_folder, messagebox::k_textSavesUnwritable, "The saved games could not be written."},
    {messagebox::k_folder, messagebox::k_textSavesDamaged, "The saved games are damaged. Start them afresh?"},
    {messagebox::k_folder, messagebox::k_textSavesDamaged + 1, "Start afresh"},
    {messagebox::k_folder, messagebox::k_textSavesDamaged + 2, "Try again"},
    {messagebox::k_folder, messagebox::k_textNoRoom, "There is no room left for the saved games."},
    {messagebox::k_folder, messagebox::k_textSavesUnavailable, "The saved games are not available."},
    {messagebox::k_folder, messagebox::k_textYes, "Yes"},
    {options::k_folder, options::k_textTitle, "Options"},
    {options::k_folder, options::k_textMusic, "Music"},
    {options::k_folder, options::k_textEffects, "Effects"},
    {options::k_folder, options::k_textVoice, "Voice"},
    {options::k_folder, options::k_textFullScreen, "Full screen"},
    {options::k_folder, options::k_textBoardHelp, "Press the space bar or click to stop the board."},
};

std::string englishText(const FolderCatalogue& entry, std::int32_t id) {
    if (entry.folder == 5)
        if (const char* words = gameScreenText(id)) return words;
    for (const OverlayText& text : k_overlayTexts)
        if (text.folder == entry.folder && text.id == id) return text.words;
    if (entry.folder == 17 && id >= k_firstCreditText && id <= k_lastCreditText) return creditText(id);
    if (entry.folder == layouts::profilemenu::k_folder)
        if (std::string words = profileMenuText(id); !words.empty()) return words;
    if (entry.folder == 10)
        if (std::string words = mainMenuText(id); !words.empty()) return words;
    for (const layouts::NameTableRow& row : layouts::sharedTextNames())
        if (row.value == id)
            if (std::string line = biographyText(row.name); !line.empty()) return line;
    return screenTitle(entry) + " text " + std::to_string(id);
}

std::string twoLetters(std::int32_t id) {
    std::string s;
    s += static_cast<char>('A' + id % 26);
    s += static_cast<char>('a' + (id / 26) % 26);
    return s;
}

// What the builder draws for a picture of the catalogue.
enum class PictureRole {
    Backdrop,
    Title,
    Logo,
    Panel,
    LogoFrame,
    Banner,
    FramePiece,
    LightFramePiece,
    Square,
    HeadIcon,
    ClothingIcon,
    Icon,
    Knob,
    ResultButton,
    Shade,
    Groove,
    Fill,
    Bubble,
    KeyIcon,
    Badge,
    CellFrame
};

PictureRole roleOf(const FolderCatalogue& entry, std::int32_t id, bool firstPicture) {
    switch (entry.folder) {
        case 2:
            return id == layouts::notice::k_logo ? PictureRole::Logo : PictureRole::Backdrop;
        case 3:
            return id == layouts::timeout::k_panel ? PictureRole::Panel : PictureRole::Backdrop;
        case 4:
            return id == layouts::logo::k_logo ? PictureRole::Logo : PictureRole::LogoFrame;
        case 5:
            if (id >= layouts::gamescreen::k_firstSquarePicture && id <= layouts::gamescreen::k_lastSquarePicture)
                return PictureRole::Square;
            if (id == layouts::gamescreen::k_lastSpinBackdrop || id == layouts::gamescreen::k_boardBackdrop)
                return PictureRole::Backdrop;
            return PictureRole::Icon;
        case 6:
            if (id >= shared::k_framePieces && id < shared::k_framePieces + 9) return PictureRole::FramePiece;
            if (id >= k_firstKnob && id <= k_lastKnob) return PictureRole::Knob;  // the options panel's slider knobs
            if (id >= shared::k_resultButtonNormal && id <= shared::k_resultButtonPressed)
                return PictureRole::ResultButton;
            return PictureRole::Icon;
        case 7:
            if (id == layouts::profilemenu::k_keyIconImage) return PictureRole::KeyIcon;
            if (id == layouts::profilemenu::k_entryPlaceholder) return PictureRole::Badge;
            if (id == layouts::profilemenu::k_cellFrameImage) return PictureRole::CellFrame;
            break;
        case 8:  // the backdrop; the animations are movies
            return PictureRole::Backdrop;
        case 9: {
            const std::int32_t category = id - layouts::profilemenu::k_firstCategoryFrame;
            if (category >= 0 && category < layouts::profilemenu::k_categoryFrameCount) return PictureRole::CellFrame;
            return PictureRole::Icon;
        }
        case 11:
            return PictureRole::HeadIcon;
        case 12:
            if (id >= messagebox::k_framePieces && id < messagebox::k_framePieces + 9)
                return PictureRole::LightFramePiece;  // under the box's dark text
            if (id == messagebox::k_overlayShade) return PictureRole::Shade;
            return PictureRole::Panel;
        case 15:
            return id == layouts::title::k_banner ? PictureRole::Banner : PictureRole::Title;
        case 17:
            if (id == options::k_sliderGroove) return PictureRole::Groove;
            if (id == options::k_sliderFill) return PictureRole::Fill;
            if (id == options::k_helpBubbleImage) return PictureRole::Bubble;
            return PictureRole::Icon;
        case 20:
            return PictureRole::ClothingIcon;
        default:
            break;
    }
    const bool owned = entry.family == layouts::Family::ScreenLayout;
    if ((owned || entry.folder == 16) && firstPicture) return PictureRole::Backdrop;
    if (entry.folder == 19 || entry.folder == 16) return PictureRole::Backdrop;
    return PictureRole::Icon;
}

const char* iconName(const FolderCatalogue& entry, std::int32_t id) {
    const auto table = entry.nameTable ? entry.nameTable() : std::span<const layouts::NameTableRow>();
    for (const auto& row : table)
        if (row.name && row.value == id) return row.name;
    return nullptr;
}

// The question rounds' pictures of folder 5, at their size on the screen: the title cards and
// the band of light behind them, the seats' markers, the reveal's panel and bursts, the
// countdown's plate and dial, and the dimming overlay; none for another object.
std::optional<RgbaPicture> questionRoundPicture(const Painter& p, std::int32_t id) {
    namespace gs = layouts::gamescreen;
    namespace qr = gs::questionround;
    namespace art = questionround;
    if (id == gs::k_roundOneTitle || id == gs::k_roundTwoTitle)
        return p.buttonFace(k_roundTitleWidth, k_roundTitleHeight, ButtonState::Hovered, paletteFor(id),
                            id == gs::k_roundOneTitle ? "Question round 1" : "Question round 2");
    if (id == qr::k_roundTitleBackgroundImage) {
        const art::Box band = art::roundTitleBackground();
        return p.lightBand(band.width, band.height, paletteFor(0));
    }
    if (id >= qr::k_firstSeatMarker && id < qr::k_firstSeatMarker + 3) {
        const int seat = id - qr::k_firstSeatMarker;
        // Drawn at the size it passes by at, so that it is never enlarged.
        return p.token(art::markerWaypoint(0, 0, 2).width, placeholderstage::k_seatColours[seat] & 0xffffffu,
                       std::to_string(seat + 1));
    }
    if (id == qr::k_firstBurstImage || id == qr::k_firstBurstImage + 1) {
        const bool first = id == qr::k_firstBurstImage;
        return p.burst(art::burst().width, first ? 16 : 10, first ? paletteFor(0) : paletteFor(5));
    }
    if (id == qr::k_revealPanelImage) {
        const art::Box panel = art::revealPanel();
        return p.buttonFace(panel.width, panel.height, ButtonState::Hovered, {0x1f7a3a, 0x0b3016, 0x9cff9c});
    }
    if (id == qr::k_countdownDialImage) {  // a mark for each second it counts, 9 to 0
        const art::Box dial = art::countdownDial();
        return p.countdownDial(dial.width, 10);
    }
    if (id == qr::k_countdownPlateImage) {
        const art::Box plate = art::countdownPlate();
        return p.countdownPlate(plate.width, plate.height, art::countdownDial().width, "TIME", "LEFT");
    }
    if (id == qr::k_overlayImage) {  // black at three fifths: the screen under it stays readable
        RgbaPicture shade(8, 8);
        for (std::size_t i = 3; i < shade.pixels.size(); i += 4) shade.pixels[i] = 150;
        return shade;
    }
    return std::nullopt;
}

// Draws one picture and adds its file; returns the entry name.
std::string addPicture(PackContext& context, const FolderCatalogue& entry, std::int32_t id, PictureRole role) {
    const Painter& p = context.painter;
    const Palette palette = paletteFor(entry.folder);
    auto png = [&](const RgbaPicture& picture) {
        const std::string name = numberedEntry(entry.folder, id, "png");
        context.archive.add(name, encodePng(picture));
        return name;
    };
    if (std::optional<RgbaPicture> menu = menuPicture(p, entry.folder, id)) return png(*menu);
    if (entry.folder == 5)
        if (std::optional<RgbaPicture> square = boardPicture(p, id)) return png(*square);
    if (entry.folder == 5)
        if (std::optional<RgbaPicture> picture = questionRoundPicture(p, id)) return png(*picture);
    if (entry.folder == 5)
        if (std::optional<RgbaPicture> picture = results::picture(p, id)) return png(*picture);
    switch (role) {
        case PictureRole::Backdrop: {
            const std::string name = numberedEntry(entry.folder, id, "jpg");
            context.archive.add(name, encodeJpeg(p.backdrop(k_screenWidth, k_screenHeight, palette, "")));
            return name;
        }
        case PictureRole::Title: {
            // The title picture, in the scheme of the notice and the loading screen.
            const std::string name = numberedEntry(entry.folder, id, "jpg");
            context.archive.add(name, encodeJpeg(p.title(k_screenWidth, k_screenHeight, paletteFor(2))));
            return name;
        }
        case PictureRole::Banner:  // nothing over the title picture, which carries the name
            return png(p.outline(8, 8, palette, 0));
        case PictureRole::Panel: {
            const std::string name = numberedEntry(entry.folder, id, "j32");
            context.archive.add(name, encodeJ32(p.panel(320, 200, palette)));
            return name;
        }
        case PictureRole::Logo:
            return png(p.logo(480, 160));
        case PictureRole::LogoFrame:
            return png(p.frame(520, 200, palette));
        case PictureRole::FramePiece:
        case PictureRole::LightFramePiece: {
            const std::int32_t first =
                entry.folder == shared::k_folder ? shared::k_framePieces : messagebox::k_framePieces;
            return png(p.framePiece(id - first, k_framePieceSize, palette, role == PictureRole::LightFramePiece));
        }
        case PictureRole::Knob: {
            // Three knobs of three looks each: normal, hovered, pressed.
            const ButtonState looks[3] = {ButtonState::Normal, ButtonState::Hovered, ButtonState::Pressed};
            return png(
                p.buttonFace(k_knobWidth, k_knobHeight, looks[(id - k_firstKnob) % 3], paletteFor(entry.folder + 1)));
        }
        case PictureRole::ResultButton: {
            // A plain face under the label the results put over it: normal, hovered, pressed.
            const ButtonState looks[3] = {ButtonState::Normal, ButtonState::Hovered, ButtonState::Pressed};
            const results::Box button = results::placeOf(layouts::gamescreen::k_replayButton);
            return png(p.buttonFace(button.width, button.height, looks[id - shared::k_resultButtonNormal],
                                    paletteFor(entry.folder + 1)));
        }
        case PictureRole::Shade: {
            RgbaPicture black(8, 8);
            for (std::size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
            return png(black);
        }
        case PictureRole::Groove:
            return png(p.panel(k_sliderWidth, k_sliderHeight, paletteFor(2)));
        case PictureRole::Fill:
            return png(p.buttonFace(k_sliderWidth, k_sliderHeight, ButtonState::Hovered, paletteFor(3)));
        case PictureRole::Bubble:
            return png(p.panel(320, 100, palette));
        case PictureRole::Square:
            return png(p.icon(k_iconSize, paletteFor(id), "$" + std::to_string(id % 46)));
        case PictureRole::HeadIcon:
            return png(p.headIcon(k_thumbnailSize, iconName(entry, id)));
        case PictureRole::ClothingIcon:
            return png(p.itemIcon(k_thumbnailSize, iconName(entry, id)));
        case PictureRole::KeyIcon:
            return png(p.backArrow(34, 26));
        case PictureRole::Badge:
            return png(p.icon(k_thumbnailSize, paletteFor(3), "Taken"));
        case PictureRole::CellFrame:  // the default frame, and the five category frames of folder 9
            return png(p.frame(100, 100, paletteFor(entry.folder == 7 ? 5 : id)));
        case PictureRole::Icon:
            return png(p.icon(k_iconSize, paletteFor(id), twoLetters(id)));
    }
    throw std::logic_error("content builder: unknown picture role");
}

// The fonts every folder with texts carries, by role.
struct FontSpec {
    int pixelSize;
    bool bold;
};
constexpr FontSpec k_fontSpecs[] = {{16, false}, {22, true}, {36, true}, {28, true}};
// Every folder with texts carries the first three; the large face is the results' second font's.
enum FontRole { k_fontBody = 0, k_fontCaption = 1, k_fontTitle = 2, k_fontLarge = 3 };

class FontCache {
public:
    explicit FontCache(const FontFaces& faces) : m_faces(faces) {}
    const std::vector<std::uint8_t>& file(int role) {
        auto found = m_files.find(role);
        if (found != m_files.end()) return found->second;
        const FontSpec fontSpec = k_fontSpecs[role];
        const GlyphAtlas atlas = rasteriseAtlas(fontSpec.bold ? m_faces.bold() : m_faces.regular(), fontSpec.pixelSize,
                                                placeholderCharacters());
        return m_files[role] = fontFileBytes(atlas, fontSpec.bold ? "DejaVu Sans Bold" : "DejaVu Sans");
    }

private:
    const FontFaces& m_faces;
    std::map<int, std::vector<std::uint8_t>> m_files;
};

struct FolderFonts {
    std::array<std::int32_t, 3> ids{};
};

FolderFonts addFonts(PackContext& context, FontCache& cache, FolderPlan& plan, ExtraIds& extra) {
    FolderFonts fonts;
    for (int role = 0; role < 3; ++role) {
        const std::int32_t id = extra.next();
        const std::string name = numberedEntry(plan.folder, id, "fnt");
        context.archive.add(name, cache.file(role));
        plan.assets.push_back({id, PlannedAssetKind::Font, name});
        fonts.ids[role] = id;
    }
    return fonts;
}

// `still`: one face in another colour for every state (a look that does not answer the pointer),
// in `colours` when they are given.
PlannedSkin addSkin(PackContext& context, FolderPlan& plan, ExtraIds& extra, std::int32_t id, std::int32_t font,
                    int width, int height, const std::string& caption = "", bool captioned = false, bool still = false,
                    std::optional<Palette> colours = std::nullopt) {
    PlannedSkin skin{id, {}, font, captioned};
    ButtonState states[4] = {ButtonState::Normal, ButtonState::Pressed, ButtonState::Hovered, ButtonState::Disabled};
    if (still) std::fill(std::begin(states), std::end(states), ButtonState::Normal);
    const Palette palette = colours ? *colours : paletteFor(still ? plan.folder + 2 : plan.folder);
    for (int s = 0; s < 4; ++s) {
        const std::int32_t look = extra.next();
        const std::string name = numberedEntry(plan.folder, look, "png");
        context.archive.add(name, encodePng(context.painter.buttonFace(width, height, states[s], palette, caption)));
        plan.assets.push_back({look, PlannedAssetKind::Image, name});
        skin.looks[s] = look;
    }
    plan.skins.push_back(skin);
    return skin;
}

// The answer buttons' four looks: active (the pointer lights it), and three that stand still:
// inactive, chosen by a human (gold), chosen by a computer (cyan).
void addAnswerLook(PackContext& context, FolderPlan& plan, ExtraIds& extra, std::int32_t id, std::int32_t font) {
    namespace gs = layouts::gamescreen;
    const questionround::Box button = questionround::answerButton(0);
    std::optional<Palette> colours;
    if (id == gs::questionround::k_humanChosenLook) colours = Palette{0x8a6410, 0x3a2804, 0xffe070};
    if (id == gs::questionround::k_computerChosenLook) colours = Palette{0x10687a, 0x042a32, 0x70f0ff};
    addSkin(context, plan, extra, id, font, button.width, button.height, "", true, id != gs::k_answerActiveLook,
            colours);
}

constexpr int k_checkBoxSize = 32;

// A check box look: the same box in every state, ticked or not.
void addCheckBoxSkin(PackContext& context, FolderPlan& plan, ExtraIds& extra, std::int32_t id, bool ticked) {
    PlannedSkin skin{id, {}, 0};
    const std::int32_t look = extra.next();
    const std::string name = numberedEntry(plan.folder, look, "png");
    context.archive.add(name, encodePng(context.painter.checkBox(k_checkBoxSize, ticked, paletteFor(plan.folder))));
    plan.assets.push_back({look, PlannedAssetKind::Image, name});
    skin.looks = {look, look, look, look};
    plan.skins.push_back(skin);
}

// Keyed objects of the small screens that get a place of their own instead of a grid slot.
struct Placement2D {
    std::int32_t folder, index;
    int x, y, width, height;
};
constexpr Placement2D k_placements[] = {
    {2, 0, 160, 150, 480, 160},  // the notice screen's logo
    {3, 0, 240, 200, 320, 200},  // the timeout screen's panel
    {4, 0, 160, 220, 480, 160},  // the logo picture
    {4, 1, 140, 200, 520, 200},  // the logo frame
    {8, 0, 368, 268, 64, 64},  // the loading animation
    {15, 0, 0, 0, 800, 600},  // the title's banner (its picture places itself)
};

// Keyed objects of the small screens that their screens leave alone: written hidden.
struct HiddenKeyed {
    std::int32_t folder, index;
};
constexpr HiddenKeyed k_hiddenKeyed[] = {
    {8, 1},  // the loading screen shows its animation on keyed object 0 only
};

// A rectangle of the plan: left, top, width, height.
struct FRectPlan {
    int x, y, width, height;
};

PlannedWidget widget(std::uint32_t key, std::uint32_t hash, int x, int y, int width, int height) {
    PlannedWidget w;
    w.key = key;
    w.typeHash = hash;
    w.x = static_cast<std::int16_t>(x);
    w.y = static_cast<std::int16_t>(y);
    w.width = static_cast<std::int16_t>(width);
    w.height = static_cast<std::int16_t>(height);
    return w;
}

// The heading a start-up screen shows the player, or none: the logos, the loading screen, the
// title and the movie speak for themselves.
const char* headingOf(std::int32_t folder) {
    switch (folder) {
        case 2:
            return "Please note";
        case 3:
            return "Still there?";
        default:
            return nullptr;
    }
}

// The widgets of a folder that an owner screen reads: a full-screen backdrop, the heading, the
// buttons in a column or a grid, then the other keyed objects on a grid.
void planWidgets(PackContext& context, const FolderCatalogue& entry, FolderPlan& plan, ExtraIds& extra,
                 const FolderFonts& fonts, std::int32_t backdrop, const std::vector<std::int32_t>& pictures,
                 const std::vector<std::int32_t>& texts) {
    std::uint32_t extraKey = k_extraKeyBase;
    auto key = [&](std::int32_t index) { return layouts::objectKey(entry.folder, index); };
    if (backdrop) {
        PlannedWidget w = widget(key(extraKey++), layouts::k_hashImage, 0, 0, k_screenWidth, k_screenHeight);
        w.image = backdrop;
        plan.widgets.push_back(w);
    }
    if (const char* heading = headingOf(entry.folder)) {
        const std::int32_t title = extra.next();
        plan.texts.push_back(translated(title, heading));
        PlannedWidget w = widget(key(extraKey++), layouts::k_hashText, 40, 24, k_screenWidth - 80, 48);
        w.text = title;
        w.font = fonts.ids[k_fontTitle];
        plan.widgets.push_back(w);
    }
    if (entry.folder == 2) {  // the notice screen's message
        const std::int32_t body = extra.next();
        plan.texts.push_back(
            translated(body, "This is placeholder content built from source. The game goes on in a moment."));
        PlannedWidget w = widget(key(extraKey++), layouts::k_hashText, 80, 420, k_screenWidth - 160, 40);
        w.text = body;
        w.font = fonts.ids[k_fontBody];
        plan.widgets.push_back(w);
    }

    // Buttons: a column on the right, or two columns when there are many; each button has a skin
    // of its own whose looks carry its caption.
    const int buttons = entry.buttonCount();
    for (int j = 0; j < buttons; ++j) {
        const std::string label = captionOf(entry.buttons[static_cast<std::size_t>(j)]);
        const std::int32_t caption = extra.next();
        plan.texts.push_back(translated(caption, label));
        PlannedWidget w = widget(key(j), entry.widgetHash(j), 0, 0, 0, 0);
        if (buttons <= 8) {
            w.x = 560;
            w.y = static_cast<std::int16_t>(110 + j * 56);
            w.width = 200;
            w.height = 48;
        } else {
            w.x = static_cast<std::int16_t>(420 + (j % 2) * 185);
            w.y = static_cast<std::int16_t>(96 + (j / 2) * 42);
            w.width = 175;
            w.height = 38;
        }
        w.skin = addSkin(context, plan, extra, extra.next(), fonts.ids[k_fontCaption], w.width, w.height, label).id;
        w.text = caption;
        w.font = fonts.ids[k_fontCaption];
        plan.widgets.push_back(w);
    }

    // The other keyed objects: texts in rows on the left, pictures on a grid below them; what does
    // not fit stays hidden.
    const int textRight = buttons > 0 ? 400 : 760;
    int textRow = 0, pictureSlot = 0;
    std::size_t nextPicture = 0, nextText = 0;
    for (int j = buttons; j < entry.keyedCount; ++j) {
        const std::uint32_t hash = entry.widgetHash(j);
        PlannedWidget w = widget(key(j), hash, 40, 100, 52, 52);
        if (hash == layouts::k_hashText || hash == layouts::k_hashTextEntry) {
            w.y = static_cast<std::int16_t>(100 + textRow * 32);
            w.width = static_cast<std::int16_t>(textRight - 40);
            w.height = 28;
            w.visible = textRow < 7;
            ++textRow;
            if (!texts.empty()) w.text = texts[nextText++ % texts.size()];
            w.font = fonts.ids[k_fontBody];
            w.wrap = hash == layouts::k_hashText;
        } else {
            const int perRow = (textRight - 40) / 60;
            w.x = static_cast<std::int16_t>(40 + (pictureSlot % perRow) * 60);
            w.y = static_cast<std::int16_t>(336 + (pictureSlot / perRow) * 60);
            w.visible = w.y + 52 <= 580;
            ++pictureSlot;
            if (hash == layouts::k_hashImage && !pictures.empty()) w.image = pictures[nextPicture++ % pictures.size()];
        }
        for (const Placement2D& p : k_placements)
            if (p.folder == entry.folder && p.index == j) {
                const PlannedWidget placed = widget(key(j), hash, p.x, p.y, p.width, p.height);
                w.x = placed.x;
                w.y = placed.y;
                w.width = placed.width;
                w.height = placed.height;
                w.visible = true;
            }
        for (const HiddenKeyed& h : k_hiddenKeyed)
            if (h.folder == entry.folder && h.index == j) w.visible = false;
        plan.widgets.push_back(w);
    }
    if (entry.folder == 4) {  // the frame is drawn behind the logo
        const auto logo = std::find_if(plan.widgets.begin(), plan.widgets.end(),
                                       [&](const PlannedWidget& w) { return w.key == key(0); });
        if (logo != plan.widgets.end() && logo + 1 != plan.widgets.end()) std::iter_swap(logo, logo + 1);
    }
}

// ---- the overlays: the message box (folder 12) and the options overlay (folder 17)
//
// Both lie over whatever screen they belong to: no backdrop and no title; their objects sit in
// full-screen groups that the screen shows and hides. Objects the overlays give no place to are
// hidden.

constexpr FRectPlan k_boxRect{180, 210, 440, 180};
constexpr FRectPlan k_panelRect{200, 90, 400, 420};
// Below the main menu's title and badges, clear of its side buttons and its preview.
constexpr FRectPlan k_pageRect{175, 104, 440, 480};

class OverlayPlanner {
public:
    OverlayPlanner(PackContext& context, const FolderCatalogue& entry, FolderPlan& plan, ExtraIds& extra,
                   const FolderFonts& fonts)
        : m_context(context), m_entry(entry), m_plan(plan), m_extra(extra), m_fonts(fonts) {}

    // The keyed object `index` with its catalogue type at a place.
    PlannedWidget keyed(std::int32_t index, int x, int y, int width, int height) {
        m_placed.push_back(index);
        return widget(layouts::objectKey(m_entry.folder, index), m_entry.widgetHash(index), x, y, width, height);
    }
    PlannedWidget keyed(std::int32_t index, const FRectPlan& r) { return keyed(index, r.x, r.y, r.width, r.height); }
    // A full-screen group, hidden until the screen shows it.
    PlannedWidget group(std::int32_t index) {
        PlannedWidget w = keyed(index, 0, 0, k_screenWidth, k_screenHeight);
        w.visible = false;
        return w;
    }
    PlannedWidget label(std::int32_t index, const FRectPlan& r, std::int32_t text, int fontRole,
                        std::uint32_t colour = 0xffffffff) {
        PlannedWidget w = keyed(index, r);
        w.text = text;
        w.font = m_fonts.ids[fontRole];
        w.colour = colour;
        return w;
    }
    // A text of the folder's own (an extra id), for a label the screen shows as it stands.
    std::int32_t text(const std::string& english) {
        const std::int32_t id = m_extra.next();
        m_plan.texts.push_back(translated(id, english));
        return id;
    }
    // A button with a plain face of its size; the engine draws its caption.
    PlannedWidget button(std::int32_t index, const FRectPlan& r, const std::string& caption) {
        PlannedWidget w = keyed(index, r);
        w.text = m_extra.next();
        m_plan.texts.push_back(translated(w.text, caption));
        w.skin =
            addSkin(m_context, m_plan, m_extra, m_extra.next(), m_fonts.ids[k_fontCaption], r.width, r.height, "", true)
                .id;
        return w;
    }
    // Appends the planned widgets, then every keyed object without a place, hidden.
    void finish(std::vector<PlannedWidget> widgets) {
        for (std::int32_t j = 0; j < m_entry.keyedCount; ++j) {
            if (std::find(m_placed.begin(), m_placed.end(), j) != m_placed.end()) continue;
            PlannedWidget w = widget(layouts::objectKey(m_entry.folder, j), m_entry.widgetHash(j), 0, 0, 52, 52);
            w.visible = false;
            widgets.push_back(w);
        }
        m_plan.widgets = std::move(widgets);
    }

private:
    PackContext& m_context;
    const FolderCatalogue& m_entry;
    FolderPlan& m_plan;
    ExtraIds& m_extra;
    const FolderFonts& m_fonts;
    std::vector<std::int32_t> m_placed;
};

// Folder 12: the box's group holds the shade, the frame's place, the message, the entry field
// (hidden by the screen) and the two buttons, button 1 (the answer Enter gives) on the left.
void planMessageBox(OverlayPlanner& o) {
    PlannedWidget box = o.group(messagebox::k_group);
    PlannedWidget shade = o.keyed(messagebox::k_shade, 0, 0, k_screenWidth, k_screenHeight);
    shade.image = messagebox::k_overlayShade;
    box.children.push_back(shade);
    box.children.push_back(o.keyed(messagebox::k_frameArea, k_boxRect));
    PlannedWidget text =
        o.label(messagebox::k_messageText, {k_boxRect.x + 24, k_boxRect.y + 18, k_boxRect.width - 48, 96},
                messagebox::k_textConfirmation, k_fontBody, 0x000000ff);
    text.wrap = true;
    box.children.push_back(text);
    for (std::int32_t hidden : {messagebox::k_entryLabel, messagebox::k_entryField, messagebox::k_entryFrame}) {
        PlannedWidget w = o.keyed(hidden, k_boxRect.x + 24, k_boxRect.y + 70, k_boxRect.width - 48, 28);
        w.visible = false;
        box.children.push_back(w);
    }
    const int buttonsY = k_boxRect.y + k_boxRect.height - 62;
    PlannedWidget first = o.keyed(messagebox::k_firstButton, k_boxRect.x + 30, buttonsY, 180, 44);
    PlannedWidget second = o.keyed(messagebox::k_secondButton, k_boxRect.x + k_boxRect.width - 210, buttonsY, 180, 44);
    // Until a message sets them up, the buttons wear the choice look (the engine draws captions)
    // and the standard captions of a one-button message.
    first.skin = second.skin = messagebox::k_choiceButtonSkin;
    first.text = messagebox::k_textOk;
    second.text = messagebox::k_textCancel;
    box.children.push_back(first);
    box.children.push_back(second);
    o.finish({box});
}

// Folder 17: the options panel with its title, three slider rows (label, groove, fill bar, knob
// and thumb), the full-screen check box and the credits and done buttons; the credits page with
// its frame's place, title, scrolling window, line templates and back button; and the help
// bubble.
void planOptionsOverlay(OverlayPlanner& o) {
    PlannedWidget panel = o.group(options::k_panel);
    panel.children.push_back(o.keyed(options::k_panelFrameArea, k_panelRect));
    panel.children.push_back(o.label(options::k_titleLabel,
                                     {k_panelRect.x + 20, k_panelRect.y + 18, k_panelRect.width - 40, 48},
                                     options::k_textTitle, k_fontTitle));
    struct Row {
        std::int32_t label, area, track, knobImage, thumb, text;
    };
    const Row rows[3] = {{options::k_musicLabel, options::k_musicArea, options::k_musicTrack, options::k_musicKnobImage,
                          options::k_musicThumb, options::k_textMusic},
                         {options::k_effectsLabel, options::k_effectsArea, options::k_effectsTrack,
                          options::k_effectsKnobImage, options::k_effectsThumb, options::k_textEffects},
                         {options::k_voiceLabel, options::k_voiceArea, options::k_voiceTrack, options::k_voiceKnobImage,
                          options::k_voiceThumb, options::k_textVoice}};
    for (int r = 0; r < 3; ++r) {
        const Row& row = rows[r];
        const int y = k_panelRect.y + 100 + r * 64;
        const int sliderX = k_panelRect.x + 160;
        panel.children.push_back(o.label(row.label, {k_panelRect.x + 24, y, 120, k_knobHeight}, row.text, k_fontBody));
        PlannedWidget groove =
            o.keyed(row.area, sliderX, y + (k_knobHeight - k_sliderHeight) / 2, k_sliderWidth, k_sliderHeight);
        groove.image = options::k_sliderGroove;
        panel.children.push_back(groove);
        PlannedWidget fill =
            o.keyed(row.track, sliderX, y + (k_knobHeight - k_sliderHeight) / 2, k_sliderWidth, k_sliderHeight);
        fill.image = options::k_sliderFill;
        panel.children.push_back(fill);
        panel.children.push_back(o.keyed(row.knobImage, sliderX, y, k_knobWidth, k_knobHeight));
        PlannedWidget thumb = o.keyed(row.thumb, sliderX, y, k_knobWidth, k_knobHeight);
        panel.children.push_back(thumb);
    }
    const int boxY = k_panelRect.y + 100 + 3 * 64;
    panel.children.push_back(o.label(options::k_fullScreenLabel, {k_panelRect.x + 24, boxY, 120, k_checkBoxSize},
                                     options::k_textFullScreen, k_fontBody));
    PlannedWidget box = o.keyed(options::k_fullScreenBox, k_panelRect.x + 160, boxY, k_checkBoxSize, k_checkBoxSize);
    box.skin = options::k_untickedLook;
    panel.children.push_back(box);
    const int buttonsY = k_panelRect.y + k_panelRect.height - 70;
    const FRectPlan donePlace{k_panelRect.x + k_panelRect.width - 190, buttonsY, 160, 44};
    panel.children.push_back(o.button(options::k_creditsButton, {k_panelRect.x + 30, buttonsY, 160, 44}, "Credits"));
    panel.children.push_back(o.button(options::k_doneButton, donePlace, "Done"));
    // The places of the frame, the done button and the game screen's text, during a show (the
    // credits button is hidden there: done takes the middle of the row) and elsewhere. Unseen.
    const FRectPlan textPlace{k_panelRect.x + 20, k_panelRect.y + 66, k_panelRect.width - 40, 24};
    const std::pair<std::int32_t, FRectPlan> places[] = {
        {options::k_showFrameArea, k_panelRect},
        {options::k_showDonePlace, {k_panelRect.x + (k_panelRect.width - 160) / 2, buttonsY, 160, 44}},
        {options::k_donePlace, donePlace},
        {options::k_showTextPlace, textPlace},
        {options::k_textPlace, textPlace}};
    for (const auto& [index, rect] : places) {
        PlannedWidget place = o.keyed(index, rect);
        place.visible = false;
        panel.children.push_back(place);
    }

    PlannedWidget page = o.group(options::k_creditsPage);
    page.children.push_back(o.keyed(options::k_pageFrameArea, k_pageRect));
    page.children.push_back(o.label(options::k_creditsTitleLabel,
                                    {k_pageRect.x + 20, k_pageRect.y + 16, k_pageRect.width - 40, 40}, 0,
                                    k_fontCaption));
    page.children.push_back(
        o.keyed(options::k_creditsWindow, k_pageRect.x + 20, k_pageRect.y + 66, k_pageRect.width - 40, 300));
    for (const auto& [index, colour] :
         {std::pair<std::int32_t, std::uint32_t>{options::k_plainLineTemplate, 0xffffffffu},
          {options::k_highlightLineTemplate, 0xffd070ffu}}) {
        PlannedWidget look =
            o.label(index, {k_pageRect.x + 20, k_pageRect.y + 66, k_pageRect.width - 40, 24}, 0, k_fontBody, colour);
        look.visible = false;
        page.children.push_back(look);
    }
    page.children.push_back(o.label(options::k_versionLabel,
                                    {k_pageRect.x + 20, k_pageRect.y + 374, k_pageRect.width - 40, 24}, 0, k_fontBody));
    page.children.push_back(o.button(options::k_creditsBackButton,
                                     {k_pageRect.x + k_pageRect.width / 2 - 80, k_pageRect.y + 418, 160, 44}, "Back"));

    PlannedWidget help = o.keyed(options::k_helpPanel, 40, 470, 320, 100);
    help.visible = false;
    PlannedWidget bubble = o.keyed(options::k_helpBubble, 0, 0, 320, 100);
    bubble.image = options::k_helpBubbleImage;
    help.children.push_back(bubble);
    PlannedWidget hint = o.label(options::k_helpText, {12, 8, 296, 84}, 0, k_fontBody);
    hint.wrap = true;
    help.children.push_back(hint);

    // Buttons 0 to 2 have no role: they stay hidden with the other unplaced objects.
    o.finish({panel, page, help});
}

// The profile menu's planner, through the overlay planner's keyed objects.
class ProfileMenuTools final : public ProfileMenuFolderTools {
public:
    ProfileMenuTools(PackContext& context, FolderPlan& plan, ExtraIds& extra, const FolderFonts& fonts,
                     OverlayPlanner& overlay)
        : m_context(context), m_plan(plan), m_extra(extra), m_fonts(fonts), m_overlay(overlay) {}

    std::int32_t text(const std::string& english) override {
        const std::int32_t id = m_extra.next();
        m_plan.texts.push_back(translated(id, english));
        return id;
    }
    std::int32_t skin(int width, int height, FontRole role, SkinLook look) override {
        if (look == SkinLook::Button)
            return addSkin(m_context, m_plan, m_extra, m_extra.next(), font(role), width, height, "", true).id;
        // Clear over the picture while idle; a rim of another colour when pressed, hovered or
        // chosen (disabled).
        PlannedSkin frame{m_extra.next(), {}, font(role)};
        const int palettes[4] = {5, 2, 0, 1};
        const double rims[4] = {0, 4, 4, 6};
        for (int state = 0; state < 4; ++state) {
            const std::int32_t id = m_extra.next();
            const std::string name = numberedEntry(m_plan.folder, id, "png");
            m_context.archive.add(
                name, encodePng(m_context.painter.outline(width, height, paletteFor(palettes[state]), rims[state])));
            m_plan.assets.push_back({id, PlannedAssetKind::Image, name});
            frame.looks[static_cast<std::size_t>(state)] = id;
        }
        m_plan.skins.push_back(frame);
        return frame.id;
    }
    std::int32_t font(FontRole role) override { return m_fonts.ids[static_cast<std::size_t>(role)]; }
    PlannedWidget keyed(std::int32_t index, int x, int y, int width, int height) override {
        return m_overlay.keyed(index, x, y, width, height);
    }
    void finish(std::vector<PlannedWidget> widgets) override { m_overlay.finish(std::move(widgets)); }

private:
    PackContext& m_context;
    FolderPlan& m_plan;
    ExtraIds& m_extra;
    const FolderFonts& m_fonts;
    OverlayPlanner& m_overlay;
};

// ---- the game screen (folder 5)
//
// The stage view fills the top of the screen with the host's caption under it and the four
// answer buttons below that; the pause button sits in the top right corner. The show's panels
// (pause menu, spin or pass, stop, skip, the neighbour and prize choices, the results) are groups that the
// show shows and hides; each holds its buttons and texts. Objects the show places or fills
// itself at run time, and those it does not use yet, are hidden.
// The question round's objects of folder 5, all hidden until the round shows them: the question
// panel's swoop; the seats' arms in their holder with the pivots; the twelve markers where they
// wait, each with its two waypoints; the reveal's bursts (each a group holding its picture and
// its pivot), sparkle, panel and text, placed over the first answer; the countdown's plate, dial
// and number; the round title card's band of light and the card's four places (the card itself
// is the big board's neighbour in the folder, planned with the other pictures).
void planQuestionRound(OverlayPlanner& o, std::vector<PlannedWidget>& widgets) {
    namespace gs = layouts::gamescreen;
    namespace qr = gs::questionround;
    namespace art = questionround;
    auto hidden = [&](std::int32_t index, const art::Box& r, std::int32_t image = 0) {
        PlannedWidget w = o.keyed(index, r.x, r.y, r.width, r.height);
        w.visible = false;
        w.image = image;
        return w;
    };
    auto centredOn = [](const art::Box& box, const art::Box& over) {
        return art::Box{over.x + (over.width - box.width) / 2, over.y + (over.height - box.height) / 2, box.width,
                        box.height};
    };
    for (int corner = 0; corner < gs::k_panelCornerCount; ++corner)
        widgets.push_back(hidden(gs::k_firstPanelCorner + corner, art::panelCorner(corner)));
    widgets.push_back(hidden(gs::k_panelHome, art::panelHome()));
    PlannedWidget holder = hidden(gs::k_armHolder, art::armHolder());
    for (int seat = 0; seat < 3; ++seat) {
        for (int widget = 0; widget < 2; ++widget)
            holder.children.push_back(hidden(gs::k_firstArm + 2 * seat + widget, art::armWidget(seat, widget)));
        holder.children.push_back(hidden(gs::k_firstArmPivot + seat, art::armPivot(seat)));
    }
    for (int l = 0; l < gs::k_answerMarkerLevels; ++l)
        for (int a = 0; a < gs::k_answerButtonCount; ++a) {
            const int pair = gs::k_answerButtonCount * l + a;
            widgets.push_back(hidden(gs::k_firstAnswerMarker + pair, art::markerHome(a, l), qr::k_firstSeatMarker));
            widgets.push_back(hidden(gs::k_firstMarkerWaypoint + 2 * pair, art::markerWaypoint(a, l, 1)));
            widgets.push_back(hidden(gs::k_firstMarkerWaypoint + 2 * pair + 1, art::markerWaypoint(a, l, 2)));
        }
    const art::Box answer = art::answerButton(0);
    for (int b = 0; b < 2; ++b) {
        PlannedWidget group = hidden(gs::k_firstBurst + b, centredOn(art::burst(), answer));
        group.children.push_back(hidden(gs::k_firstBurstPicture + b, art::burst(), qr::k_firstBurstImage + b));
        group.children.push_back(hidden(gs::k_firstBurstPivot + b, art::burstPivot()));
        widgets.push_back(group);
    }
    // The sparkle at the reveal panel's top right corner, where the panel hides little of it.
    const art::Box panel = centredOn(art::revealPanel(), answer);
    const art::Box corner{panel.x + panel.width - 30, panel.y - 10, 0, 0};
    widgets.push_back(hidden(gs::k_sparkle, centredOn(art::sparkle(), corner)));
    widgets.push_back(hidden(gs::k_revealPanel, panel, qr::k_revealPanelImage));
    PlannedWidget text = o.label(gs::k_revealText, {answer.x, answer.y, answer.width, answer.height}, 0, k_fontCaption);
    text.visible = false;
    widgets.push_back(text);
    widgets.push_back(holder);
    widgets.push_back(hidden(gs::k_countdownPlate, art::countdownPlate(), qr::k_countdownPlateImage));
    const art::Box dial = art::countdownDial();
    widgets.push_back(hidden(gs::k_countdownDial, dial, qr::k_countdownDialImage));
    PlannedWidget number =
        o.label(gs::k_countdownText, {dial.x, dial.y, dial.width, dial.height}, 0, k_fontTitle, k_countdownColour);
    number.visible = false;
    widgets.push_back(number);
    widgets.push_back(hidden(gs::k_roundTitleBackground, art::roundTitleBackground(), qr::k_roundTitleBackgroundImage));
    for (int place = 0; place < gs::k_roundTitlePlaceCount; ++place)
        widgets.push_back(hidden(gs::k_firstRoundTitlePlace + place, art::roundTitlePlace(place)));
    widgets.push_back(hidden(gs::k_roundTitleCard, art::roundTitleCard(), gs::k_roundOneTitle));
}

// The results layer: a full-screen group over the show, hidden until the end, with its objects in
// drawing order at the places results::placeOf gives them (ResultsArt.h): the shade over the
// stage's part, the highlight, the results animation, the caption, a winner's panels with their
// texts, the winnings and the money, the loser panels, the fireworks and the two choices.
void planResults(OverlayPlanner& o, std::vector<PlannedWidget>& widgets) {
    namespace gs = layouts::gamescreen;
    auto placed = [&](std::int32_t key) {
        const results::Box r = results::placeOf(key);
        PlannedWidget w = o.keyed(key, r.x, r.y, r.width, r.height);
        w.image = results::pictureOf(key);
        return w;
    };
    auto label = [&](std::int32_t key, std::int32_t text, int fontRole, bool wrap = false) {
        const results::Box r = results::placeOf(key);
        PlannedWidget w = o.label(key, {r.x, r.y, r.width, r.height}, text, fontRole);
        w.wrap = wrap;
        return w;
    };
    PlannedWidget group = o.group(gs::k_resultsPanel);
    PlannedWidget shade = placed(gs::k_resultsBackdrop);
    shade.image = gs::k_lastSpinBackdrop;  // the show gives it the shared frame's middle piece
    std::vector<PlannedWidget>& in = group.children;
    in.push_back(shade);
    for (std::int32_t key : {gs::k_resultsHighlight, gs::k_resultsHighlightScale, gs::k_resultsAnimation})
        in.push_back(placed(key));
    in.push_back(label(gs::k_resultsCaption, 0, k_fontTitle));
    for (std::int32_t key : {gs::k_firstWinnerPanel, gs::k_secondWinnerPanel}) in.push_back(placed(key));
    for (std::int32_t key :
         {gs::k_firstWinnerText, gs::k_secondWinnerText, gs::k_firstWinningsText, gs::k_secondWinningsText})
        in.push_back(label(key, 0, k_fontCaption));
    for (std::int32_t key : {gs::k_firstWinningsPicture, gs::k_secondWinningsPicture, gs::k_moneyPicture})
        in.push_back(placed(key));
    in.push_back(label(gs::k_moneyText, 0, k_fontCaption));
    for (const auto& [picture, text] : gs::k_loserPanels) {
        in.push_back(placed(picture));
        in.push_back(label(text, 0, k_fontCaption, true));  // the name over the amount
    }
    in.push_back(placed(gs::k_resultsSecondAnimation));
    in.push_back(placed(gs::k_replayButton));
    in.push_back(label(gs::k_replayLabel, o.text("Play again"), k_fontCaption));
    in.push_back(placed(gs::k_leaveResultsButton));
    in.push_back(label(gs::k_leaveLabel, o.text("Main menu"), k_fontCaption));
    widgets.push_back(group);
}

void planGameScreen(OverlayPlanner& o) {
    namespace gs = layouts::gamescreen;
    std::vector<PlannedWidget> widgets;
    PlannedWidget backdrop = o.keyed(gs::k_boardBackdropPicture, 0, 0, k_screenWidth, k_screenHeight);
    backdrop.image = gs::k_boardBackdrop;
    widgets.push_back(backdrop);
    constexpr FRectPlan stage{0, 0, k_screenWidth, 440};
    PlannedWidget place = o.keyed(gs::k_stageViewPlace, stage);
    place.visible = false;  // a waypoint: the stage view's place
    widgets.push_back(place);
    // A waypoint: the help bubble's corner, in the middle of the stage and inside the board's ring.
    PlannedWidget helpPlace = o.keyed(gs::k_helpPlace, 240, 170, 320, 100);
    helpPlace.visible = false;
    widgets.push_back(helpPlace);
    widgets.push_back(o.keyed(gs::k_stageScene, stage));
    PlannedWidget board = o.keyed(gs::k_bigBoard, 80, 30, 640, 400);
    board.visible = false;
    // The board's squares lie inside it: highlights under the pictures under the frames.
    for (std::int32_t index = 0; index < layouts::catalogueFolder(5).keyedCount; ++index)
        if (const std::optional<BoardPlace> place = boardPlace(index)) {
            PlannedWidget square = o.keyed(index, place->x, place->y, place->width, place->height);
            square.image = place->image;
            square.visible = place->visible;
            board.children.push_back(square);
        }
    widgets.push_back(board);
    const questionround::Box captionPlace = questionround::hostCaption();
    PlannedWidget caption = o.label(
        gs::k_hostCaption, {captionPlace.x, captionPlace.y, captionPlace.width, captionPlace.height}, 0, k_fontCaption);
    caption.wrap = true;
    caption.visible = false;
    widgets.push_back(caption);
    const char* const answers[4] = {"Answer A", "Answer B", "Answer C", "Answer D"};
    for (int a = 0; a < gs::k_answerButtonCount; ++a) {
        const questionround::Box r = questionround::answerButton(a);
        widgets.push_back(o.button(gs::k_firstAnswerButton + a, {r.x, r.y, r.width, r.height}, answers[a]));
    }
    planQuestionRound(o, widgets);
    widgets.push_back(o.button(gs::k_pauseButton, {700, 8, 92, 36}, "Pause"));

    auto panel = [&](std::int32_t index, std::initializer_list<PlannedWidget> children) {
        PlannedWidget group = o.group(index);
        group.children.assign(children.begin(), children.end());
        widgets.push_back(group);
    };
    panel(gs::k_pausePanel, {o.button(gs::k_continueButton, {280, 200, 240, 48}, "Continue"),
                             o.button(gs::k_optionsButton, {280, 260, 240, 48}, "Options"),
                             o.button(gs::k_leaveButton, {280, 320, 240, 48}, "Leave the show")});
    panel(gs::k_spinOrPassPanel, {o.button(gs::k_spinButton, {240, 508, 150, 48}, "Spin"),
                                  o.button(gs::k_passButton, {410, 508, 150, 48}, "Pass")});
    panel(gs::k_stopPanel, {o.button(gs::k_stopButton, {325, 508, 150, 48}, "Stop")});
    panel(gs::k_skipPanel, {o.button(gs::k_skipButton, {660, 548, 130, 44}, "Skip")});
    // The neighbour choice: its own two buttons (the squares on the board take clicks too); the
    // prize choice: the layout's two option buttons.
    panel(gs::k_neighbourChoicePanel, {o.button(gs::k_squareBeforeButton, {180, 508, 210, 48}, "Square before"),
                                       o.button(gs::k_squareAfterButton, {410, 508, 210, 48}, "Square after")});
    panel(gs::k_prizeChoicePanel, {o.button(gs::k_boardOptionAButton, {120, 508, 270, 48}, "Take $2000"),
                                   o.button(gs::k_boardOptionBButton, {410, 508, 270, 48}, "Remove a grumkin")});

    planResults(o, widgets);
    // The grumkin clip covers the whole screen while it plays.
    PlannedWidget clip = o.keyed(gs::k_grumkinClip, 0, 0, k_screenWidth, k_screenHeight);
    clip.visible = false;
    widgets.push_back(clip);
    // The featured contestant's figure in the middle of the results (results::placeOf).
    const results::Box viewPlace = results::placeOf(gs::k_results3DView);
    PlannedWidget view = o.keyed(gs::k_results3DView, viewPlace.x, viewPlace.y, viewPlace.width, viewPlace.height);
    view.visible = false;
    widgets.push_back(view);
    // The face-off of the last spin: two views under the board's corners (the spinner left, the
    // leading opponent right), each with its frame in front.
    for (const auto& [index, frame, x] : {std::tuple{gs::k_lastSpinViewA, gs::k_lastSpinFrameA, 20},
                                          std::tuple{gs::k_lastSpinViewB, gs::k_lastSpinFrameB, 560}})
        for (std::int32_t part : {index, frame}) {
            PlannedWidget w = o.keyed(part, x, 436, 220, 160);
            w.visible = false;
            widgets.push_back(w);
        }
    o.finish(std::move(widgets));
}

bool isOverlay(const FolderCatalogue& entry) { return entry.folder == 12 || entry.folder == 17; }

FolderPlan planFolder(PackContext& context, FontCache& fontCache, const FolderCatalogue& entry) {
    FolderPlan plan;
    plan.folder = entry.folder;
    plan.owned = entry.family == layouts::Family::ScreenLayout;
    if (entry.family == layouts::Family::Empty) return plan;
    ExtraIds extra(entry.folder);

    const std::vector<std::int32_t> ids = layouts::idTable(entry);
    bool needsFonts = plan.owned;
    for (std::int32_t id : ids) needsFonts = needsFonts || entry.kindOf(id) == ObjectKind::ButtonSkin;
    FolderFonts fonts;
    if (needsFonts) fonts = addFonts(context, fontCache, plan, extra);

    std::int32_t backdrop = 0;
    std::vector<std::int32_t> pictures, texts;
    for (std::int32_t id : ids) {
        switch (entry.kindOf(id)) {
            case ObjectKind::Text:
                plan.texts.push_back(translated(id, englishText(entry, id)));
                texts.push_back(id);
                break;
            case ObjectKind::Image: {
                const PictureRole role = roleOf(entry, id, backdrop == 0 && pictures.empty());
                plan.assets.push_back({id, PlannedAssetKind::Image, addPicture(context, entry, id, role)});
                if (role == PictureRole::Backdrop && !backdrop) backdrop = id;
                else pictures.push_back(id);
                break;
            }
            case ObjectKind::ButtonSkin:
                if (entry.folder == 17) addCheckBoxSkin(context, plan, extra, id, id == options::k_tickedLook);
                else if (entry.folder == 5)  // the answer buttons' looks, at their size
                    addAnswerLook(context, plan, extra, id, fonts.ids[k_fontCaption]);
                else if (const std::optional<ShowButtonLook> show = showButtonLook(id);
                         show && entry.folder == layouts::mainmenu::k_folder)  // the show buttons' looks
                    addSkin(context, plan, extra, id, fonts.ids[k_fontCaption], show->width, show->height, "", true,
                            false, show->colours);
                else  // the message box's button looks: the engine draws the captions the messages give
                    addSkin(context, plan, extra, id, fonts.ids[k_fontCaption], 200, 48, "", true);
                break;
            case ObjectKind::Sound:
                plan.assets.push_back({id, PlannedAssetKind::Sound, mediaEntry(entry.folder, id), true});
                break;
            case ObjectKind::Video:
                plan.assets.push_back({id, PlannedAssetKind::Video, mediaEntry(entry.folder, id), true});
                break;
            case ObjectKind::Font: {  // a font of its own: the caption face, or the large one for the money
                const std::string name = numberedEntry(entry.folder, id, "fnt");
                const bool large = entry.folder == 5 && id == layouts::gamescreen::k_secondWinnerFont;
                context.archive.add(name, fontCache.file(large ? k_fontLarge : k_fontCaption));
                plan.assets.push_back({id, PlannedAssetKind::Font, name});
                break;
            }
            case ObjectKind::Raw: {
                if (entry.folder != 5 || id != layouts::gamescreen::k_questionPool)
                    throw std::logic_error("content builder: no data for object " + std::to_string(id));
                const std::string name = numberedEntry(entry.folder, id, "bin");
                context.archive.add(name, questionPoolData());
                plan.assets.push_back({id, PlannedAssetKind::Data, name});
                break;
            }
            case ObjectKind::Music:
                plan.assets.push_back({id, PlannedAssetKind::Music, mediaEntry(entry.folder, id), true});
                break;
        }
    }
    if (plan.owned && isOverlay(entry)) {
        OverlayPlanner overlay(context, entry, plan, extra, fonts);
        if (entry.folder == 12) planMessageBox(overlay);
        else planOptionsOverlay(overlay);
    } else if (plan.owned && entry.folder == layouts::profilemenu::k_folder) {
        OverlayPlanner overlay(context, entry, plan, extra, fonts);
        ProfileMenuTools tools(context, plan, extra, fonts, overlay);
        planProfileMenu(tools, layouts::objectKey(entry.folder, k_extraKeyBase), backdrop);

    } else if (plan.owned && (entry.folder == 10 || entry.folder == 14)) {
        OverlayPlanner overlay(context, entry, plan, extra, fonts);
        ProfileMenuTools tools(context, plan, extra, fonts, overlay);
        if (entry.folder == 10) planMainMenu(tools);
        else planShowIntro(tools);
    } else if (plan.owned && entry.folder == 5) {
        OverlayPlanner show(context, entry, plan, extra, fonts);
        planGameScreen(show);
    } else if (plan.owned) {
        planWidgets(context, entry, plan, extra, fonts, backdrop, pictures, texts);
    }
    return plan;
}

}  // namespace

std::string numberedEntry(std::int32_t folder, std::int32_t id, const char* extension, int sub) {
    char name[64];
    std::snprintf(name, sizeof name, "%03d/%06d_%d.%s", static_cast<int>(folder), static_cast<int>(id), sub, extension);
    return name;
}

void writeScreenFolders(PackContext& context) {
    FontCache fontCache(context.faces);
    for (const FolderCatalogue& entry : layouts::folderCatalogue()) {
        const FolderPlan plan = planFolder(context, fontCache, entry);
        writeScreenFile(context.archive, plan);
    }
    writeTargetFile(context.archive);
}

namespace {

// A movie of `frames` (PNG frames of one size) at `framesPerSecond`, as the entry of its object.
void addMovie(PackContext& context, std::int32_t folder, std::int32_t id, std::int32_t framesPerSecond,
              const std::vector<RgbaPicture>& frames) {
    GWVideoWriter writer(framesPerSecond);
    for (const RgbaPicture& frame : frames) {
        const std::vector<std::uint8_t> png = encodePng(frame);
        writer.addImageFrame(GWVideoWriter::k_png, std::string(png.begin(), png.end()),
                             {0, 0, frame.width, frame.height}, false, true);
    }
    const std::string entry = mediaEntry(folder, id);
    if (entry.empty()) throw std::logic_error("content builder: object " + std::to_string(id) + " is no movie");
    context.archive.add(entry, writer.finish());
}

}  // namespace

// Each loading animation is the ring of dots going once round in eight frames, starting at a
// phase of its own; the screen loops it at 10 frames a second.
void writeLoadingAnimations(PackContext& context) {
    namespace loading = layouts::loading;
    const Palette palette = paletteFor(loading::k_folder);
    for (std::int32_t k = 0; k < loading::k_animationCount; ++k) {
        std::vector<RgbaPicture> frames;
        for (int n = 0; n < loading::k_animationFrames; ++n)
            frames.push_back(context.painter.spinnerFrame(k_iconSize, (k + n) % loading::k_animationFrames,
                                                          loading::k_animationFrames, palette));
        addMovie(context, loading::k_folder, loading::k_firstAnimation + k, 10, frames);
    }
}

void writeShowAnimations(PackContext& context) {
    namespace gs = layouts::gamescreen;
    namespace qr = gs::questionround;
    namespace art = questionround;
    for (int seat = 0; seat < 3; ++seat)
        for (int answer = 0; answer < gs::k_answerButtonCount; ++answer) {
            std::vector<RgbaPicture> frames;
            for (int n = 0; n < art::k_armFrames; ++n)
                frames.push_back(art::armFrame(context.painter, seat, answer, n));
            addMovie(context, gs::k_folder, qr::k_firstArmFrames + 4 * seat + answer, art::k_armFramesPerSecond,
                     frames);
        }
    std::vector<RgbaPicture> sparkle;
    for (int n = 0; n < art::k_sparkleFrames; ++n)
        sparkle.push_back(context.painter.sparkle(art::sparkle().width, n, art::k_sparkleFrames, paletteFor(0)));
    addMovie(context, gs::k_folder, qr::k_sparkleFrames, art::k_sparkleFramesPerSecond, sparkle);

    namespace si = layouts::showintro;
    for (std::int32_t animation = 0; animation < si::k_animationCount; ++animation)
        addMovie(context, si::k_folder, si::k_firstAnimation + animation, k_showIntroFramesPerSecond,
                 showIntroFrames(context.painter, animation));
}

}  // namespace content
