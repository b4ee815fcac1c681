// The pack's 3D stage: the placeholder game stage's scene, event track and archive, at the
// paths the game stage reads them from.
#pragma once

#include "PackBuilder.h"

namespace content {

void writeStageFiles(PackContext& context);

}  // namespace content
