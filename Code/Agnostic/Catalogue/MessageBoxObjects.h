// The objects of the message box's folder (12) by name. The message box, the screens that raise
// messages and the pack builder that lays the folder out use these names, never the numbers.
//
// Plain data: the content builder compiles it as it is.
#pragma once

#include <cstdint>

namespace layouts::messagebox {

constexpr std::int32_t k_folder = 12;

// Keyed objects of folder 12.
enum Keyed : std::int32_t {
    k_secondButton = 0,  // the right-hand button (Cancel, No)
    k_firstButton = 1,  // the left-hand button, the answer Enter gives
    k_frameArea = 2,  // where the frame is drawn
    k_entryField = 3,
    k_messageText = 4,
    k_entryLabel = 6,
    k_shade = 7,  // darkens the screen behind the box
    k_entryFrame = 8,
    k_group = 9,  // holds the box
};

// Texts of folder 12: the buttons' captions and the messages.
constexpr std::int32_t k_textOk = 173;
constexpr std::int32_t k_textCancel = 174;
constexpr std::int32_t k_textPlainOk = 175;  // the one button of a plain message
constexpr std::int32_t k_textConfirmation = 176;  // "Are you sure?"
constexpr std::int32_t k_textNo = 180;
constexpr std::int32_t k_textLeaveShow = 182;
constexpr std::int32_t k_textDeviceNotice = 192;
constexpr std::int32_t k_textDevicesLost = 200;  // then its two captions, 201 and 202
constexpr std::int32_t k_textDevicesFound = 203;  // then its two captions, 204 and 205
constexpr std::int32_t k_textSavesUnreadable = 207;
constexpr std::int32_t k_textSavesUnwritable = 208;
constexpr std::int32_t k_textSavesDamaged = 209;  // then its two captions, 210 and 211
constexpr std::int32_t k_textNoRoom = 212;
constexpr std::int32_t k_textSavesUnavailable = 215;
constexpr std::int32_t k_textYes = 216;

// Pictures of folder 12.
constexpr std::int32_t k_framePieces = 3223;  // the light frame: nine pieces, in piece order
constexpr std::int32_t k_choiceButtonSkin = 3232;  // the choice buttons' look
constexpr std::int32_t k_overlayShade = 3233;  // the shade behind the box

}  // namespace layouts::messagebox
