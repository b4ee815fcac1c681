// The two start-up movies of the placeholder pack: the product name "Glintmoor" animating over a
// gradient, drawn with Cairo. The opening movie is written as ".theora", the intro movie as
// ".gwvideo" (PNG key frames, partial frames for the moving name in between). Their sound
// tracks are separate sound files of the pack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class StartupMovie { opening, intro };

struct StartupMovieFormat {
    int width = 800;
    int height = 600;
    int framesPerSecond = 15;
    int frames = 45;
};

StartupMovieFormat startupMovieFormat(StartupMovie movie);
// The file name the movie is written under (".theora" or ".gwvideo").
const char* startupMovieFileName(StartupMovie movie);

// Frame n of the movie: width x height pixels of 4 bytes B, G, R, A, rows top-down.
std::vector<std::uint8_t> renderStartupMovieFrame(StartupMovie movie, int n);

// The whole movie file in its format.
std::string writeStartupMovie(StartupMovie movie);
