// The content pack: a list of steps, each adding the files of one kind to the archive.
// Writers of further formats (sounds, music, movies, stage files, game data) add their steps
// to packSteps().
#pragma once

#include "Art.h"
#include "FontFaces.h"
#include "Writers/PackArchiveWriter.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace content {

// What every step can use.
struct PackContext {
    PackArchiveWriter& archive;
    const FontFaces& faces;
    const Painter& painter;
};

struct PackStep {
    const char* name;
    void (*run)(PackContext& context);
};

// The steps in the order they run.
const std::vector<PackStep>& packSteps();

// The archive the program finds beside itself.
constexpr const char* k_packFileName = "Glintmoor_0.zip";

// Runs every step and writes the archive to `outputDirectory`; throws on any failure.
void buildPack(const std::filesystem::path& outputDirectory, const std::filesystem::path& fontDirectory);

// The archive's entries without writing them (tests compare two builds).
PackArchiveWriter buildPackEntries(const std::filesystem::path& fontDirectory);
// The entries of the steps named only, run in their usual order (tests that read a few entries);
// throws std::invalid_argument on a name that is no step.
PackArchiveWriter buildPackEntries(const std::filesystem::path& fontDirectory, const std::set<std::string>& steps);

}  // namespace content
