// The screen-file folders of the layout catalogue, with their texts, pictures and fonts.
#pragma once

namespace content {

struct PackContext;

void writeScreenFolders(PackContext& context);

}  // namespace content
