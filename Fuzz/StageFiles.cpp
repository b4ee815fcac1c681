// Feeds arbitrary bytes to the 3D stage's file readers: each must raise its format error or read,
// never crash, read out of bounds or allocate without limit.
//
// The input is a ".dir" archive whose members are every file the readers ask for (the seeds are
// the writers' sample set): its materials (with their textures, texture animations and UV
// tracks), its textures, a re-colouring through its palette, its block of tracks, and its
// models, skin and animations (a skinned model updated under its animation), its camera and light,
// and its stage scene and event files loaded into a background that a scene updates and draws
// through the camera. When the archive's table is damaged, the same bytes go to each reader as
// one file instead.
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGScene.h"
#include "Stage/AGSceneFile.h"
#include "Stage/AGModel.h"
#include "Stage/AGResource.h"
#include "Stage/AGSkin.h"
#include "Stage/AGTexture.h"
#include "Stage/AGTrackCrc.h"
#include "Stage/AGTrackEvent.h"
#include "Stage/AGTrackFloat.h"
#include "Stage/AGTrackPosition.h"
#include "Stage/AGTrackRotation.h"
#include "Stage/AGTrackUV.h"
#include "Stage/PCEngine.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

const std::string k_dir = "database/stage/sample/";

// Runs one reader; its format error is the expected way out.
void guarded(const std::function<void()>& read) {
    try {
        read();
    } catch (const FDebug::wruntime_error&) {}
}

void readTracks(AGMemBuffer& buffer) {
    AGTrackPosition position;
    position.read(buffer);
    AGVector3 v;
    position.evaluate(5.0f, v);
    AGTrackRotation rotation;
    rotation.read(buffer);
    AGQuaternion q;
    rotation.evaluate(3.5f, q);
    AGTrackFloat single;
    single.read(buffer);
    single.evaluate(12.0f);
    AGTrackUV uv;
    uv.read(buffer);
    uv.evaluate(7.0f);
    AGTrackCrc names;
    names.read(buffer);
    std::string name;
    names.evaluate(16.0f, name);
    AGTrackEvent events;
    events.read(buffer);
    events.eventFrame(4);
}

// Loads a model, its skin and both animations, and updates the model a few ticks.
void readModel(AGResourceManager& manager, const std::string& modelName) {
    auto* model = static_cast<AGModel*>(manager.load(modelName, nullptr, ResourceKind::model));
    AGSkin* skin = nullptr;
    AGSkinAnimation* wave = nullptr;
    AGModelAnimation* spin = nullptr;
    try {
        skin = static_cast<AGSkin*>(manager.load(k_dir + "figure.skn", nullptr, ResourceKind::skin));
        wave = static_cast<AGSkinAnimation*>(manager.load(k_dir + "wave.ska", nullptr, ResourceKind::skinAnimation));
        spin = static_cast<AGModelAnimation*>(manager.load(k_dir + "spin.anm", nullptr, ResourceKind::modelAnimation));
        setSkinAnimation(*skin, *wave);
        model->m_skin = skin;
        model->m_boneKey = hashAGName("Bone_Head");
        model->setModelAnimation(spin, 1, false);
        model->setVisible(true);
        for (std::uint32_t tick = 1; tick <= 3; ++tick) {
            PCTimerManager::instance()->tickAt(tick * 400);
            model->update();
        }
        blendSkinAnimation(*skin->m_controller, *wave, *skin, 0.5f);
        blendRootHeight(*wave, *skin, *skin->m_controller, 0.5f);
    } catch (...) {
        for (AGResource* r : std::initializer_list<AGResource*>{model, skin, wave, spin}) manager.release(r);
        throw;
    }
    for (AGResource* r : std::initializer_list<AGResource*>{model, skin, wave, spin}) manager.release(r);
}

// The camera moves and is applied; the stage background loads its scene and events with every
// resource they name, joins a scene with the camera, and the scene updates and draws.
void readStage(AGResourceManager& manager) {
    AGCamera* camera = nullptr;
    guarded([&] {
        camera = static_cast<AGCamera*>(manager.load(k_dir + "view.cam", nullptr, ResourceKind::camera));
        camera->update(400);
        camera->apply();
    });
    guarded([&] {
        AGBackground background;
        background.loadScene(k_dir + "stage.scn");
        background.loadEvents(k_dir + "stage.scn");
        AGScene scene;
        scene.attachBackground(&background);
        background.showAllModels();
        background.setCounterText(k_dir + "box.mdl", "_$12");
        scene.setCamera(camera);
        for (std::uint32_t tick = 1; tick <= 3; ++tick) {
            PCTimerManager::instance()->tickAt(tick * 400);
            scene.update();
            scene.draw();
        }
        scene.placeLightAtModel(k_dir + "box.mdl");
    });
    manager.release(camera);
}

void readArchive(const std::vector<std::uint8_t>& bytes) {
    AGDirectory archive;
    archive.loadBytes(bytes, "fuzz.dir");
    AGResourceManager::setFileReader([&](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        const auto member = archive.open(hashAGName(path));
        if (!member) return std::nullopt;
        return std::vector<std::uint8_t>(member->begin(), member->begin() + member->size());
    });
    AGResourceManager& manager = *AGResourceManager::instance();
    for (const char* name : {"floor.mat", "sign.mat"})
        guarded([&] {
            auto* material = static_cast<AGMaterial*>(manager.load(k_dir + name, nullptr, ResourceKind::material));
            material->update(500);
            material->bindTextures();
            manager.release(material);
        });
    guarded([&] {
        auto* texture = static_cast<AGTexture*>(manager.load(k_dir + "checks.pic", nullptr, ResourceKind::texture));
        try {
            if (texture->openWithPalette(k_dir + "checks.pic", k_dir + "cool.pal")) texture->finishPaletteUpload();
        } catch (...) {
            manager.release(texture);
            throw;
        }
        manager.release(texture);
    });
    guarded([&] {
        if (auto member = archive.open(hashAGName(k_dir + "tracks"))) readTracks(*member);
    });
    for (const char* name : {"figure.mdl", "box.mdl"}) guarded([&] { readModel(manager, k_dir + name); });
    readStage(manager);
}

void readLoose(const std::vector<std::uint8_t>& bytes) {
    // Every file a material names reads as these same bytes.
    AGResourceManager::setFileReader(
        [&](const std::string&) { return std::optional<std::vector<std::uint8_t>>(bytes); });
    const auto view = [&] { return AGMemBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "fuzz"); };
    guarded([&] {
        AGMemBuffer buffer = view();
        AGTexture texture;
        texture.Load(buffer);
    });
    guarded([&] {
        AGResourceManager& manager = *AGResourceManager::instance();
        manager.release(manager.load("m.mat", nullptr, ResourceKind::material));
    });
    guarded([&] {
        AGResourceManager& manager = *AGResourceManager::instance();
        manager.release(manager.load("a.tan", nullptr, ResourceKind::textureAnimation));
    });
    guarded([&] {
        AGMemBuffer buffer = view();
        readTracks(buffer);
    });
    for (const ResourceKind kind :
         {ResourceKind::model, ResourceKind::skin, ResourceKind::skinAnimation, ResourceKind::modelAnimation})
        guarded([&] {
            AGResourceManager& manager = *AGResourceManager::instance();
            manager.release(manager.load("r" + std::to_string(static_cast<int>(kind)), nullptr, kind));
        });
    // Cameras, lights, scene and event files.
    for (const ResourceKind kind : {ResourceKind::camera, ResourceKind::light})
        guarded([&] {
            AGResourceManager& manager = *AGResourceManager::instance();
            manager.release(manager.load("r" + std::to_string(static_cast<int>(kind)), nullptr, kind));
        });
    guarded([&] {
        AGMemBuffer buffer = view();
        AGSceneFile scene;
        scene.read(buffer);
    });
    guarded([&] {
        AGMemBuffer buffer = view();
        AGEventFile events;
        events.read(buffer);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    const std::vector<std::uint8_t> bytes(data, data + size);
    PCEngine engine;
    engine.init();
    try {
        readArchive(bytes);
    } catch (const FDebug::wruntime_error&) {
        readLoose(bytes);
    }
    engine.shutdown();
    AGResourceManager::setFileReader(nullptr);
    return 0;
}
