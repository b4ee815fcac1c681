// The pack's sounds, music and movies: the two start-up movies with their sound tracks as the
// objects of the movie folders, the show's effects and crowd, a short tone for every other sound
// object of the catalogue (the show's backgrounds are the background loop), the interface sounds,
// the menu's and the show's music with their instrument samples, and the background loop.
#pragma once

#include "PackBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// The archive entry of a sound or movie object of a folder, or empty when the pack carries no
// file for it (its record then names nothing and loads on first use).
std::string mediaEntry(std::int32_t folder, std::int32_t id);

// The named files outside the folders.
constexpr const char* k_interfaceSoundFolder = "Sounds/";  // <name>.gwsample
constexpr const char* k_menuMusicEntry = "Sounds/menu.music";
constexpr const char* k_backgroundLoopEntry = "Sounds/background.vorbis";

void writeStartupMovies(PackContext& context);
// The sound objects of the folders that are not a movie's sound track.
void writeFolderSounds(PackContext& context);
void writeInterfaceSounds(PackContext& context);
// The show's effects, each a sound of its own (buzzers, pops, sweeps, noise and chords), as
// 16-bit mono PCM at k_showEffectRate; empty for a sound that is no effect of the show.
constexpr std::uint32_t k_showEffectRate = 22050;
std::vector<std::int16_t> showEffectSound(std::int32_t folder, std::int32_t id);

// The menu's music and background loop, and the show's round and last-spin music.
void writeMenuMusic(PackContext& context);

}  // namespace content
