/*
 * Checks the lowest layer of stage loading: name keys, the bounds-checked byte reader, archive
 * directories, and the manager that caches, counts and frees resources. The fixture serves files
 * from memory and uses a manager that makes real textures but a one-number dummy for the other
 * kinds it creates. A load tries the cache, then the attached directory, and last the plain file
 * under the path prefix. A cached resource stays until each of its uses has been released.
 */
#include "Stage/AGMemBuffer.h"
#include "Stage/AGResource.h"
#include "Stage/AGTexture.h"
#include "Support/EngineError.h"
#include "Utilities/FDebug.h"
#include "StageTesting.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The checksum starts at 0 and is not inverted at the end, so a null name gives 0 and "abc" gives
// 0xCA6598D0 where the standard CRC-32 gives 0x352441C2. Case matters, so callers must spell a
// name exactly as it was stored.
TEST(AGName, KeyIsTheUninvertedCrc) {
    EXPECT_EQ(hashAGName(nullptr), 0u);
    EXPECT_EQ(hashAGName(""), 0u);
    EXPECT_EQ(hashAGName("abc"), 0xCA6598D0u);
    EXPECT_NE(hashAGName("ABC"), hashAGName("abc"));  // spelt exactly
}

TEST(AGMemBuffer, ReadsLittleEndianAndRefusesToPassItsEnd) {
    // 4 + 2 + 4 + 5 = 15 bytes; the explicit length 5 keeps the terminating zero, which readString
    // consumes without returning it.
    const std::string bytes = stageU32(0x11223344) + stageU16(0xBEEF) + stageF32(1.5f) + std::string("name\0", 5);
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       "a.mdl");
    EXPECT_EQ(buffer.readU32(), 0x11223344u);
    EXPECT_EQ(buffer.readU16(), 0xBEEF);
    EXPECT_EQ(buffer.readF32(), 1.5f);
    EXPECT_EQ(buffer.readString(), "name");
    EXPECT_EQ(buffer.remaining(), 0u);
    try {
        buffer.readU16();
        ADD_FAILURE();
    } catch (const FDebug::CordavinException& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid stage file a.mdl: needs 2 bytes at 15 of 15"), std::string::npos)
            << e.what();
    }
    const std::string open = "no end";
    // Length 6 leaves out the string's own terminating zero, so the reader must stop at its end
    // instead of running on to find one.
    AGMemBuffer unterminated(reinterpret_cast<const std::uint8_t*>(open.data()), 6, "b.mat");
    EXPECT_THROW(unterminated.readString(), FDebug::wruntime_error);
    const std::string count = stageU32(1000);
    AGMemBuffer counted(reinterpret_cast<const std::uint8_t*>(count.data()), 4, "c.anm");
    // 1000 entries of 4 bytes would need 4000 bytes and none follow, so the count itself is
    // refused.
    EXPECT_THROW(counted.readCount(4), FDebug::wruntime_error);
}

// A material stand-in: reads one u32.
class Plain : public AGResource {
public:
    void Load(AGMemBuffer& buffer) override { m_value = buffer.readU32(); }
    std::uint32_t m_value = 0;
};

class Manager : public AGResourceManager {
public:
    std::unique_ptr<AGResource> createMaterial() override { return std::make_unique<Plain>(); }
    std::unique_ptr<AGResource> createTexture() override { return std::make_unique<AGTexture>(); }
    std::unique_ptr<AGResource> createCamera() override { return std::make_unique<Plain>(); }
    std::unique_ptr<AGResource> createLight() override { return std::make_unique<Plain>(); }
    std::unique_ptr<AGResource> createModel() override { return std::make_unique<Plain>(); }
    std::unique_ptr<AGResource> createMesh() override { return std::make_unique<Plain>(); }
};

class AGResources : public testing::Test {
protected:
    // A 4 by 4 picture whose sixteen indices are all 0, so each pixel takes the one palette
    // colour. Its red value comes back as byte 2 of the decoded level, which lets a test tell
    // which file was read.
    static std::string texture(std::uint8_t red) {
        return writeRawPic(4, 4, false, std::vector<std::uint8_t>(16, 0), {{red, 0, 0}});
    }

    stagetest::MemoryFiles m_memory;
    // Refers into m_memory, which must therefore be declared first.
    std::map<std::string, std::string>& m_files = m_memory.files;
    Manager m_manager;
};

TEST_F(AGResources, PlainFilesAndDirectoryMembersShareTheirKeys) {
    const std::string name = "database/stage/gamestage/stage_counter_01.pic";
    m_files["data/" + name] = texture(200);
    // The same name holds red 100 here and 200 as a plain file. Members are stored without the
    // prefix, so both share one key.
    m_files["data/stage.dir"] = writeDirArchive({{"other.pic", texture(1)}, {name, texture(100)}});
    m_manager.setPathPrefix("data/");

    auto* plain = static_cast<AGTexture*>(m_manager.load(name, nullptr, ResourceKind::texture));
    EXPECT_EQ(plain->levels()[0].bytes[2], 200);
    EXPECT_EQ(plain->m_pathKey, hashAGName(name));
    EXPECT_EQ(plain->m_fileName, "stage_counter_01.pic");
    EXPECT_EQ(plain->m_stem, "stage_counter_01");
    EXPECT_EQ(plain->m_extension, ".pic");
    EXPECT_EQ(plain->m_directory, "data/database/stage/gamestage/");
    // Cached: the same object, two uses; the first release keeps it.
    EXPECT_EQ(m_manager.load(name, nullptr, ResourceKind::texture), plain);
    EXPECT_EQ(plain->m_useCount, 2);
    m_manager.release(plain);
    EXPECT_EQ(m_manager.findByPath(hashAGName(name)), plain);
    m_manager.release(plain);
    EXPECT_EQ(m_manager.findByPath(hashAGName(name)), nullptr);

    // From the archive, under the key of the name without the prefix.
    AGDirectory directory;
    directory.load("data/stage.dir");
    m_manager.setDirectory(&directory);
    // The plain copy's last use was released above, so this load reads anew, and an attached
    // directory comes before the plain file.
    auto* member = static_cast<AGTexture*>(m_manager.load(name, "counter", ResourceKind::texture));
    EXPECT_EQ(member->levels()[0].bytes[2], 100);
    // No resource has this path; the lookup succeeds by the name the texture was loaded under.
    EXPECT_EQ(m_manager.get("whatever", "counter", ResourceKind::texture), member);
    // A name the archive lacks falls back to the plain file; with neither it raises.
    m_files["data/loose.pic"] = texture(7);
    EXPECT_EQ(
        static_cast<AGTexture*>(m_manager.load("loose.pic", nullptr, ResourceKind::texture))->levels()[0].bytes[2], 7);
    EXPECT_THROW(m_manager.load("missing.pic", nullptr, ResourceKind::texture), FDebug::wruntime_error);
    // The directory is a local destroyed before the manager, so the manager must not keep its
    // pointer.
    m_manager.setDirectory(nullptr);
}

TEST_F(AGResources, UncachedKindsAreFreshObjects) {
    m_files["a.mat"] = stageU32(5);
    AGResource* first = m_manager.load("a.mat", nullptr, ResourceKind::material);
    AGResource* second = m_manager.load("a.mat", nullptr, ResourceKind::material);
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<Plain*>(first)->m_value, 5u);
    // A material is not entered in the table, so each load has to be released through its own
    // pointer.
    EXPECT_EQ(m_manager.findByPath(hashAGName("a.mat")), nullptr);
    m_manager.release(first);  // deleted at once
    m_manager.release(second);
}

// A material that names a texture as its texture animation gets the format error, not the
// texture read as something else; the texture keeps its uses.
TEST_F(AGResources, ACachedNameIsNotHandedOutAsAnotherKind) {
    m_files["t.pic"] = texture(9);
    AGResource* loaded = m_manager.load("t.pic", "tex", ResourceKind::texture);
    // Asks once by path and once by name, the two ways a cached resource is found. The cast gives
    // both pairs the same type, which the list needs.
    for (const auto& ask : {std::make_pair("t.pic", (const char*)nullptr), std::make_pair("other", "tex")}) {
        try {
            m_manager.get(ask.first, ask.second, ResourceKind::textureAnimation);
            ADD_FAILURE() << "no error";
        } catch (const FDebug::CordavinException& e) {
            EXPECT_NE(std::string(e.what()).find("Invalid stage file"), std::string::npos) << e.what();
        } catch (const FDebug::TreatedException&) {}
    }
    // The refused requests took no use, so a single release is enough.
    EXPECT_EQ(loaded->m_useCount, 1);
    m_manager.release(loaded);
}

TEST_F(AGResources, DirectoriesCheckTheirTable) {
    AGDirectory empty;
    empty.loadBytes({0, 0, 0, 0}, "empty.dir");
    EXPECT_EQ(empty.open(hashAGName("x")), nullptr);

    std::string pastEnd = writeDirArchive({{"a", "1234"}});
    pastEnd[8] = 100;  // the member's offset
    // Announces three members but has only four bytes after the count.
    const std::string shortTable = stageU32(3) + stageU32(0);
    for (const std::string& bytes : {pastEnd, shortTable}) {
        AGDirectory directory;
        EXPECT_THROW(directory.loadBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "bad.dir"),
                     FDebug::wruntime_error);
        // A failed load leaves no member behind that could be opened.
        EXPECT_EQ(directory.open(hashAGName("a")), nullptr);
    }
    AGDirectory missing;
    EXPECT_THROW(missing.load("none.dir"), FDebug::wruntime_error);
}

// Every stage file is read through the file input stream, whose error for a file it cannot open
// is "Could not open file " and the path, without a header of its own (the scene and event
// files: StageSceneTest).
TEST_F(AGResources, AMissingFileRaisesTheFileStreamsOpenError) {
    m_manager.setPathPrefix("data/");
    // The palette exists, so the missing picture alone can cause the texture's error.
    m_files["data/paint.pal"] = writePalette({{1, 2, 3}});
    AGTexture texture;
    AGDirectory directory;
    // The manager puts its prefix before the path; the directory and the texture open theirs
    // without it, though openWithPalette changes the extension .png to .pic.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { m_manager.load("gone.mdl", nullptr, ResourceKind::model); }, "data/gone.mdl"},
        {[&] { directory.load("data/gone.dir"); }, "data/gone.dir"},
        {[&] { texture.openWithPalette("gone.png", "data/paint.pal"); }, "gone.pic"},
    };
    for (const auto& [action, path] : cases) EXPECT_EQ(testsupport::engineError(action), "Could not open file " + path);
    EXPECT_FALSE(texture.hasPendingPalette());
}

}  // namespace
