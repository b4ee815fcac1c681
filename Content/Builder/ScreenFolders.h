// The screen-file folders of the layout catalogue, with their texts, pictures and fonts.
#pragma once

namespace content {

struct PackContext;

void writeScreenFolders(PackContext& context);
// The loading screen's ten animations, each a short movie (".gwvideo") of the spinning ring.
void writeLoadingAnimations(PackContext& context);
// The show's movies of frames: the question round's arms (a seat pointing at an answer) and
// its sparkle, and the show intro's seven animations.
void writeShowAnimations(PackContext& context);

}  // namespace content
