// Writes starting inputs for the targets that read serializer documents (the serializer itself,
// the world's answers, the update check's reply behind the HTTP target's first byte, the saved
// files behind theirs): a document nested 100 000 levels deep, which the parser alone would take
// a call per level for and overflow its stack, and an element with 100 000 attributes, which it
// would take minutes to file. Each must be refused at once: as seeds they run at every fuzzing
// session, so that a reader that lets them through again crashes or times out there.
// Usage: XmlSeeds <folder>; the seeds land in <folder>/<target>.
#include "SeedWriting.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string nested(int levels) {
    std::string text = "<root>";
    for (int i = 1; i < levels; ++i) text += "<a>";
    return text;
}

std::string wide(int attributes) {
    std::string text = "<root";
    for (int i = 0; i < attributes; ++i) text += " a" + std::to_string(i) + "=''";
    return text + "/>";
}

}  // namespace

int main(int argc, char** argv) {
    return seeds::run(argc, argv, "XmlSeeds", [](const fs::path& folder) {
        const std::string deep = nested(100000);
        const std::string manyAttributes = wide(100000);
        for (const char* target : {"XmlSerializer", "WorldAnswers"}) {
            seeds::write(folder, target, "deep.xml", deep);
            seeds::write(folder, target, "attributes.xml", manyAttributes);
        }
        // The HTTP target's first byte chooses how its answer arrives; the saved files' whether
        // the integrity file matches (odd: it does, so the document itself is read).
        for (const char* target : {"HttpResponse", "SaveFiles"}) {
            seeds::write(folder, target, "deep.xml", "\x01" + deep);
            seeds::write(folder, target, "attributes.xml", "\x01" + manyAttributes);
        }
    });
}
