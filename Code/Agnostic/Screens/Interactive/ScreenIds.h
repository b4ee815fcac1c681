// The ids of the game's screens: what a screen asks the application for to move on, and the keys
// of the screen factory's table (ScreenFactory.cpp), which has a row for each.
#pragma once

#include <cstdint>

enum ScreenId : std::int32_t {
    k_noticeScreen = 0,
    k_timeoutScreen = 1,
    k_logoScreen = 2,
    k_gameScreen = 3,
    k_loadingScreen = 4,
    k_mainMenuScreen = 5,
    k_showIntroScreen = 6,
    k_titleScreen = 7,
    k_openingMovieScreen = 8,
    k_introMovieScreen = 900,
};
