// One frame of the placeholder game stage at 800 by 600 on the software device, on one thread:
// the scene's update (background clock, camera move, three skinned figures, every stage model)
// and its draw (camera and light, the radix draw order, every visible model), as the stage view
// runs them each frame; the time column is the frame time. The show's goal is at most 6 ms a
// frame.
//
// The peer draws the same frames, from the same engine work, through OpenGL's fixed-function
// pipeline on Mesa's software rasterizer (llvmpipe through OSMesa) on the same thread; the two
// cases are interleaved and compared by CPU time a frame. With STAGE_FRAME_PICTURES=<folder>
// the program first writes the 30th frame of each side there as PNGs and prints how far apart
// they are.
#include "BenchDevice.h"
#include "GLPeerDevice.h"
#include "PeerRatio.h"
#include "Direct3D9/D3D9.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGScene.h"
#include "Stage/PCEngine.h"
#include "Writers/ImageFileWriter.h"
#include "Writers/PlaceholderStage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace stage = placeholderstage;

constexpr UINT kWidth = 800, kHeight = 600;

enum class Drawer { ours, llvmpipe };

class StageFrame {
public:
    explicit StageFrame(Drawer drawer) {
        const D3DPRESENT_PARAMETERS p = createBenchDevice(kWidth, kHeight, m_d3d, m_device);
        m_draw = m_device;
        if (drawer == Drawer::llvmpipe) {
            m_gl = std::make_unique<glpeer::Context>(kWidth, kHeight);
            m_peer = std::make_unique<glpeer::Device>(m_device, kHeight);
            m_draw = m_peer.get();
        }
        m_engine.create(p.hDeviceWindow, m_draw, nullptr);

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
        m_peer.reset();
        m_gl.reset();
        m_device->Release();
        m_d3d->Release();
    }

    void frame() {
        m_now += 16;
        PCTimerManager::instance()->tickAt(m_now);
        m_scene.update();
        m_draw->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018u, 1.0f, 0);
        m_draw->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_draw->BeginScene();
        m_scene.draw();
        m_draw->EndScene();
        if (m_gl) glFinish();  // llvmpipe rasterizes when the frame is flushed
    }

    // Frames drawn before the measured ones: llvmpipe compiles a shader for each new state of
    // the pipeline it meets, tens of milliseconds each, once per process.
    void warmUp() {
        for (int i = 0; i < 20; ++i) frame();
    }

    // The last frame's pixels, 0xAARRGGBB, top row first.
    std::vector<std::uint32_t> pixels() {
        if (m_gl) return m_gl->pixels();
        std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight);
        IDirect3DSurface9* back = nullptr;
        D3DLOCKED_RECT locked{};
        if (FAILED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) ||
            FAILED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            std::abort();
        for (UINT y = 0; y < kHeight; ++y)
            std::memcpy(&out[std::size_t(y) * kWidth],
                        static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
        back->UnlockRect();
        back->Release();
        return out;
    }

    std::size_t visibleModels() const { return m_scene.m_models.size(); }

private:
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    std::unique_ptr<glpeer::Context> m_gl;
    std::unique_ptr<glpeer::Device> m_peer;
    IDirect3DDevice9* m_draw = nullptr;  // ours, or the peer wrapping it
    PCEngine m_engine;
    std::map<std::string, std::string> m_files;
    AGDirectory m_archive;
    AGBackground m_background;
    AGScene m_scene;
    AGCamera* m_camera = nullptr;
    std::uint32_t m_now = 0;
};

void BM_StageFrame800x600(benchmark::State& state) {
    StageFrame stage(Drawer::ours);
    stage.warmUp();
    for (auto _ : state) stage.frame();
    state.counters["models"] = static_cast<double>(stage.visibleModels());
}
BENCHMARK(BM_StageFrame800x600)->Unit(benchmark::kMillisecond);

void BM_StageFrame800x600_llvmpipe(benchmark::State& state) {
    StageFrame stage(Drawer::llvmpipe);
    stage.warmUp();
    for (auto _ : state) stage.frame();
    state.counters["models"] = static_cast<double>(stage.visibleModels());
}
BENCHMARK(BM_StageFrame800x600_llvmpipe)->Unit(benchmark::kMillisecond);

void writePng(const std::string& path, const std::vector<std::uint32_t>& argb) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(argb.size() * 3);
    for (const std::uint32_t p : argb)
        rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    const std::vector<std::uint8_t> png = content::encodePngPixels(int(kWidth), int(kHeight), 3, rgb.data());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Both sides' 30th frame as PNGs, and how far apart they are: the mean difference of a channel
// (0..255) and the share of pixels where some channel differs by more than 16.
void writePictures(const std::string& folder) {
    std::vector<std::uint32_t> frames[2];
    for (const Drawer drawer : {Drawer::ours, Drawer::llvmpipe}) {
        StageFrame stage(drawer);
        for (int i = 0; i < 30; ++i) stage.frame();
        frames[int(drawer)] = stage.pixels();
    }
    writePng(folder + "/stage-ours.png", frames[0]);
    writePng(folder + "/stage-llvmpipe.png", frames[1]);
    double sum = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < frames[0].size(); ++i) {
        int worst = 0;
        for (const int shift : {0, 8, 16}) {
            const int d = std::abs(int((frames[0][i] >> shift) & 0xFF) - int((frames[1][i] >> shift) & 0xFF));
            sum += d;
            worst = std::max(worst, d);
        }
        far += worst > 16;
    }
    std::printf("pictures in %s: mean channel difference %.2f, pixels differing by more than 16: %.2f%%\n",
                folder.c_str(), sum / (3.0 * frames[0].size()), 100.0 * double(far) / double(frames[0].size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* folder = std::getenv("STAGE_FRAME_PICTURES")) writePictures(folder);
    return peerbench::runWithRatios(argc, argv,
                                    {{"BM_StageFrame800x600", "BM_StageFrame800x600_llvmpipe", "llvmpipe"}});
}
