/*
 * Checks how the scene and event file readers turn bytes into lists and how they refuse damaged
 * input. Each test builds its bytes with the matching writer, sometimes alters them, and reads
 * them through a bounds-checked buffer that carries a file name for the error text. The sample
 * scene is the intact starting point that the malformed cases change in one place each.
 */
#include "Stage/AGSceneFile.h"

#include "Stage/AGMemBuffer.h"
#include "Utilities/FDebug.h"
#include "Writers/StageWriters.h"
#include "Support/EngineError.h"

#include <gtest/gtest.h>

namespace {

StageSceneFile sampleScene() {
    StageSceneFile s;
    s.models = {"a.mdl", "b.mdl"};
    // Id 4 occurs twice; a lookup returns its first entry, frame 20.
    s.eventIds = {1, 4, 4};
    s.eventFrames = {3, 20, 40};
    s.frames = 121;
    s.fps = 30;
    s.skins = {{"b.mdl", "b.skn", "b.ska"}};
    s.animations = {{"a.mdl", "a.anm"}};
    s.lights = {"key.lit", "fill.lit"};
    return s;
}

void readScene(const std::string& bytes, AGSceneFile& out) {
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       "s.scn");
    out.read(buffer);
}

std::string sceneError(const std::string& bytes) {
    AGSceneFile scene;
    return testsupport::engineErrorText([&] { readScene(bytes, scene); });
}

TEST(AGSceneFile, ReadsWhatTheWriterWrites) {
    AGSceneFile scene;
    readScene(writeSceneFile(sampleScene()), scene);
    EXPECT_EQ(scene.models, (std::vector<std::string>{"a.mdl", "b.mdl"}));
    EXPECT_EQ(scene.events.eventFrame(4), 20);
    EXPECT_EQ(scene.frames, 121.0f);
    ASSERT_EQ(scene.skins.size(), 1u);
    EXPECT_EQ(scene.skins[0].animation, "b.ska");
    ASSERT_EQ(scene.animations.size(), 1u);
    EXPECT_EQ(scene.animations[0].animation, "a.anm");
    EXPECT_EQ(scene.lights, (std::vector<std::string>{"key.lit", "fill.lit"}));

    // The fields the reader drops are skipped whatever they hold.
    StageSceneFile empty;
    empty.lights = {"only.lit"};
    std::string bytes = writeSceneFile(empty);
    const std::size_t unused = 4 + 4 + 4 + 4;  // models, events, frames, fps: then u
    // Eight bytes, two zero counts, become 14: a count with one string, then a count with a pair
    // of strings. The light is read correctly only if exactly these bytes are skipped.
    bytes.replace(unused, 8, stageU32(1) + std::string("x\0", 2) + stageU32(1) + std::string("p\0q\0", 4));
    // Reuses the object filled above, so the new lists must replace the old ones, not add to them.
    readScene(bytes, scene);
    EXPECT_TRUE(scene.models.empty());
    EXPECT_EQ(scene.lights, (std::vector<std::string>{"only.lit"}));
}

TEST(AGSceneFile, MalformedFilesRaiseOneFormatErrorNamingTheFile) {
    const std::string good = writeSceneFile(sampleScene());
    StageSceneFile strangerSkin = sampleScene();
    strangerSkin.skins[0].model = "c.mdl";
    StageSceneFile strangerAnimation = sampleScene();
    strangerAnimation.animations[0].first = "c.mdl";
    StageSceneFile stopped = sampleScene();
    // A frame lasts 1000 / fps milliseconds, so a rate of 0 gives no usable length.
    stopped.fps = 0;
    std::string hugeCount = good;
    // The first four bytes are the model count; 0x40000000 times 4 is 2^32, which would wrap to 0
    // in 32-bit arithmetic.
    hugeCount.replace(0, 4, stageU32(0x40000000));
    const struct {
        std::string bytes;
        const char* says;
    } cases[] = {
        {good.substr(0, good.size() - 1), "Invalid stage file s.scn"},
        {good.substr(0, 20), "Invalid stage file s.scn"},
        {hugeCount, "Invalid stage file s.scn"},
        {writeSceneFile(strangerSkin), "skin b.skn of model c.mdl not in the scene"},
        {writeSceneFile(strangerAnimation), "animation a.anm of model c.mdl not in the scene"},
        {writeSceneFile(stopped), "frame rate"},
    };
    for (const auto& c : cases) EXPECT_NE(sceneError(c.bytes).find(c.says), std::string::npos) << sceneError(c.bytes);
}

TEST(AGEventFile, ReadsTrackAndTimingAndRefusesShortFiles) {
    // Bytes after the last field are allowed; a file that ends early is not.
    const std::string bytes = writeEventFile({4}, {30}, 60, 25) + "trailing bytes";
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       "s.tev");
    AGEventFile events;
    events.read(buffer);
    EXPECT_EQ(events.events.eventFrame(4), 30);
    EXPECT_EQ(events.frames, 60.0f);
    EXPECT_EQ(events.fps, 25.0f);
    const std::string cut = writeEventFile({4}, {30}, 60, 25).substr(0, 13);
    AGMemBuffer shortBuffer(reinterpret_cast<const std::uint8_t*>(cut.data()), static_cast<std::uint32_t>(cut.size()),
                            "s.tev");
    EXPECT_THROW(events.read(shortBuffer), FDebug::wruntime_error);
}

}  // namespace
