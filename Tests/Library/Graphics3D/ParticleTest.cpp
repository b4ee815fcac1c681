/*
 * Tests particles from their stored settings to their movement. A binary core record or an XML
 * descriptor becomes a ParticleSystem with four-point curves over the particle's life, and an
 * emitter uses that system to spawn particles into a group of the registry and to age them with
 * each update. The curve tests read systems straight from memory, the emitter tests step an
 * emitter by hand without a device, and the file tests go through the resource manager, which
 * makes a private emitter together with its own system.
 */
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/ParticleEmitter.h"
#include "Graphics3D/ParticleSystem.h"
#include "Graphics3D/RenderList.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/SceneCamera.h"

#include "Graphics3DTestSupport.h"
#include "Utilities/FXmlSerializer.h"
#include "Writers/Graphics3DWriters.h"

#include <cmath>
#include <sstream>

namespace {

using g3dtest::Graphics3DTest;

// Passes a record through the writer and the reader, so the tests see the values derived on
// reading. The cursor points into `bytes`, which therefore has to live until readCore() returns.
std::unique_ptr<ParticleSystem> readCore(const ParticleCoreRecord& record) {
    const std::string bytes = writeParticleCore(record);
    ResourceCursor cursor(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                          "core");
    auto p = std::make_unique<ParticleSystem>();
    p->readCore(cursor);
    return p;
}

// For 100 and 20 the range is 80 to 120. With base 10 and spread 20 the lower end would be
// negative, so it stays at the base and the range is 10 to 30. For 0 and 0 the life becomes 1,
// which keeps the reciprocal finite. The draw is random, so each case is repeated.
TEST(ParticleSystem, TheLifetimeIsDrawnBetweenBaseMinusAndPlusSpread) {
    struct Case {
        std::uint32_t base, spread, low, high;
    };
    for (const Case c : {Case{100, 20, 80, 120}, Case{10, 20, 10, 30}, Case{0, 0, 1, 1}}) {
        ParticleCoreRecord r;
        r.lifeBase = c.base;
        r.lifeSpread = c.spread;
        for (int i = 0; i < 20; ++i) {
            const auto system = readCore(r);
            const ParticleSystem& p = *system;
            EXPECT_GE(p.m_lifeSpan, c.low);
            EXPECT_LE(p.m_lifeSpan, c.high);
            EXPECT_FLOAT_EQ(p.m_lifeReciprocal, 1.0f / static_cast<float>(p.m_lifeSpan));
            EXPECT_EQ(p.m_spawnPeriod, 1u);
        }
    }
}

// Fades of 25 in a life of 100 put the inner points at 0.25 and 1 - 0.25 = 0.75. Orientation 2
// makes the particle flat and multiplies the size by 45, so 2 becomes 90. The size curve starts at
// 0.01, holds 90 between the inner points and ends at a tenth of it, 9. Halfway through the last
// segment, at 0.875, it is (90 + 9) / 2 = 49.5.
TEST(ParticleSystem, CurvesJoinFourPointsAndFlatOrientationScalesTheSize) {
    ParticleCoreRecord r;
    r.lifeBase = 100;
    r.size = 2;
    r.speed = 3;
    r.fadeIn = 25;
    r.fadeOut = 25;
    r.orientation = 2;
    const auto system = readCore(r);
    const ParticleSystem& p = *system;
    EXPECT_EQ(p.m_flat, 1);
    EXPECT_FLOAT_EQ(p.m_size, 90.0f);
    EXPECT_FLOAT_EQ(p.m_times[1], 0.25f);
    EXPECT_FLOAT_EQ(p.m_times[2], 0.75f);
    EXPECT_FLOAT_EQ(p.sizeAt(0.0f), 0.01f);
    EXPECT_NEAR(p.sizeAt(0.125f), (0.01f + 90.0f) / 2, 1e-3f);
    EXPECT_FLOAT_EQ(p.sizeAt(0.25f), 90.0f);  // exactly t1: segment 1
    EXPECT_FLOAT_EQ(p.sizeAt(0.5f), 90.0f);
    EXPECT_NEAR(p.sizeAt(0.875f), (90.0f + 9.0f) / 2, 1e-3f);
    EXPECT_FLOAT_EQ(p.sizeAt(1.0f), 9.0f);  // the last control value
    EXPECT_FLOAT_EQ(p.speedAt(0.6f), 3.0f);
    EXPECT_EQ(p.colourAt(0.5f), (ParticleSystem::Rgba{1, 1, 1, 1}));
}

// With no fade-in the second point also lies at time 0, so the first segment has no length. Age
// 0.1, the first frame of a life of 10, is already past it and gets the full size 4 instead of a
// value rising from 0.01.
TEST(ParticleSystem, NoFadeInPutsAParticleAtItsSecondValueFromItsFirstFrame) {
    ParticleCoreRecord r;
    r.lifeBase = 10;
    r.size = 4;
    const auto system = readCore(r);
    const ParticleSystem& p = *system;
    EXPECT_EQ(p.m_times[1], 0.0f);
    EXPECT_FLOAT_EQ(p.sizeAt(0.1f), 4.0f);
}

TEST(ParticleDescriptors, RoundTripThroughTheSerializerAndBuildSystems) {
    ParticleDescriptorSet set;
    ParticleDescriptor d;
    d.m_spawnAmount = 7;
    d.m_lifeSpan = 100;
    d.m_offAxis = 0;
    d.m_offASpread = 90;
    d.m_windFx = 1;
    d.m_wind = {1, 2, 3};
    d.m_size = {1, 2, 3, 4};
    d.m_timeSize = {0, 20, 30, 100};
    d.m_colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}};
    d.m_speed = {5, 5, 5, 5};
    set.m_descriptors = {d};
    std::stringbuf text;
    {
        FXmlSerializer writer(&text);
        // The same serialize() reads and writes; this flag at 0 makes it write. The writer ends
        // with its scope, before the text is taken from the buffer.
        writer.m_reading = 0;
        set.serialize(writer);
    }
    const std::string xml = text.str();
    EXPECT_NE(xml.find("partDescriptors"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<color1"), std::string::npos) << xml;

    std::stringbuf in(xml);
    auto reader = FXmlSerializer::createReader(&in);
    ASSERT_NE(reader, nullptr);
    ParticleDescriptorSet back;
    back.serialize(*reader);
    EXPECT_TRUE(reader->m_ok);
    ASSERT_EQ(back.m_descriptors.size(), 1u);
    const ParticleDescriptor& b = back.m_descriptors[0];
    EXPECT_EQ(b.m_spawnAmount, 7);
    EXPECT_EQ(b.m_offAxis, 0.0f);  // zero is accepted
    EXPECT_EQ(b.m_wind, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(b.m_colours[1], (ParticleSystem::Rgba{0, 1, 0, 1}));
    ASSERT_EQ(back.m_systems.size(), 1u);
    const ParticleSystem& p = *back.m_systems[0];
    // The descriptor holds degrees: 90 becomes pi / 2 in the system.
    EXPECT_NEAR(p.m_offASpread, 1.5707963f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m_times[1], 0.2f);
    // The third time counts back from the end of life: 30 of 100 gives 1 - 0.3 = 0.7, while the
    // second, 20, counts from the start and gives 0.2.
    EXPECT_FLOAT_EQ(p.m_times[2], 0.7f);
    // The curve ends at 0.3, a tenth of the third size, 3; the fourth size, 4, does not show here.
    EXPECT_FLOAT_EQ(p.sizeAt(1.0f), 0.3f);
    EXPECT_EQ(p.colourAt(0.0f), (ParticleSystem::Rgba{1, 0, 0, 1}));

    // A number beyond single precision is refused: the flag falls and the field keeps its value.
    std::string huge = xml;
    const auto at = huge.find("<friction>");
    ASSERT_NE(at, std::string::npos);
    // "<friction>" has 10 characters, so the value starts at `at + 10` and runs to the next '<'.
    // The number put there fits a double but not a float, whose largest value is about 3.4e38.
    huge.replace(at + 10, huge.find('<', at + 10) - at - 10, "1e300");
    std::stringbuf hugeIn(huge);
    auto hugeReader = FXmlSerializer::createReader(&hugeIn);
    ParticleDescriptorSet refused;
    refused.serialize(*hugeReader);
    EXPECT_FALSE(hugeReader->m_ok);
}

// An emitter on a stepped clock with a registry and a camera but no device.
class EmitterTest : public Graphics3DTest {
protected:
    // Spawning needs the camera, and the registry holds the particle groups. The state is set to
    // ready by hand because this emitter is not loaded from a file.
    void SetUp() override {
        Graphics3DTest::SetUp();
        m_pool.m_particleRegistry = &m_registry;
        m_pool.m_currentCamera = &m_camera;
        m_emitter.m_renderKind = 0;
        m_emitter.m_loadState = k_loadReady;
        m_emitter.setFlag(k_nodePrepared);  // no device: no vertex buffer to write
    }
    // The emitter goes first, while the manager still holds whatever the emitter may have taken
    // from it.
    void TearDown() override {
        m_emitter.release();
        Graphics3DTest::TearDown();
    }
    // The group exists once the emitter has spawned for the first time, even if that call made no
    // particles, so spawn() has to come before this.
    std::vector<std::unique_ptr<Particle>>& particles() {
        return m_registry.group(m_emitter.m_registryIndex)->particles;
    }

    ParticleRegistry m_registry;
    SceneCamera m_camera;
    FEffectPool3DDX9 m_pool;
    // Holds a reference to the pool and so has to be declared after it.
    FrameRenderer3D m_frame{m_pool};
    FEmitterDX9 m_emitter;
};

// The window includes its start and excludes its end: at frame 0 a window of 0 to 0 gives nothing
// and one of 0 to 1 gives the three particles. The particles start at the emitter's position, and
// an off-axis angle of 0.5 tilts their direction from y towards x, to about (0.479, 0.878, 0).
TEST_F(EmitterTest, SpawnsInsideItsWindowOnlyAndSendsParticlesAlongTheTurnedAxis) {
    ParticleSystem& p = *m_emitter.m_particleSystem;
    p.m_spawnStart = 0;
    p.m_spawnEnd = 0;  // f == spawnEnd: nothing
    p.m_spawnAmount = 3;
    m_emitter.spawn(m_frame);
    EXPECT_TRUE(particles().empty());
    p.m_spawnEnd = 1;
    p.m_offAxis = 0.5f;
    m_emitter.m_position = {1, 2, 3};
    m_emitter.spawn(m_frame);
    ASSERT_EQ(particles().size(), 3u);
    for (const auto& q : particles()) {
        EXPECT_EQ(q->m_position.x, 1.0f);
        EXPECT_NEAR(q->m_velocity.x, std::sin(0.5f), 1e-6f);  // cos(t) row1 + sin(t) row0
        EXPECT_NEAR(q->m_velocity.y, std::cos(0.5f), 1e-6f);
        EXPECT_NEAR(q->m_velocity.z, 0.0f, 1e-6f);
    }
    // Without a camera nothing spawns.
    m_pool.m_currentCamera = nullptr;
    m_emitter.spawn(m_frame);
    EXPECT_EQ(particles().size(), 3u);
}

TEST_F(EmitterTest, ParticlesAgeOneFramePerUpdateAndWindWithFrictionSlowsThem) {
    ParticleSystem& p = *m_emitter.m_particleSystem;
    p.m_spawnStart = 0;
    p.m_spawnEnd = 0;  // spawning off: the particle is placed by hand
    p.m_lifeSpan = 3;
    p.m_lifeReciprocal = 1.0f / 3;
    for (auto& point : p.m_speedCurve) point.value = 1;
    // The slopes are derived from the points, so they have to be computed again after the points
    // are changed by hand.
    p.computeSlopes();
    p.m_windFx = 1;
    p.m_friction = 0.5f;
    m_emitter.spawn(m_frame);  // registers the group
    auto q = std::make_unique<Particle>();
    q->m_velocity = {2, 0, 0};
    // The vector takes over ownership below; this pointer stays good until the update that removes
    // the particle.
    Particle* particle = q.get();
    particles().push_back(std::move(q));
    std::vector<float> x;
    for (int i = 0; i < 3; ++i) {
        m_emitter.update(m_frame);
        ASSERT_EQ(particles().size(), 1u) << "age " << i + 1;
        x.push_back(particle->m_position.x);
    }
    // A friction of 0.5 halves the velocity after each step: the moves are 2, 1 and 0.5, which add
    // up to 2, 3 and 3.5. The speed curve stays at 1 and so leaves them unscaled. A life of 3
    // includes age 3; the particle goes at age 4.
    EXPECT_EQ(x, (std::vector<float>{2, 3, 3.5f}));
    m_emitter.update(m_frame);  // age 4 > 3
    EXPECT_TRUE(particles().empty());
}

// Two calls ask for 1200 particles in all, but the group is never filled beyond what the vertex
// buffer can hold.
TEST_F(EmitterTest, SpawningStopsAtTheBuffersCapacity) {
    ParticleSystem& p = *m_emitter.m_particleSystem;
    p.m_spawnStart = 0;
    p.m_spawnEnd = 5;
    p.m_spawnAmount = 600;
    m_emitter.spawn(m_frame);
    m_emitter.spawn(m_frame);
    EXPECT_EQ(particles().size(), FEmitterDX9::k_capacity);
}

// Each of the two flags adds 8 bytes to a base of 16, whichever of them is set.
TEST(EmitterLayout, TextureFlagsChooseTheVertexSize) {
    EXPECT_EQ(FEmitterDX9::vertexSizeFor(false, false), 16u);
    EXPECT_EQ(FEmitterDX9::vertexSizeFor(false, true), 24u);  // opacity only
    EXPECT_EQ(FEmitterDX9::vertexSizeFor(true, false), 24u);
    EXPECT_EQ(FEmitterDX9::vertexSizeFor(true, true), 32u);
}

class EmitterFileTest : public Graphics3DTest {};

TEST_F(EmitterFileTest, APrivateEmitterComesWithItsOwnParticleSystemRegisteredByTheManager) {
    EmitterRecord r;
    r.core.spawnAmount = 9;
    manager().m_basePath = m_dir.path().string() + "/";
    file("fire.emt", writeEmitterRecord(r));
    // The key is the hash of the name as given to the manager, without the base path.
    const std::uint32_t nameKey = HashResourceName("fire.emt");

    // Without a registry the emitter keeps index 0 and takes a group when it first spawns.
    auto* first = static_cast<ParticleEmitter*>(manager().createUnique(k_kindEmitter, "fire.emt"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_companionSystem, nullptr);
    EXPECT_EQ(first->m_key, (ResourceKey{1, nameKey}));
    // The emitter and its system take numbers 1 and 2 from the same counter and share the name's
    // hash.
    EXPECT_EQ(first->m_companionSystem->m_key, (ResourceKey{2, nameKey}));
    EXPECT_EQ(first->m_companionSystem->m_spawnAmount, 9);
    EXPECT_EQ(first->m_registryIndex, 0);

    manager().m_particleRegistry = new ParticleRegistry;
    // Taking group 0 beforehand makes the second emitter's index 1, which cannot be mistaken for
    // the 0 of an emitter without a registry.
    manager().m_particleRegistry->registerSystem(nullptr);  // group 0 is someone else's
    auto* second = static_cast<ParticleEmitter*>(manager().createUnique(k_kindEmitter, "fire.emt"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_registryIndex, 1);
    EXPECT_EQ(manager().m_particleRegistry->group(1)->system, second->m_companionSystem);
    EXPECT_EQ(second->m_registry, nullptr);  // the frame's registry gives the drawing group
    // Two emitters with one system each; releasing the first emitter takes its pair away and
    // leaves 2.
    EXPECT_EQ(manager().size(), 4u);

    manager().release(first);  // the emitter gives its system back with it
    EXPECT_EQ(manager().size(), 2u);
    EXPECT_EQ(manager().find({2, nameKey}), nullptr);

    RenderList list;
    // Clearing a list also ends the manager's hold on the registry, even though this list never
    // held an emitter.
    list.clear();
    EXPECT_EQ(manager().m_particleRegistry, nullptr);
}

TEST_F(EmitterFileTest, RecordsRoundTripAndMalformedOnesRaise) {
    EmitterRecord r;
    r.matrix[12] = 4;
    r.position = {1, 2, 3};
    r.core.spawnAmount = 9;
    r.core.spawnStart = 2;
    r.core.spawnEnd = 8;
    r.materials = {"spark.mat"};
    manager().m_basePath = m_dir.path().string() + "/";
    file("spark.mat", writeMaterialRecord(MaterialRecord{}));
    file("fire.emt", writeEmitterRecord(r));
    auto* e = static_cast<FEmitterDX9*>(manager().getOrCreateShared(k_kindEmitter, "fire.emt"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_renderKind, 0);
    EXPECT_TRUE(e->isReady());
    EXPECT_TRUE(e->hasFlag(k_nodeRecordFlag));
    // Element 12 of the flat matrix is row 3, column 0, since 3 * 4 + 0 = 12.
    EXPECT_EQ(e->m_emitterMatrix.m[3][0], 4.0f);
    EXPECT_EQ(e->m_position.z, 3.0f);
    EXPECT_EQ(e->m_particleSystem->m_spawnAmount, 9);
    EXPECT_EQ(e->m_particleSystem->m_spawnEnd, 8.0f);
    EXPECT_EQ(e->m_materials.size(), 1u);

    std::string cut = writeEmitterRecord(r);
    cut.resize(150);
    file("cut.emt", cut);
    g3dtest::expectFormatError([&] { manager().getOrCreateShared(k_kindEmitter, "cut.emt"); }, "cut.emt");

    ParticleCoreRecord core;
    core.spawnAmount = -4;  // a negative amount spawns nothing
    file("sparks.prt", writeParticleSystemFile(core, {"spark.mat"}));
    ParticleSystem fromFile;
    fromFile.loadFromFile(path("sparks.prt"), false);
    EXPECT_EQ(fromFile.m_spawnAmount, 0);
    EXPECT_EQ(fromFile.m_materials.size(), 1u);
    fromFile.release();
    g3dtest::expectFormatError(
        [&] {
            // Made inside the call so that it is destroyed while the error travels out. The 120
            // zero bytes end before the file's data is complete.
            ParticleSystem shortFile;
            shortFile.loadFromFile(file("short.prt", std::string(120, '\0')), false);
        },
        "short.prt");
}

}  // namespace
