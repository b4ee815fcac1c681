// The pack's 3D stages: the placeholder game stage's scene, event track and archive, the menu's
// avatar background with its cameras, and the avatars' bodies, base-avatar files, animations and
// kits, at the paths they are read from.
#pragma once

#include "PackBuilder.h"

namespace content {

void writeStageFiles(PackContext& context);

}  // namespace content
