#include "StageFiles.h"

#include "Writers/PlaceholderStage.h"

namespace content {

void writeStageFiles(PackContext& context) {
    for (const auto& [path, bytes] : placeholderstage::stageFiles()) context.archive.add(path, bytes);
    for (const auto& [path, bytes] : placeholderstage::menuBackgroundFiles()) context.archive.add(path, bytes);
}

}  // namespace content
