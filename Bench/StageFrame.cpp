// One frame of the placeholder game stage at 800 by 600 on the software device, on one thread:
// the scene's update (background clock, camera move, every stage model; the contestants' figures
// are the avatar bench's) and its draw (camera and light, the radix draw order, every visible
// model), as the stage view runs them each frame; the time column is the frame time. The show's
// goal is at most 6 ms a frame.
#include "BenchDevice.h"
#include "Direct3D9/D3D9.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGScene.h"
#include "Stage/PCEngine.h"
#include "Writers/PlaceholderStage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

namespace stage = placeholderstage;

constexpr UINT kWidth = 800, kHeight = 600;

class StageFrame {
public:
    StageFrame() {
        const D3DPRESENT_PARAMETERS p = createBenchDevice(kWidth, kHeight, m_d3d, m_device);
        m_engine.create(p.hDeviceWindow, m_device, nullptr);

        for (const auto& [path, bytes] : stage::stageFiles()) m_files[path] = bytes;
        AGResourceManager::setFileReader([this](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
            const auto it = m_files.find(path);
            if (it == m_files.end()) return std::nullopt;
            return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
        });
        const std::string& archive = m_files[stage::k_archivePath];
        m_archive.loadBytes(std::vector<std::uint8_t>(archive.begin(), archive.end()), stage::k_archivePath);
        AGResourceManager::instance()->setDirectory(&m_archive);

        m_background.loadScene(stage::k_scenePath);
        m_background.loadEvents(stage::k_scenePath);
        m_scene.attachBackground(&m_background);
        m_background.showAllModels();
        const std::vector<std::string> counters = stage::counterModels();
        for (std::size_t i = 0; i < counters.size(); ++i)
            m_background.setCounterText(counters[i], "_$" + std::to_string(1000 + i * 7));
        m_camera = static_cast<AGCamera*>(AGResourceManager::instance()->get(
            std::string(stage::k_directory) + stage::cameraNames()[0] + ".cam", nullptr, ResourceKind::camera));
        m_camera->setViewport(0, 0, kWidth, kHeight, 0, 1);
        m_camera->m_width = kWidth;
        m_camera->m_height = kHeight;
        m_camera->buildProjection();
        m_camera->m_controller.m_mode = AGController::k_loop;  // the move runs on for as long as the bench
        m_scene.setCamera(m_camera);
        PCTimerManager::instance()->start(0);
    }

    ~StageFrame() {
        AGResourceManager::instance()->release(m_camera);
        m_scene.free();
        m_background.releaseAll();
        AGResourceManager::instance()->setDirectory(nullptr);
        m_engine.shutdown();
        AGResourceManager::setFileReader(nullptr);
        m_device->Release();
        m_d3d->Release();
    }

    void frame() {
        m_now += 16;
        PCTimerManager::instance()->tickAt(m_now);
        m_scene.update();
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018u, 1.0f, 0);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_device->BeginScene();
        m_scene.draw();
        m_device->EndScene();
    }

    std::size_t visibleModels() const { return m_scene.m_models.size(); }

private:
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    PCEngine m_engine;
    std::map<std::string, std::string> m_files;
    AGDirectory m_archive;
    AGBackground m_background;
    AGScene m_scene;
    AGCamera* m_camera = nullptr;
    std::uint32_t m_now = 0;
};

void BM_StageFrame800x600(benchmark::State& state) {
    StageFrame stage;
    for (auto _ : state) stage.frame();
    state.counters["models"] = static_cast<double>(stage.visibleModels());
}
BENCHMARK(BM_StageFrame800x600)->Unit(benchmark::kMillisecond);

}  // namespace
