// The 3D stage engine's process-wide singletons and the engine object that creates them with
// the graphics module's device and destroys them with the module.
//
// Creation order: render sorter, timer, graphic device, resource manager, file manager, drawing
// context; shut-down: graphic device, resource manager, file manager, drawing context, timer,
// sorter. Main thread (the one that owns the device and drains the call queue).
#pragma once

#include "Direct3D9/D3D9.h"
#include "Modules/Graphics/FGraphDX9Module.h"
#include "Stage/AGResource.h"
#include "Stage/RenderSorter.h"

#include <cstdint>
#include <memory>
#include <vector>

class FCallQueueService;

// The 3D clock: every animation controller advances by the delta of the last two ticks.
class PCTimerManager {
public:
    static PCTimerManager* instance();

    void start();
    void tick();
    // The same with a given tick count (the system's milliseconds).
    void start(std::uint32_t now) { m_now = now; }
    void tickAt(std::uint32_t now);

    std::uint32_t m_delta = 0;
    std::uint32_t m_now = 0;
    std::uint32_t m_previous = 0;
};

// Hands the marshalling wrappers the call queue; keeps a list of render targets (nothing
// registers one).
class PCGraphicDevice {
public:
    static constexpr std::size_t k_targetRoom = 128;
    static PCGraphicDevice* instance();

    void createTargetList() { m_targets.reserve(k_targetRoom); }
    bool hasTargetList() const { return m_targets.capacity() >= k_targetRoom; }

    std::vector<void*> m_targets;
    FCallQueueService* m_callQueue = nullptr;
};

// The platform form of the resource manager: its factories make the Direct3D 9 forms.
class PCResourceManager : public AGResourceManager {
public:
    std::unique_ptr<AGResource> createMaterial() override;
    std::unique_ptr<AGResource> createTexture() override;
    std::unique_ptr<AGResource> createCamera() override;
    std::unique_ptr<AGResource> createLight() override;
    std::unique_ptr<AGResource> createModel() override;
    std::unique_ptr<AGResource> createMesh() override;
};

// Opens a file into a buffer that owns its bytes.
class PCFileManager {
public:
    static PCFileManager* instance();
    // Raises "Could not open file " and the name when the file cannot be opened.
    std::unique_ptr<AGFile> open(const std::string& name);
};

// The shared drawing context read by the Direct3D 9 classes.
class PCContextManager {
public:
    static PCContextManager* instance();

    void* m_contexts[5] = {};
    IDirect3DDevice9* m_device = nullptr;
};

class PCEngine : public F3DStageEngine {
public:
    PCEngine();
    ~PCEngine() override;

    static PCEngine* instance();

    // Creates the singletons; the target list only with a window.
    void init();
    void shutdown();

    // The graphics module's calls: create with the device, tick once per drawn frame.
    void create(HWND window, IDirect3DDevice9* device, FCallQueueService* callQueue) override;
    void tickTimer() override;

    HWND m_window = nullptr;

private:
    bool m_running = false;
};
