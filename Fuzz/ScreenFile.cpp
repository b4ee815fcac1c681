// Reads arbitrary bytes as a folder's screen file, with an owner screen: the load either succeeds
// or raises the engine's error, never crashes; the folder then unloads cleanly.
#include "Graph/FScreen.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzScreen final : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FEngine* engine = new FEngine();
    (void)engine;
    FScreenModule module;
    FuzzScreen screen;
    for (bool reload : {false, true}) {
        FMemoryStreambuf in(data, size);
        try {
            module.loadScreenFolderFrom(in, &screen, 1, 0, 1, reload);
        } catch (const FDebug::wruntime_error&) {
            FErrorReporter::instance().resetForTest();
        }
    }
    module.service().unloadScreenFolder(1);
    return 0;
}
