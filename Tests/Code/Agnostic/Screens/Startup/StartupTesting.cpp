/*
 * Makes start-up screens by id and sets up the harness that tests run them in. The table maps each
 * id to a function that makes a new screen, and createScreen records what it made so that
 * lastBuilt and moviePlayback can find it by id. The table outlives each harness, so rows taken
 * out with remove stay out after a rebuild.
 */
#include "Code/Agnostic/Screens/Startup/StartupTesting.h"

#include "Agnostic/Screens/Startup/LoadingScreen.h"
#include "Agnostic/Screens/Startup/LogoScreen.h"
#include "Agnostic/Screens/Startup/NoticeScreen.h"
#include "Agnostic/Screens/Startup/TimeoutScreen.h"
#include "Agnostic/Screens/Startup/TitleScreen.h"

#include <utility>

namespace startuptest {
namespace {

template <class Screen>
std::function<FScreenBase*()> row() {
    return [] { return static_cast<FScreenBase*>(new Screen); };
}

}  // namespace

StartupTable::StartupTable() {
    using namespace startup;
    m_rows = {{k_noticeScreen, row<NoticeScreen>()},
              {k_timeoutScreen, row<TimeoutScreen>()},
              {k_logoScreen, row<LogoScreen>()},
              {k_loadingScreen, row<LoadingScreen>()},
              {k_titleScreen, row<TitleScreen>()},
              {k_openingMovieScreen, row<OpeningMovieScreen>()},
              {k_introMovieScreen, row<IntroMovieScreen>()}};
}

FSharedPtr<FScreenBase> StartupTable::createScreen(std::int32_t id) {
    const auto found = m_rows.find(id);
    if (found == m_rows.end()) return {};
    FScreenBase* screen = found->second();
    // A plain pointer that owns nothing; a second build of the same id replaces it.
    m_built[id] = screen;
    return FSharedPtr<FScreenBase>::wrap(screen);
}

FScreenBase* StartupTable::lastBuilt(std::int32_t id) const {
    const auto found = m_built.find(id);
    return found == m_built.end() ? nullptr : found->second;
}

StartupTest::StartupTest() { rebuild(); }

StartupTest::~StartupTest() { m_harness.reset(); }

void StartupTest::rebuild(screenharness::Options options) {
    // Assigning alone would construct the new harness while the old one still lived.
    m_harness.reset();
    startup::setNextScreenId(k_mainMenuScreen);
    m_harness = std::make_unique<screenharness::ScreenHarness>(m_table, std::move(options));
}

const startup::MoviePlayback& StartupTest::moviePlayback(std::int32_t id) const {
    FScreenBase* screen = m_table.lastBuilt(id);
    // A null result here means another type; the reference cast below then throws std::bad_cast
    // unless it is the intro movie.
    if (auto* opening = dynamic_cast<startup::OpeningMovieScreen*>(screen)) return opening->playback();
    return dynamic_cast<startup::IntroMovieScreen&>(*screen).playback();
}

}  // namespace startuptest
