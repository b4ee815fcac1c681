// The objects of the start-up screens' folders by name: the notice (2), timeout (3), logo (4),
// loading (8) and title (15) screens, and the intro (16) and opening (19) movies. The screens
// and the pack builder use these names, never the numbers.
//
// Plain data: the content builder compiles it as it is.
#pragma once

#include <cstdint>

namespace layouts::notice {
constexpr std::int32_t k_folder = 2;
constexpr std::int32_t k_logo = 7433;
}  // namespace layouts::notice

namespace layouts::timeout {
constexpr std::int32_t k_folder = 3;
constexpr std::int32_t k_panel = 7193;
}  // namespace layouts::timeout

namespace layouts::logo {
constexpr std::int32_t k_folder = 4;
enum Keyed : std::int32_t { k_logoPicture = 0, k_logoFrame = 1 };
constexpr std::int32_t k_logo = 3236;
}  // namespace layouts::logo

namespace layouts::loading {
constexpr std::int32_t k_folder = 8;
enum Keyed : std::int32_t { k_animationImage = 0 };
constexpr std::int32_t k_firstAnimation = 3212;  // the ten loading animations, each a movie
constexpr std::int32_t k_animationCount = 10;
constexpr std::int32_t k_animationFrames = 8;  // of each animation in the built pack
constexpr std::int32_t k_backdrop = 3222;
}  // namespace layouts::loading

namespace layouts::title {
constexpr std::int32_t k_folder = 15;
constexpr std::int32_t k_banner = 7179;
}  // namespace layouts::title

namespace layouts::intromovie {
constexpr std::int32_t k_folder = 16;
constexpr std::int32_t k_movie = 7180;
constexpr std::int32_t k_sound = 7181;  // the movie's sound track
}  // namespace layouts::intromovie

namespace layouts::openingmovie {
constexpr std::int32_t k_folder = 19;
constexpr std::int32_t k_movie = 7194;
constexpr std::int32_t k_sound = 7195;  // the movie's sound track
}  // namespace layouts::openingmovie
