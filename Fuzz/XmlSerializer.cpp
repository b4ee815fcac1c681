// Reads arbitrary bytes as a serializer document: a parse failure must be a null reader, and
// reads of a parsed document either succeed or raise the engine's error, never crash. The
// serializer's measure of a document, taken before the parser sees it, must never fall short of
// what the parser then builds: every input small enough to parse safely is parsed by the parser
// itself as well, and its deepest element and widest one compared with the measure.
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemory.h"
#include "Utilities/FXmlSerializer.h"
#include "Utilities/FXmlSerializerDepth.h"

// The parser's own reading, as the serializer's test takes it.
#include "../Tests/Library/Utilities/XmlTesting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const FXmlDemands measured = measureXml(text, 256, 64);
    if (measured.depth <= 256 && measured.attributes <= 64) {
        const FXmlDemands built = xmltest::parsedDemands(text);
        if (built.depth > measured.depth || built.attributes > measured.attributes) std::abort();
    }
    std::stringbuf in(text);
    auto reader = FXmlSerializer::createReader(&in);
    if (!reader) return 0;
    try {
        std::int32_t count = 0;
        reader->beginArray("Save", count);
        FString name;
        reader->readStringDef("profileName", name, u"");
        std::int32_t volume = 0;
        reader->readIntDef("musicVolume", volume, 35);
        double ratio = 0;
        reader->readDoubleDef("ratio", ratio, 1.0);
        char* path = nullptr;
        reader->readCharsDef("avatarPath", path, "");
        FHeapRegistry::free(path);
        std::vector<std::int32_t> scores;
        serializeIntArray(*reader, "scores", scores);
    } catch (const FDebug::wruntime_error&) {
        FErrorReporter::instance().resetForTest();
    }
    return 0;
}
