// The headless screen harness: the real engine modules that screens use (files and the content
// pack, the screen module and its asset loaders, the software Direct3D 9 device, input, random
// numbers) with the game's application object, whose turns, frames and clock the test advances. Nothing
// sleeps and nothing reads wall time: one step moves the clock on, draws (or only updates) one
// frame, then runs one application turn and the jobs it posted. The test thread plays both the
// main thread and the application thread; the flush hand-shake drains on it at once.
//
// It records which screen was switched in at which clock time, injects keys and pointer events
// through the application's own listeners, and reads the frame from the device's back buffer.
#pragma once

#include "Direct3D9/D3D9Testing.h"
#include "Graph/FPoint.h"
#include "Graph/FSceneObject2D.h"
#include "Modules/Application/FApplicationModule.h"
#include "Modules/Graphics/FScreenFactory.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace screenharness {

// The content pack written by the build (Glintmoor_0.zip lives in this folder).
std::filesystem::path defaultPackFolder();

// A screen switched in, and the clock time of the step in which it happened.
struct Shown {
    std::int32_t id;
    std::uint32_t atMs;
    bool operator==(const Shown&) const = default;
};

struct Options {
    // The folder holding the pack; empty: no pack is mounted (screens that load no folders).
    std::filesystem::path packFolder = defaultPackFolder();
    // Every step draws its frame through the device (slower); otherwise a step only updates the
    // scene and picture() draws a frame when asked.
    bool drawEveryStep = false;
    // Builds the application module (inline, driven by the harness) over the screen factory;
    // unset: the game's application object (its start-up shows screen 0), counting requests.
    std::function<std::unique_ptr<FApplicationModule>(FScreenFactory*)> makeApplication;
    // The clock's time at the start.
    std::uint32_t startMs = 1000;
    // Runs on the per-user folders the test has set (a testsupport::ScopedUserEnvironment it
    // holds), so that a second harness starts the program again over the first one's user data;
    // unset: fresh folders of the harness's own.
    bool keepUserEnvironment = false;
    // The program's own window procedure (the platform module's) serves the window, so messages
    // sent to it reach the application as in the program; unset: a quiet procedure.
    bool platformWindow = false;
    // An audio module whose output plays on SDL's audio device in real time (the test chooses
    // the driver, e.g. the disk driver of testsupport::AudioCapture); unset: no audio module, and
    // interface sounds go nowhere. A device that cannot be opened, or is gone, leaves the output
    // playing on the clock: each step then renders up to the clock's time.
    bool audioDevice = false;
    // An audio module whose output has no device: each step renders the mixer up to the clock's
    // time, as a device playing in step with the clock would, so a sound ends (and its end is
    // reported) once its length has passed in virtual time. Ignored when audioDevice is set.
    bool virtualAudio = false;
    // The virtual output keeps every sample it renders, in the order a device would play them
    // (heard()): what is heard is checked in samples, at any speed of the machine.
    bool keepHeard = false;
};

// The centre of an object in screen coordinates.
FPoint centreOf(const FSceneObject2D& object);

class ScreenHarness {
public:
    // Builds and starts the modules and the application module; no screen is shown yet.
    explicit ScreenHarness(FScreenFactory& screens, Options options = {});
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    // Game code asks for a screen (a job on the application thread); the jobs run at once.
    void request(std::int32_t id);
    // One step of `ms`: the clock moves on, one frame, one application turn with `ms` elapsed,
    // then every job posted meanwhile (and the switches they flush).
    void step(std::uint32_t ms = FApplicationModule::k_periodMs);
    // Steps of `periodMs` until `ms` have passed (the last step may be shorter).
    void run(std::uint32_t ms, std::uint32_t periodMs = FApplicationModule::k_periodMs);
    // Steps until the screen `id` is current or `limitMs` have passed; true when it is.
    bool runUntilShown(std::int32_t id, std::uint32_t limitMs, std::uint32_t periodMs = FApplicationModule::k_periodMs);
    // Runs the jobs waiting on the application thread (and the drains they ask for).
    void runJobs();

    // Input through the application's listeners, delivered by the next jobs run (input reaches a
    // screen only after its two settle turns).
    void keyDown(std::uint16_t key);
    void keyUp(std::uint16_t key);
    void pointerDown(std::int32_t device, std::int32_t code, const FPoint& position);
    void pointerUp(std::int32_t device, std::int32_t code, const FPoint& position);
    void pointerMove(std::int32_t device, const FPoint& position);
    // A left-button click at a point (move there, press, release), then one step.
    void click(const FPoint& point);
    // The same at the centre of an object on the screen.
    void click(const FSceneObject2D& object);

    // Draws one frame now (without moving the clock).
    void drawFrame();
    // Draws one frame now (without moving the clock) whose pixels nobody reads: every call
    // reaches the device as in drawFrame() (the stage's timers and camera moves, the scene, the
    // device's states and textures), but the device makes no pixels. The next picture() shows
    // what it would have.
    void drawUnseenFrame();
    // Draws one frame now (without moving the clock) and answers the back buffer.
    d3d9testing::Picture picture();
    // picture() written as a PNG.
    bool savePicture(const std::filesystem::path& path);

    std::uint32_t now() const;
    std::int32_t currentId() const { return m_application->currentScreenId(); }
    // The switches so far, in order.
    const std::vector<Shown>& shown() const { return m_shown; }
    // The ids of shown(), in order.
    std::vector<std::int32_t> shownIds() const;
    // The time of the last switch to `id`; -1 when it was never shown.
    std::int64_t shownAt(std::int32_t id) const;
    // How often game code asked for the screen `id` from the clock time `sinceMs` on (counted by
    // the harness's own application object only).
    int requests(std::int32_t id, std::int64_t sinceMs = 0) const;
    // The clock time of the first request for `id` from `sinceMs` on; -1 when there was none.
    std::int64_t requestedAt(std::int32_t id, std::int64_t sinceMs = 0) const;
    FApplicationModule& application() { return *m_application; }
    // How many frames were updated so far.
    std::uint64_t frames() const { return m_frames; }
    // Whether the input module shows the mouse cursor.
    bool cursorVisible() const;
    // The 16-bit stereo samples the virtual output has rendered so far (with keepHeard; 44.1 kHz).
    const std::vector<std::int16_t>& heard() const;

private:
    struct Modules;
    void frame(bool draw);
    void noteSwitch();
    // The virtual audio output: renders what a device would have played up to the clock's time.
    void playAudioToNow();

    std::unique_ptr<Modules> m_modules;
    std::unique_ptr<FApplicationModule> m_application;
    std::vector<Shown> m_shown;
    std::vector<Shown> m_requests;
    std::uint64_t m_frames = 0;
    bool m_drawEveryStep;
};

}  // namespace screenharness
