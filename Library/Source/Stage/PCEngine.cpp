/*
 * Owns the stage engine's singletons and ties their lifetime to a PCEngine. The constructor only
 * publishes the engine; create stores the window, has init build the singletons, and then hands
 * over the device and call queue. Before init and after shutdown the other instance functions
 * return null, so their callers must check. Each tick of the timer gives the elapsed time that
 * models pass on to their materials.
 */
#include "Stage/PCEngine.h"

#include "Stage/AGCamera.h"
#include "Stage/AGLight.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGOwnerThread.h"
#include "Utilities/FCallQueueService.h"
#include "Stage/AGTexture.h"
#include "Stage/PCModel.h"
#include "Utilities/FDebug.h"
#include "Win32/Kernel.h"

namespace {

std::unique_ptr<RenderSorter> s_sorter;
std::unique_ptr<PCTimerManager> s_timer;
std::unique_ptr<PCGraphicDevice> s_device;
std::unique_ptr<PCResourceManager> s_resources;
std::unique_ptr<PCFileManager> s_files;
std::unique_ptr<PCContextManager> s_context;
// Not owned: the constructor points it at the engine and the destructor takes it back.
PCEngine* s_engine = nullptr;

}  // namespace

RenderSorter* RenderSorter::instance() { return s_sorter.get(); }
PCTimerManager* PCTimerManager::instance() { return s_timer.get(); }
PCGraphicDevice* PCGraphicDevice::instance() { return s_device.get(); }
PCFileManager* PCFileManager::instance() { return s_files.get(); }
PCContextManager* PCContextManager::instance() { return s_context.get(); }
PCEngine* PCEngine::instance() { return s_engine; }

void PCTimerManager::start() { start(GetTickCount()); }

void PCTimerManager::tick() { tickAt(GetTickCount()); }

// After start(1000), a tick at 1016 gives a delta of 16. Across the wrap, 0xFFFFFFF0 to 0x10 gives
// 32.
void PCTimerManager::tickAt(std::uint32_t now) {
    m_previous = m_now;
    m_now = now;
    m_delta = m_now - m_previous;  // unsigned: a wrapped counter still gives the difference
}

// The factories return the base type; camera, light, model and mesh get their PC classes, while
// material and texture use the AG classes directly.
std::unique_ptr<AGResource> PCResourceManager::createMaterial() { return std::make_unique<AGMaterial>(); }

std::unique_ptr<AGResource> PCResourceManager::createTexture() { return std::make_unique<AGTexture>(); }

std::unique_ptr<AGResource> PCResourceManager::createCamera() { return std::make_unique<PCCamera>(); }
std::unique_ptr<AGResource> PCResourceManager::createLight() { return std::make_unique<PCLight>(); }
std::unique_ptr<AGResource> PCResourceManager::createModel() { return std::make_unique<PCModel>(); }
std::unique_ptr<AGResource> PCResourceManager::createMesh() { return std::make_unique<PCMesh>(); }

// Looked up afresh on each call, and null when there is no device, no service or a different
// service published, so the caller has to handle null.
FThreadCallQueue* stageCallQueue() {
    const PCGraphicDevice* device = PCGraphicDevice::instance();
    FCallQueueService* service = device ? device->m_callQueue : nullptr;
    if (!service) return nullptr;
    // The service belongs to the application module, which may be gone by now: it is used only
    // while the run's engine still publishes it (a stage made without an engine keeps its own).
    if (const FEngineServices* engine = FEngineServices::instance();
        engine && engine->service(FEngineServices::k_slotCallQueue) != service)
        return nullptr;
    return service->getCallQueue();
}

std::unique_ptr<AGFile> PCFileManager::open(const std::string& name) { return AGResourceManager::openFile(name); }

PCEngine::PCEngine() { s_engine = this; }

PCEngine::~PCEngine() {
    shutdown();
    // A later engine may have replaced the pointer; only the engine still published clears it.
    if (s_engine == this) s_engine = nullptr;
}

void PCEngine::init() {
    if (m_running) return;
    s_sorter = std::make_unique<RenderSorter>();
    s_timer = std::make_unique<PCTimerManager>();
    s_timer->start();
    s_device = std::make_unique<PCGraphicDevice>();
    s_resources = std::make_unique<PCResourceManager>();
    s_files = std::make_unique<PCFileManager>();
    s_context = std::make_unique<PCContextManager>();
    // m_window has to be set before init for the list to be reserved, which is why create stores
    // it first.
    if (m_window) s_device->createTargetList();
    m_running = true;
}

void PCEngine::shutdown() {
    if (!m_running) return;
    // Cached resources go before the manager.
    if (s_resources) s_resources->clear();
    s_device.reset();
    s_resources.reset();
    s_files.reset();
    s_context.reset();
    s_timer.reset();
    s_sorter.reset();
    m_running = false;
}

void PCEngine::create(HWND window, IDirect3DDevice9* device, FCallQueueService* callQueue) {
    m_window = window;
    // Does nothing on a running engine, so a second create keeps the singletons and replaces just
    // the window, device and queue. The two lines below need the objects that init makes.
    init();
    s_context->m_device = device;
    s_device->m_callQueue = callQueue;
}

void PCEngine::tickTimer() {
    if (s_timer) s_timer->tick();
}
