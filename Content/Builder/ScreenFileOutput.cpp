#include "ScreenFileOutput.h"

namespace content {

void writeScreenFile(PackArchiveWriter&, const FolderPlan&) {}

void writeTargetFile(PackArchiveWriter&) {}

}  // namespace content
