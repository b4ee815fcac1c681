/*
 * Loads the avatars' XML data: open turns a resource path into a reader, and readTextArray takes
 * one named list from it. Callers check namesNoFile first, since open raises an error for a file
 * it cannot read.
 */
#include "Agnostic/Avatars/GameDataFile.h"

#include "PlayerData/GSSavedContainers.h"
#include "Stage/AGResource.h"
#include "Utilities/FDebug.h"

#include <sstream>

namespace gamedata {

bool namesNoFile(const FString& path) { return path.empty() || path == FString(u"NULL"); }

std::unique_ptr<FXmlSerializer> open(const FString& path) {
    const AGResourceManager* manager = AGResourceManager::instance();
    // Without a resource manager the prefix is empty and the path is used as it stands.
    const std::string full = (manager ? manager->pathPrefix() : std::string()) + path.toUtf8();
    const std::optional<std::vector<std::uint8_t>> bytes = AGResourceManager::readFile(full);
    if (!bytes) raiseError(beginError(F_SOURCE_TAG) << "System error, File '" << full << "' could not be loaded.");
    std::stringbuf text(std::string(bytes->begin(), bytes->end()));
    std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(&text);
    if (!reader) raiseError(beginError(F_SOURCE_TAG) << "System error, File '" << full << "' is not a valid XML file.");
    return reader;
}

std::vector<std::string> readTextArray(FSerializer& reader, const char* name) {
    std::vector<FString> texts;
    gssaved::serializeValue(reader, name, texts);
    std::vector<std::string> paths;
    // Keeps the file's order and converts each text to UTF-8.
    for (const FString& text : texts) paths.push_back(text.toUtf8());
    return paths;
}

}  // namespace gamedata
