// The objects of the options overlay's folder (17) by name. The options panel, the credits page
// and the pack builder that lays the folder out use these names, never the numbers.
//
// Plain data: the content builder compiles it as it is.
#pragma once

#include <cstdint>

namespace layouts::options {

constexpr std::int32_t k_folder = 17;

// Keyed objects of folder 17. Each volume row has a label, a groove (the slider's area), a fill
// bar (its track), a knob picture and the thumb button the player drags. The places come in
// pairs, one for the panel during a show and one for it elsewhere: where its frame is drawn, where
// its done button stands and where the text the game screen places with it stands.
enum Keyed : std::int32_t {
    k_creditsBackButton = 3,
    k_musicThumb = 4,
    k_creditsButton = 5,
    k_doneButton = 6,
    k_fullScreenBox = 7,
    k_effectsThumb = 8,
    k_voiceThumb = 9,
    k_showFrameArea = 10,
    k_panelFrameArea = 11,
    k_showTextPlace = 12,
    k_textPlace = 13,
    k_pageFrameArea = 14,  // where the credits page's frame is drawn
    k_creditsWindow = 15,  // the credits' scrolling window
    k_showDonePlace = 16,
    k_donePlace = 17,
    k_creditsTitleLabel = 18,
    k_versionLabel = 19,
    k_titleLabel = 20,
    k_musicLabel = 21,
    k_effectsLabel = 22,
    k_voiceLabel = 23,
    k_fullScreenLabel = 24,
    k_helpText = 25,
    k_highlightLineTemplate = 26,  // the look of a credits heading line
    k_plainLineTemplate = 29,  // the look of a credits line
    k_showText = 33,  // a text the game screen places with the panel during a show (the pack has none)
    k_helpBubble = 30,  // the help's picture, shown with its second part
    k_musicTrack = 39,
    k_effectsTrack = 40,
    k_voiceTrack = 41,
    k_musicKnobImage = 42,
    k_effectsKnobImage = 43,
    k_voiceKnobImage = 44,
    k_creditsPage = 48,
    k_helpPanel = 50,
    k_musicArea = 51,
    k_panel = 52,  // the options panel itself
    k_effectsArea = 53,
    k_voiceArea = 54,
};

// Texts of folder 17.
constexpr std::int32_t k_textTitle = 217;
constexpr std::int32_t k_textMusic = 218;
constexpr std::int32_t k_textEffects = 219;
constexpr std::int32_t k_textVoice = 220;
constexpr std::int32_t k_textFullScreen = 367;
constexpr std::int32_t k_textBoardHelp = 373;  // the big board's first-spin help

// Pictures of folder 17.
constexpr std::int32_t k_sliderGroove = 7183;
constexpr std::int32_t k_sliderFill = 7184;
constexpr std::int32_t k_helpBubbleImage = 7185;
constexpr std::int32_t k_tickedLook = 7188;  // the check box's two looks
constexpr std::int32_t k_untickedLook = 7189;

}  // namespace layouts::options
