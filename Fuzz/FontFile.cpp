// Feeds arbitrary bytes to the font file reader, then lays out, wraps and draws a text with
// escapes in whatever font it read: it must raise its engine error or work, never crash, read out
// of bounds or allocate without limit.
#include "Graph/FFont.h"
#include "Graph/FFontFile.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    FFont font;
    FMemoryStreambuf stream(data, size);
    try {
        readFontFile(stream, font);
        static constexpr std::uint32_t k_colours[4] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF000000u};
        const FSharedPtr<FString> text = makeSharedString(u"Wa\\c2\\ve \\\\ AV\rat\nfirst line x\\c9\\yz");
        FTextLine line;
        FFont::setupLine(line, font, k_colours, text, 0, 120, 2, 2);
        FFont::drawLine(
            {10, 10}, line, font, [](const FGlyphDraw&) {}, 1000);
        std::vector<std::int32_t> starts;
        FFont::wrapText(font, *text, {40, 7}, starts);
        FFont::measureText(font, *text);
    } catch (const FDebug::wruntime_error&) {}
    return 0;
}
