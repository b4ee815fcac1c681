/*
 * Adds the generated stage, menu background and avatar files to the pack's archive, each under the
 * path its generator supplies.
 */
#include "StageFiles.h"

#include "Agnostic/Model/AnimationKitSlots.h"
#include "Writers/PlaceholderAvatars.h"
#include "Writers/PlaceholderStage.h"

namespace content {

void writeStageFiles(PackContext& context) {
    for (const auto& [path, bytes] : placeholderstage::stageFiles()) context.archive.add(path, bytes);
    for (const auto& [path, bytes] : placeholderstage::menuBackgroundFiles()) context.archive.add(path, bytes);
    for (const auto& [path, bytes] : placeholderavatars::bodyFiles()) context.archive.add(path, bytes);
    // Each kit is written against the same complete list of slot names, so the list is converted
    // once, ahead of the loop.
    const std::vector<std::string> slotNames(animationkit::k_slotNames.begin(), animationkit::k_slotNames.end());
    for (const auto& [path, slots] : placeholderavatars::kitSlots())
        context.archive.add(path, placeholderavatars::writeKit(slots, slotNames));
}

}  // namespace content
