/*
 * Starts the application on the headless harness, with audio that remembers volumes, and gives the
 * interactive screen tests their input and lookup helpers.
 */
#include "InteractiveTesting.h"

#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Layouts/ScreenFolderService.h"
#include "Agnostic/Audio/SoundDirector.h"

namespace interactivetest {
namespace {

// The audio service is built before the application object (whose game model takes it) and
// goes after it.
struct AudioFirst {
    VolumeAudio audio;
};

// Bases are built from left to right and destroyed in reverse, so AudioFirst has to stay in front.
class AudibleApplication final : private AudioFirst, public GMRApplication {
public:
    explicit AudibleApplication(FScreenFactory* screens) : GMRApplication(screens, true) {}
};

}  // namespace

FSharedPtr<FScreenBase> PackScreens::createScreen(std::int32_t id) {
    if (id != GMRApplication::k_firstScreenId) return {};
    built = new PackScreen;
    return FSharedPtr<FScreenBase>::wrap(built);
}

PackTest::PackTest() {
    screenharness::Options options;
    options.makeApplication = [](FScreenFactory* screens) -> std::unique_ptr<FApplicationModule> {
        return std::make_unique<AudibleApplication>(screens);
    };
    m_harness = std::make_unique<screenharness::ScreenHarness>(m_screens, options);
    // Input reaches a screen after its two settle turns.
    m_harness->step();
    m_harness->step();
}

// Takes the harness down while the screen factory and the counting host still exist.
PackTest::~PackTest() { m_harness.reset(); }

std::int32_t PackTest::busVolume(std::int32_t group) {
    SoundDirector& director = application().gameModel().soundDirector();
    // The cast holds because VolumeAudio creates nothing but VolumeVoice objects. A voice that was
    // never given a volume answers -1.
    return static_cast<VolumeVoice&>(director.routeVoice(static_cast<SoundDirector::Group>(group))).last;
}

void PackTest::enter() {
    m_harness->keyDown(MessageQueueScreen::k_keyEnter);
    m_harness->keyUp(MessageQueueScreen::k_keyEnter);
    m_harness->step();
}

std::string PackTest::packText(std::int32_t id) {
    const FSharedPtr<FString> text = interactive::textOf(layouts::screenFolders().findById(id));
    // A missing text comes back as an empty string.
    return text ? text->toUtf8() : std::string();
}

}  // namespace interactivetest
