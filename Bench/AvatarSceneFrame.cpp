// One frame of a scene view with three skinned, dressed figures at 800 by 600 on the software
// device, on one thread: the view's update (the menu background's clock, the camera, each
// figure's animation kit, skin and parts) and the draw of its scene (camera, light, draw order,
// every visible model). The time column is the frame time.
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Model/AnimationKitSlots.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Application/WidgetFactory.h"
#include "BenchDevice.h"
#include "Direct3D9/D3D9.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FRandomModule.h"
#include "Stage/AGScene.h"
#include "Stage/PCEngine.h"
#include "Writers/PlaceholderAvatars.h"
#include "Writers/PlaceholderStage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>

namespace {

constexpr UINT kWidth = 800, kHeight = 600;

class AvatarSceneFrame {
public:
    AvatarSceneFrame() {
        const D3DPRESENT_PARAMETERS p = createBenchDevice(kWidth, kHeight, m_d3d, m_device);
        m_stage.create(p.hDeviceWindow, m_device, nullptr);
        for (const auto& [path, bytes] : placeholderstage::menuBackgroundFiles()) m_files[path] = bytes;
        for (const auto& [path, bytes] : placeholderavatars::bodyFiles()) m_files[path] = bytes;
        const std::vector<std::string> names(animationkit::k_slotNames.begin(), animationkit::k_slotNames.end());
        for (const auto& [path, slots] : placeholderavatars::kitSlots())
            m_files[path] = placeholderavatars::writeKit(slots, names);
        AGResourceManager::setFileReader([this](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
            const auto it = m_files.find(path);
            if (it == m_files.end()) return std::nullopt;
            return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
        });
        PCTimerManager::instance()->start(0);
        m_widget = WidgetFactory::create(WidgetFactory::k_menuAvatarScene, nullptr);
        m_view = dynamic_cast<MenuAvatarScene*>(m_widget.get());
        m_view->setRect({0, 0, static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight)});
        m_view->createRenderObject();
        m_view->finishCameraMove();
        const AvatarVisualRecord* figures[3] = {&AvatarPreset::Guy1, &AvatarPreset::Guy2, &AvatarPreset::Girl1};
        for (int slot = 0; slot < 3; ++slot) {
            AGAvatar* avatar = m_view->createAvatarInSlot(slot, *figures[slot]);
            avatar->setPositionOnOwnerThread(-0.8f + 0.8f * static_cast<float>(slot), 0, 0);
        }
    }

    ~AvatarSceneFrame() {
        m_view = nullptr;
        m_widget.release();
        m_stage.shutdown();
        AGResourceManager::setFileReader(nullptr);
        m_device->Release();
        m_d3d->Release();
    }

    void frame() {
        m_now += 16;
        PCTimerManager::instance()->tickAt(m_now);
        m_view->update(static_cast<std::int32_t>(m_now), 16);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018u, 1.0f, 0);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_device->BeginScene();
        m_view->m_scene->draw();
        m_device->EndScene();
    }

    std::size_t models() const { return m_view->m_scene->m_models.size(); }

private:
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    FEngine m_engine;
    FRandomModule m_random;
    PCEngine m_stage;
    std::map<std::string, std::string> m_files;
    FSceneObject2DRef m_widget;
    MenuAvatarScene* m_view = nullptr;
    std::uint32_t m_now = 0;
};

void BM_AvatarSceneFrame800x600(benchmark::State& state) {
    AvatarSceneFrame view;
    for (auto _ : state) view.frame();
    state.counters["models"] = static_cast<double>(view.models());
}
BENCHMARK(BM_AvatarSceneFrame800x600)->Unit(benchmark::kMillisecond);

}  // namespace
