// Feeds arbitrary bytes to the 3D stage's file readers (.pic textures, .dir archives, .mat
// materials with their textures and texture animations, tracks): each must raise its format
// error or read, never crash, read out of bounds or allocate without limit.
#include "Stage/AGMaterial.h"
#include "Stage/AGResource.h"
#include "Stage/AGTexture.h"
#include "Stage/AGTrack.h"
#include "Stage/PCEngine.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const std::uint8_t which = data[0] % 4;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    // Every file a material names reads as these same bytes.
    AGResourceManager::setFileReader([&](const std::string&) { return std::optional<std::vector<std::uint8_t>>(bytes); });
    PCEngine engine;
    engine.init();
    try {
        AGMemBuffer buffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "fuzz");
        switch (which) {
        case 0: {
            AGTexture texture;
            texture.Load(buffer);
            break;
        }
        case 1: {
            AGDirectory directory;
            directory.loadBytes(bytes, "fuzz.dir");
            directory.open(hashAGName("a"));
            break;
        }
        case 2: AGResourceManager::instance()->release(AGResourceManager::instance()->load("m.mat", nullptr, ResourceKind::material)); break;
        default: {
            AGTrackRotation rotation;
            rotation.read(buffer);
            AGQuaternion q;
            rotation.evaluate(3.5f, q);
            AGTrackEvent events;
            events.read(buffer);
            break;
        }
        }
    } catch (const FDebug::wruntime_error&) {
    }
    engine.shutdown();
    AGResourceManager::setFileReader(nullptr);
    return 0;
}
