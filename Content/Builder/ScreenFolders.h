// The screen-file folders of the layout catalogue, with their texts, pictures and fonts.
#pragma once

namespace content {

struct PackContext;

void writeScreenFolders(PackContext& context);
// The loading screen's ten animations, each a short movie (".gwvideo") of the spinning ring.
void writeLoadingAnimations(PackContext& context);

}  // namespace content
