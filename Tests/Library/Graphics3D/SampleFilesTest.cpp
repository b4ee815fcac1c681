/*
 * Pushes the writers' sample bytes through real resource loaders, first intact and then damaged.
 * The fixture maps a sample name to a loader, and its load method writes the bytes to disk, picks
 * the file or package path from the name's suffix and runs that loader. One test cuts a sample at
 * successive lengths, the other overwrites a leading count, and both expect a format error that
 * names the file. The resources are local to the loader, so whatever a load takes from the shared
 * manager has to be given back before it returns.
 */
#include "Graphics3D/Animations.h"
#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/ParticleEmitter.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/Skeleton.h"

#include "Graphics3DTestSupport.h"
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"

#include <functional>
#include <map>

namespace {

using g3dtest::Graphics3DTest;

// Each sample form loaded the way the back end loads it: files by name, package forms as block 1.
class SampleFilesTest : public Graphics3DTest {
protected:
    using Load = std::function<void(Graphics3DTest&, const std::string& path, ResourcePackage*)>;

    template <class Resource>
    static Load loader() {
        return [](Graphics3DTest&, const std::string& path, ResourcePackage* package) {
            Resource r;
            // A load can fail after it has already taken shared resources, so the failure path
            // releases too. The rethrow lets expectFormatError see the original exception.
            try {
                if (package) r.loadFromPackage(1, *package);
                else r.loadFromFile(path, false);
            } catch (...) {
                r.release();
                throw;
            }
            r.release();
        };
    }

    const std::map<std::string, Load> m_loaders = {
        {"skeleton", loader<Skeleton>()},
        {"transform", loader<TransformAnimation>()},
        {"skeletal", loader<SkeletalAnimation>()},
        {"colours", loader<VertexColorAnimation>()},
        {"texture-animation", loader<TextureAnimation>()},
        {"material", loader<EffectMaterial>()},
        {"node", loader<SceneNode>()},
        {"camera", loader<SceneCamera>()},
        {"light", loader<SceneLight>()},
        {"particles", loader<ParticleSystem>()},
        {"emitter", loader<FEmitterDX9>()},
    };

    void load(const std::string& sample, const std::string& bytes) {
        const bool packageForm = sample.ends_with(".package");
        // The suffix ".package" is 8 characters long, so "node.package" gives the kind "node" and
        // shares its loader. A kind that is not in the map makes at() throw std::out_of_range.
        const std::string kind = packageForm ? sample.substr(0, sample.size() - 8) : sample;
        const std::string name = file(sample + ".bin", bytes);
        ResourcePackage package;
        if (packageForm) {
            ASSERT_TRUE(package.load(name));
            package.addBlock(1, 0, static_cast<std::uint32_t>(bytes.size()));
        }
        m_loaders.at(kind)(*this, name, packageForm ? &package : nullptr);
    }
};

TEST_F(SampleFilesTest, EverySampleReadsAndEveryCutRaisesTheFormatError) {
    for (const auto& file : graphics3dSampleFiles()) {
        const std::string& sample = file.first;
        const std::string& bytes = file.second;
        SCOPED_TRACE(sample);
        load(sample, bytes);
        // The cuts run from the empty file to one byte short of the whole, so a reader that
        // ignores its last field would fail here.
        for (std::size_t n = 0; n < bytes.size(); ++n)
            g3dtest::expectFormatError([&] { load(sample, bytes.substr(0, n)); }, sample + ".bin");
        EXPECT_EQ(manager().size(), 0u);
    }
}

TEST_F(SampleFilesTest, HugeCountsAreRefusedBeforeAnyAllocation) {
    for (const auto& file : graphics3dSampleFiles()) {
        const std::string& sample = file.first;
        const std::string& bytes = file.second;
        if (sample.ends_with(".package")) continue;
        // The first count of each record, set to 0x7FFFFFFF.
        const std::size_t at = sample == "transform" || sample == "skeletal" ? 8
                               : sample == "texture-animation"               ? 4
                                                                             : 0;
        // These start with colours, a frame count, a matrix or a header, not a count.
        if (sample == "material" || sample == "camera" || sample == "light" || sample == "particles" ||
            sample == "emitter")
            continue;
        // The bytes are written low byte first. As a signed number the count is still positive, so
        // a check for negative counts would not catch it.
        std::string huge = bytes;
        huge.replace(at, 4, std::string("\xFF\xFF\xFF\x7F", 4));
        SCOPED_TRACE(sample);
        g3dtest::expectFormatError([&] { load(sample, huge); }, sample + ".bin");
    }
}

}  // namespace
