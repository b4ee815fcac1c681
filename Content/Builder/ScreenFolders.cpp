#include "ScreenFolders.h"

#include "PackBuilder.h"

namespace content {

void writeScreenFolders(PackContext&) {}

}  // namespace content
