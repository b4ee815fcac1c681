// The 25 slots of an animation kit, by index: the names of the kit file's array elements. The
// game's avatars and the content builder's kits share them.
#pragma once

#include <array>

namespace animationkit {

constexpr int k_slotCount = 25;
constexpr std::array<const char*, k_slotCount> k_slotNames = {
    "Menu_Loop",
    "Menu_Loop_Break",
    "ClapHappy_Loop",
    "ClapSad_Loop",
    "Idle_Loop",
    "Idle_Loop_Break",
    "Idle_Think_Loop",
    "Lose_Small",
    "Lose_Big",
    "Win_Small",
    "Win_Medium",
    "Win_Big",
    "Pass",
    "GMR_IdlePress_Mute_Loop",
    "GMR_Idle_Press_Loop_Break",
    "GMR_HitButton_Mute",
    "GMR_HitButton_Talking",
    "GMR_IdlePress_Talking",
    "QD_HitButton_Left",
    "QD_IdlePress_Left",
    "QD_WalkStop_Left",
    "QD_HitButton_Right",
    "QD_IdlePress_Right",
    "QD_WalkStop_Right",
    "HBNW_Anticipation",
};

}  // namespace animationkit
