/*
 * Builds the content pack by running a fixed table of named steps against one shared context,
 * whose archive collects what they add. Both buildPackEntries overloads go through runSteps and
 * return the archive unwritten; buildPack takes the full set that way, then writes the archive and
 * the world template database to disk.
 */
#include "PackBuilder.h"

#include "GameData.h"
#include "GrumkinClips.h"
#include "MediaFiles.h"
#include "ParamsScript.h"
#include "ResultAnimations.h"
#include "ScreenFolders.h"
#include "ShowFolders.h"
#include "StageFiles.h"
#include "Writers/WorldTemplateWriter.h"

#include <algorithm>
#include <stdexcept>

namespace content {
namespace {

void writeParams(PackContext& context) { context.archive.add("Scripts/params.lua", paramsScript()); }

// The steps in their order; only those in `only` when it is given.
PackArchiveWriter runSteps(const std::filesystem::path& fontDirectory, const std::set<std::string>* only) {
    // The context holds references to these three locals and the painter is built from the faces,
    // so their order matters and no step may keep the context beyond its run. A null `only` runs
    // every step, an empty set none.
    PackArchiveWriter archive;
    const FontFaces faces(fontDirectory);
    const Painter painter(faces);
    PackContext context{archive, faces, painter};
    for (const PackStep& step : packSteps())
        if (!only || only->contains(step.name)) step.run(context);
    return archive;
}

}  // namespace

const std::vector<PackStep>& packSteps() {
    static const std::vector<PackStep> steps = {
        {"tunables script", writeParams},
        {"screen folders", writeScreenFolders},
        {"start-up movies", writeStartupMovies},
        {"folder sounds", writeFolderSounds},
        {"show voices", writeShowVoices},
        {"grumkin clips", writeGrumkinClips},
        {"results animations", writeResultAnimations},
        {"loading animations", writeLoadingAnimations},
        {"show animations", writeShowAnimations},
        {"interface sounds", writeInterfaceSounds},
        {"menu music", writeMenuMusic},
        {"3D stage", writeStageFiles},
        {"game data", writeGameData},
    };
    return steps;
}

PackArchiveWriter buildPackEntries(const std::filesystem::path& fontDirectory) {
    return runSteps(fontDirectory, nullptr);
}

PackArchiveWriter buildPackEntries(const std::filesystem::path& fontDirectory, const std::set<std::string>& steps) {
    // Names are checked before runSteps starts, so a misspelt step throws instead of quietly
    // yielding an archive without its entries.
    for (const std::string& name : steps)
        if (std::none_of(packSteps().begin(), packSteps().end(),
                         [&](const PackStep& step) { return name == step.name; }))
            throw std::invalid_argument("content builder: no step named \"" + name + "\"");
    return runSteps(fontDirectory, &steps);
}

void buildPack(const std::filesystem::path& outputDirectory, const std::filesystem::path& fontDirectory) {
    // Every step has finished before the output directory is created, so a step that throws leaves
    // an earlier archive there as it was.
    PackArchiveWriter archive = buildPackEntries(fontDirectory);
    std::filesystem::create_directories(outputDirectory);
    // If the template database below fails, the exception leaves this new archive in place.
    archive.write(outputDirectory / k_packFileName);
    // The world's template database lies beside the program, where the world module opens it.
    if (!writeWorldTemplate(outputDirectory / k_worldTemplateFileName))
        throw std::runtime_error("cannot write the world template database");
}

}  // namespace content
