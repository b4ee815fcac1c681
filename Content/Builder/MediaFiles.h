// The pack's sounds, music and movies: the two start-up movies with their sound tracks as the
// objects of the movie folders, a short tone for every other sound object of the catalogue (the
// show's two backgrounds are the background loop), the interface sounds, the menu music with its
// instrument samples and the background loop.
#pragma once

#include "PackBuilder.h"

#include <cstdint>
#include <string>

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
void writeMenuMusic(PackContext& context);

}  // namespace content
