// Feeds arbitrary bytes to the question pool's reader: it must read the pool or raise its engine
// error, never crash, read out of bounds or allocate without limit.
#include "Agnostic/Model/QuestionList.h"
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
    FMemoryStreambuf stream(data, size);
    QuestionList list;
    try {
        list.load(stream);
    } catch (const FDebug::wruntime_error&) {}
    return 0;
}
