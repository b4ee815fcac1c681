// The avatars' XML game data (base avatars, animation kits): read whole through the 3D stage's
// file reader, under the resource path prefix, with the game data loaders' error for a file that
// is missing. Any thread.
#pragma once

#include "Utilities/FString.h"
#include "Utilities/FXmlSerializer.h"

#include <memory>
#include <string>
#include <vector>

namespace gamedata {

// A description's file field that names no file: empty or "NULL" (a fresh profile's).
bool namesNoFile(const FString& path);
// A reader of the file at the prefix + path. Raises "System error, File '<path>' could not be
// loaded." when it is missing and "System error, File '<path>' is not a valid XML file." when
// it does not parse.
std::unique_ptr<FXmlSerializer> open(const FString& path);
// The array element `name` as narrow texts ("_0", "_1", ...); one without a "count" attribute
// holds none. A missing element raises the serializer's error.
std::vector<std::string> readTextArray(FSerializer& reader, const char* name);

}  // namespace gamedata
