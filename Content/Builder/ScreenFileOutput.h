// Writes a planned folder as its screen file, and the target file, into the archive.
#pragma once

#include "FolderPlan.h"
#include "Writers/PackArchiveWriter.h"

namespace content {

// "<folder>/GWScreen": the texts, assets and skins as records, then the widget tree when an
// owner screen reads the folder.
void writeScreenFile(PackArchiveWriter& archive, const FolderPlan& plan);

// "GWTarget": the name of the content's target.
void writeTargetFile(PackArchiveWriter& archive);

}  // namespace content
