// The 25 slots of an animation kit, by index, and the names of the kit file's array elements in
// slot order. The show's behaviour machines, the game's avatars and the content builder's kits
// share them; classes that play slots take the enumerators in as their own (`using enum`).
#pragma once

#include <array>
#include <cstdint>

namespace animationkit {

enum Slot : std::int32_t {
    k_menuLoop = 0,
    k_menuLoopBreak = 1,
    k_clapHappyLoop = 2,
    k_clapSadLoop = 3,
    k_idleLoop = 4,
    k_idleLoopBreak = 5,
    k_idleThinkLoop = 6,
    k_loseSmall = 7,
    k_loseBig = 8,
    k_winSmall = 9,
    k_winMedium = 10,
    k_winBig = 11,
    k_pass = 12,
    k_idlePressMuteLoop = 13,
    k_idlePressLoopBreak = 14,
    k_hitButtonMute = 15,
    k_hitButtonTalking = 16,
    k_idlePressTalking = 17,
    k_qdHitButtonLeft = 18,
    k_qdIdlePressLeft = 19,
    k_qdWalkStopLeft = 20,
    k_qdHitButtonRight = 21,
    k_qdIdlePressRight = 22,
    k_qdWalkStopRight = 23,
    k_hbnwAnticipation = 24,
};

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
