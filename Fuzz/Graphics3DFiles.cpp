// Feeds arbitrary bytes to the older 3D back end's record readers: skeletons (with skinning of
// a small store), the four animation kinds (evaluated), materials (the names they hold resolve to
// no file), scene nodes, lights, particle systems and emitters in their file and package forms,
// and textures (PNG decoding). Each must raise its format error or read, never
// crash, read out of bounds or allocate without limit.
#include "Graphics3D/Animations.h"
#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/ParticleEmitter.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"
#include "Graphics3D/Skeleton.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

void guarded(const std::function<void()>& read) {
    try {
        read();
    } catch (const FDebug::wruntime_error&) {}
}

// Each reader over the bytes, then over them after `skip` bytes (the package form).
template <class Read>
void both(const std::uint8_t* data, std::size_t size, std::uint32_t skip, Read&& read) {
    guarded([&] {
        ResourceCursor cursor(data, static_cast<std::uint32_t>(size), "fuzz");
        read(cursor);
    });
    guarded([&] {
        ResourceCursor cursor(data, static_cast<std::uint32_t>(size), "fuzz");
        cursor.skip(skip);
        read(cursor);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        // Names read from the input find no file.
        GraphicsResourceManager::instance().m_basePath = "/nonexistent-glintmoor-fuzz/";
        return true;
    }();
    (void)quiet;
    const ValueController clock = [] {
        ValueController c;
        c.setFrameCount(50);
        c.advance(700);
        return c;
    }();

    Skeleton skeleton;
    both(data, size, 12, [&](ResourceCursor& c) {
        skeleton.readBones(c);
        skeleton.updateHierarchy();
        SkinnedVertexStore store;
        store.m_positions = {{1, 2, 3}, {4, 5, 6}};
        store.m_normals = {{0, 0, 1}, {0, 1, 0}};
        store.m_skinnedIndices = {0, 1};
        store.m_oneBoneCount = store.m_twoBoneCount = 1;
        store.m_boneIndices = {0, 0, 1};
        store.m_weights = {0.5f, 0.5f};
        store.checkIndices(c, static_cast<std::uint32_t>(skeleton.m_bones.size()));
        store.applySkin(skeleton);
    });
    both(data, size, 8, [](ResourceCursor& c) {
        TransformAnimation a;
        a.read(c);
        a.worldAt(3.5f);
    });
    both(data, size, 0, [&](ResourceCursor& c) {
        SkeletalAnimation a;
        a.read(c);
        a.checkBones(skeleton);
        a.pose(clock, skeleton);
    });
    both(data, size, 4, [&](ResourceCursor& c) {
        VertexColorAnimation a;
        a.read(c);
        SkinnedVertexStore store;
        store.m_colours = {0x102030, 0x405060};
        a.evaluateLayers(store, clock, true);
        a.evaluateKeys(clock);
        a.scale(0.5f);
        std::vector<std::uint32_t> buffer(8);
        for (std::size_t mesh = 0; mesh < 3; ++mesh) {
            a.addRuns(mesh, buffer);
            a.addKeyLists(mesh, buffer);
        }
    });
    both(data, size, 0, [](ResourceCursor& c) {
        TextureAnimation a;
        a.read(c, true);
        a.currentTexture();
        a.release();
    });
    both(data, size, 8, [](ResourceCursor& c) {
        EffectMaterial m;
        try {
            m.readRecord(c);
        } catch (...) {
            m.release();
            throw;
        }
        m.release();
    });
    both(data, size, 4, [](ResourceCursor& c) {
        SceneNode n;
        try {
            n.readRecord(c, nullptr);
        } catch (...) {
            n.release();
            throw;
        }
        n.release();
    });
    both(data, size, 0, [](ResourceCursor& c) {
        SceneLight l;
        l.read(c, true);
    });
    both(data, size, 100, [](ResourceCursor& c) {
        ParticleSystem p;
        p.readCore(c);
        p.sizeAt(0.5f);
        p.colourAt(0.25f);
    });
    both(data, size, 0, [](ResourceCursor& c) {
        FEmitterDX9 e;
        try {
            e.read(c, nullptr);
        } catch (...) {
            e.release();
            throw;
        }
        e.randomDirection();
        e.release();
    });
    guarded([&] {
        FTextureDX9 t;
        t.decode("fuzz.png", data, static_cast<std::uint32_t>(size), std::string());
    });
    GraphicsResourceManager::instance().clear();
    return 0;
}
