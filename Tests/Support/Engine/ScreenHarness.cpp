#include "Support/Engine/ScreenHarness.h"

#include "Agnostic/Application/GMRApplication.h"
#include "Audio/FAudioModule.h"
#include "Audio/FMusicAsset.h"
#include "Audio/FSoundLoader.h"
#include "Graph/FInputService.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Graphics/FFontAssetLoader.h"
#include "Modules/Graphics/FGraphDX9Module.h"
#include "Stage/PCEngine.h"
#include "Modules/Input/FInputModule.h"
#include "Modules/Graphics/FPngModule.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Core/FTimerModule.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Support/Engine/NullMainLoopService.h"
#include "Support/GoldenImage.h"
#include "Support/StartingFolder.h"
#include "Support/TestEnvironment.h"
#include "Utilities/FErrorReporter.h"
#include "Video/FVideoPlayers.h"
#include "Win32/Windows.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

namespace screenharness {
namespace {

// The clock the test moves on.
class SteppedClock final : public FClockService {
public:
    explicit SteppedClock(std::uint32_t now) : m_now(now) {}
    std::uint32_t now() override { return m_now.load(); }
    std::uint32_t runWord() override { return 0; }
    std::uint32_t shift(std::uint32_t delta) override { return delta; }
    void advance(std::uint32_t delta) { m_now += delta; }

private:
    std::atomic<std::uint32_t> m_now;
};

// The main thread is the test thread: a job posted to it (the drain of a flush) runs at once.
class InlineMainLoop final : public testsupport::NullMainLoopService {
public:
    int post(FBoundCall* job) override {
        job->invoke();
        job->finish();
        return 0;
    }
};

LRESULT CALLBACK quietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ValidateRect(window, nullptr);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window class the graphics module opens its window with, registered for the harness's life.
struct WindowClass {
    WindowClass() {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = quietProc;
        windowClass.lpszClassName = "Glintmoor";
        if (!RegisterClassExA(&windowClass)) throw std::runtime_error("screen harness: the window class is taken");
    }
    ~WindowClass() { UnregisterClassA("Glintmoor", nullptr); }
};

void pumpWindowMessages() {
    MSG message;
    for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&message);
}

// The pack where the file module looks for the product's archive: the user's data folder.
void mountPack(const std::filesystem::path& packFolder) {
    if (packFolder.empty()) return;
    const std::filesystem::path pack = packFolder / "Glintmoor_0.zip";
    if (!std::filesystem::exists(pack)) throw std::runtime_error("screen harness: no content pack at " + pack.string());
    const char* data = std::getenv("XDG_DATA_HOME");
    if (!data) throw std::runtime_error("screen harness: no user data folder");
    const std::filesystem::path folder = std::filesystem::path(data) / "Kavro" / "Glintmoor";
    std::filesystem::create_directories(folder);
    // A harness started again over the same user folders finds the link there.
    if (!std::filesystem::is_symlink(folder / "Glintmoor_0.zip"))
        std::filesystem::create_symlink(std::filesystem::absolute(pack), folder / "Glintmoor_0.zip");
}

// The application module the harness runs unless told otherwise: it counts the screens asked for,
// and the messages its turns took (each one ends in afterMessages), so that the harness stops
// running turns once one finds the queue empty.
class CountingApplication final : public GMRApplication {
public:
    CountingApplication(FScreenFactory* screens, std::vector<Shown>& requests, std::uint64_t& taken)
        : GMRApplication(screens, true), m_requests(requests), m_taken(taken) {}
    void setScreen(std::int32_t id) override {
        m_requests.push_back({id, clockNow()});
        GMRApplication::setScreen(id);
    }
    void afterMessages(std::uint32_t remaining) override {
        ++m_taken;
        GMRApplication::afterMessages(remaining);
    }

private:
    std::vector<Shown>& m_requests;
    std::uint64_t& m_taken;
};

// Appends the frames one refill rendered into the output's loop, from `from` up to its new write
// position (round the end of the loop when it passed it); a part is at most half the loop.
void keepRendered(const FAudioPlatformWindows& output, std::int32_t from, std::vector<std::int16_t>& heard) {
    const std::int32_t to = output.lastWrite();
    const std::int16_t* loop = output.samples();
    const auto append = [&](std::int32_t first, std::int32_t last) {
        heard.insert(heard.end(), loop + first * 2, loop + last * 2);
    };
    if (to >= from) {
        append(from, to);
    } else {
        append(from, FAudioPlatformWindows::k_frames);
        append(0, to);
    }
}

}  // namespace

std::filesystem::path defaultPackFolder() {
    if (const char* folder = std::getenv("GLINTMOOR_PACK_DIR")) return folder;
    // Tests start in build/Tests, benchmarks in build: the pack lies beside the program. (The test
    // main then enters a working folder of its own: the folder it started from counts.)
    const std::filesystem::path here = testsupport::startingFolder();
    return std::filesystem::exists(here / "Glintmoor_0.zip") ? here : here.parent_path();
}

// Members in build order; destroyed last first, the engine last of all.
struct ScreenHarness::Modules {
    explicit Modules(const Options& options)
        : user(options.keepUserEnvironment ? nullptr : std::make_unique<testsupport::ScopedUserEnvironment>()),
          clock(options.startMs) {
        FErrorReporter::instance().resetForTest();
        if (options.platformWindow) {
            // In the engine's list, where the graphics module finds it for its window.
            platform = std::make_unique<FPlatformSpecificModuleWindows>();
            engine.addModule(platform.get());
        } else {
            windowClass.emplace();
        }
        mountPack(options.packFolder);
        installVideoPlayers();
    }

    ~Modules() {
        if (platform) std::erase(engine.modules(), platform.get());
    }

    // The user's folders, the window class's socket (none: the test's own).
    std::unique_ptr<testsupport::ScopedUserEnvironment> user;
    std::optional<WindowClass> windowClass;
    FEngine engine;
    std::unique_ptr<FPlatformSpecificModuleWindows> platform;  // with its window class
    SteppedClock clock;
    InlineMainLoop mainLoop;
    FThreadPoolModule pool;
    FZLibModule zlib;
    FZipModule zip;
    FFileModule files;
    FPngModule png;
    ImageAssetLoader pngImages{ImageAssetLoader::k_png};
    ImageAssetLoader jpegImages{ImageAssetLoader::k_jpeg};
    ImageAssetLoader j32Images{ImageAssetLoader::k_j32};
    FontAssetLoader fonts;
    AssetLoader data;
    VideoAssetLoader videos{FEngine::k_slotLoaderVideo};
    VideoAssetLoader theoraVideos{FEngine::k_slotLoaderVideo2};
    SoundLoader samples{SoundLoader::k_sample};
    SoundLoader vorbisSounds{SoundLoader::k_vorbis};
    FAudioGWMusicModule music;
    FRandomModule random;
    FInputModule input;
    FScreenModule screens;
    std::unique_ptr<FGraphDX9Module> graphics;
    std::unique_ptr<FAudioModule> audio;
    bool virtualAudio = false;
    std::uint32_t audioStartMs = 0;
    std::uint64_t audioPlayedFrames = 0;  // what the virtual output has rendered
    bool keepHeard = false;
    std::vector<std::int16_t> heard;  // with keepHeard: every frame rendered, in order
    // Messages the harness's own application object took (its afterMessages calls); with another
    // application object, every runJobs runs all its rounds.
    std::uint64_t taken = 0;
    bool countsTurns = false;
};

FPoint centreOf(const FSceneObject2D& object) {
    const FRect r = object.getRect();
    return object.getAbsolutePosition() + FPoint{r.width() / 2, r.height() / 2};
}

ScreenHarness::ScreenHarness(FScreenFactory& screens, Options options)
    : m_modules(std::make_unique<Modules>(options)), m_drawEveryStep(options.drawEveryStep) {
    Modules& m = *m_modules;
    if (options.audioDevice || options.virtualAudio) {
        m.audio = std::make_unique<FAudioModule>();
        m.audio->createOutput(options.audioDevice ? FAudioPlatformWindows::k_openDevice
                                                  : FAudioPlatformWindows::k_noDevice);
        m.audioStartMs = options.audioDevice ? 0 : options.startMs;
        m.virtualAudio = !options.audioDevice;
        m.keepHeard = m.virtualAudio && options.keepHeard;
        // The virtual output plays its streamed sounds whole, at any speed of their decoders.
        m.audio->service().output()->setWaitsForDecoders(m.virtualAudio);
    }
    m.random.start();
    m.random.startComplete();
    m.files.start();
    if (!options.packFolder.empty()) m.screens.start();
    m.countsTurns = !options.makeApplication;
    m_application = options.makeApplication ? options.makeApplication(&screens)
                                            : std::make_unique<CountingApplication>(&screens, m_requests, m.taken);
    // The graphics module hands the application's call queue its frame renderer when it starts.
    m.graphics = std::make_unique<FGraphDX9Module>();
    // The 3D stage engine comes with the device, as in the program.
    m.graphics->setStageEngine(std::make_unique<PCEngine>());
    getService<FGraphicsService>(FEngine::k_slotGraphics)->setWindowMode(1);
    m.graphics->start();
    m.input.start();
    m_application->start();
    m_application->startComplete();
    getService<FGraphicsService>(FEngine::k_slotGraphics)->afterDrain();
    // The switch to the start-up's first screen waits in the call queue: flushed now.
    m_application->afterMessages(0);
    runJobs();
    // A first frame at the start time: every later frame's elapsed time is the step's.
    frame(false);
}

ScreenHarness::~ScreenHarness() {
    m_application->requestStop();
    try {
        runJobs();
    } catch (...) {
        // The test has seen the error already.
    }
    m_application.reset();
    if (m_modules->graphics) {
        const HWND window = m_modules->graphics->window();
        m_modules->graphics.reset();
        if (window && IsWindow(window)) DestroyWindow(window);
        pumpWindowMessages();
    }
    m_modules.reset();
}

void ScreenHarness::request(std::int32_t id) {
    m_application->applicationService().post(makeBoundCall(m_application.get(), &FApplicationModule::setScreen, id));
    runJobs();
}

void ScreenHarness::runJobs() {
    // A round runs at most six jobs; jobs post further jobs (a switch posts its shown report). A
    // round that took nothing found the queue empty: the rounds after it would find it empty too
    // (unless another thread posts meanwhile, which the next step's jobs run then).
    const Modules& m = *m_modules;
    for (int round = 0; round < 64; ++round) {
        const std::uint64_t taken = m.taken;
        m_application->runMessages(false);
        noteSwitch();
        if (m.countsTurns && m.taken == taken) break;
    }
}

void ScreenHarness::frame(bool draw) {
    ++m_frames;
    if (draw) {
        m_modules->graphics->renderFrame();
    } else {
        m_application->callQueueService().frameUpdate();
    }
    noteSwitch();
}

void ScreenHarness::playAudioToNow() {
    Modules& m = *m_modules;
    if (!m.audio) return;
    FAudioPlatformWindows* output = m.audio->service().output();
    if (!output) return;
    // An output with no device to play to (none opened, or it is gone) plays on the clock by
    // itself: the step has it render what the clock played at once, as its worker would soon.
    if (output->playsOnClock()) {
        output->refill();
        return;
    }
    if (!m.virtualAudio) return;
    const std::uint64_t target =
        static_cast<std::uint64_t>(m.clock.now() - m.audioStartMs) * FAudioPlatformWindows::k_rate / 1000;
    // The output's buffer holds 150 ms: a longer step renders in parts.
    constexpr std::uint64_t k_part = FAudioPlatformWindows::k_frames / 2;
    while (m.audioPlayedFrames < target) {
        m.audioPlayedFrames = std::min(target, m.audioPlayedFrames + k_part);
        const std::int32_t from = output->lastWrite();
        output->refillAt(m.audioPlayedFrames * 4);
        if (m.keepHeard) keepRendered(*output, from, m.heard);
    }
}

const std::vector<std::int16_t>& ScreenHarness::heard() const { return m_modules->heard; }

void ScreenHarness::step(std::uint32_t ms) {
    m_modules->clock.advance(ms);
    playAudioToNow();
    frame(m_drawEveryStep);
    runJobs();
    m_application->tick(ms);
    m_application->afterMessages(0);
    runJobs();
}

void ScreenHarness::run(std::uint32_t ms, std::uint32_t periodMs) {
    while (ms > 0) {
        const std::uint32_t part = std::min(ms, periodMs);
        step(part);
        ms -= part;
    }
}

bool ScreenHarness::runUntilShown(std::int32_t id, std::uint32_t limitMs, std::uint32_t periodMs) {
    std::uint32_t passed = 0;
    while (currentId() != id && passed < limitMs) {
        step(periodMs);
        passed += periodMs;
    }
    return currentId() == id;
}

void ScreenHarness::keyDown(std::uint16_t key) {
    getService<FKeyListener>(FEngine::k_slotKeyListener)->keyDown(key);
    runJobs();
}

void ScreenHarness::keyUp(std::uint16_t key) {
    getService<FKeyListener>(FEngine::k_slotKeyListener)->keyUp(key);
    runJobs();
}

void ScreenHarness::pointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    getService<FInputListener>(FEngine::k_slotInputListener)->pointerDown(device, code, position);
    runJobs();
}

void ScreenHarness::pointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    getService<FInputListener>(FEngine::k_slotInputListener)->pointerUp(device, code, position);
    runJobs();
}

void ScreenHarness::pointerMove(std::int32_t device, const FPoint& position) {
    getService<FInputListener>(FEngine::k_slotInputListener)->pointerMove(device, position);
    runJobs();
}

void ScreenHarness::click(const FPoint& point) {
    pointerMove(0, point);
    pointerDown(0, 8, point);
    pointerUp(0, 8, point);
    step();
}

void ScreenHarness::click(const FSceneObject2D& object) { click(centreOf(object)); }

void ScreenHarness::drawFrame() {
    frame(true);
    runJobs();
}

void ScreenHarness::drawUnseenFrame() {
    IDirect3DDevice9* device = m_modules->graphics->device();
    if (!device) {
        drawFrame();
        return;
    }
    // Back on however the frame ends (an engine error goes on to the test).
    struct PixelsOff {
        IDirect3DDevice9* device;
        explicit PixelsOff(IDirect3DDevice9* d) : device(d) { d3d9testing::drawPixels(device, false); }
        ~PixelsOff() { d3d9testing::drawPixels(device, true); }
    };
    {
        const PixelsOff off(device);
        frame(true);
    }
    runJobs();
}

d3d9testing::Picture ScreenHarness::picture() {
    drawFrame();
    return d3d9testing::backBuffer(m_modules->graphics->device());
}

bool ScreenHarness::savePicture(const std::filesystem::path& path) { return d3d9test::writePng(path, picture()); }

int ScreenHarness::requests(std::int32_t id, std::int64_t sinceMs) const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [&](const Shown& r) { return r.id == id && r.atMs >= sinceMs; }));
}

std::int64_t ScreenHarness::requestedAt(std::int32_t id, std::int64_t sinceMs) const {
    for (const Shown& r : m_requests)
        if (r.id == id && r.atMs >= sinceMs) return r.atMs;
    return -1;
}

std::uint32_t ScreenHarness::now() const { return m_modules->clock.now(); }

bool ScreenHarness::cursorVisible() const { return m_modules->input.cursorVisible(); }

std::vector<std::int32_t> ScreenHarness::shownIds() const {
    std::vector<std::int32_t> ids;
    for (const Shown& s : m_shown) ids.push_back(s.id);
    return ids;
}

std::int64_t ScreenHarness::shownAt(std::int32_t id) const {
    for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it)
        if (it->id == id) return it->atMs;
    return -1;
}

void ScreenHarness::noteSwitch() {
    const std::int32_t id = m_application->currentScreenId();
    if (id == FApplicationModule::k_noScreenId) return;
    if (m_shown.empty() || m_shown.back().id != id) m_shown.push_back({id, now()});
}

}  // namespace screenharness
