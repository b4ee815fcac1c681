/*
 * Lets tests run the start-up screens without the full game. A table maps each screen id to a
 * function that builds the screen, and the harness receives that table to create screens from. An
 * adapter passes the layouts' folder, object and click requests on to the engine's screen module.
 * The fixture installs the adapter before it makes a harness and takes it out only after the
 * harness is gone.
 */
#include "Code/Startup/StartupTesting.h"

#include "Agnostic/Screens/Startup/LoadingScreen.h"
#include "Agnostic/Screens/Startup/TimedScreens.h"
#include "Agnostic/Screens/Startup/TitleScreen.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FScreenObjectTable.h"
#include "Modules/FScreenModule.h"

namespace startuptest {
namespace {

// The layouts' view of the engine's screen module.
class PackFolders final : public layouts::ScreenFolderService {
public:
    void loadScreenFolder(FScreen* owner, std::int32_t folder, std::int32_t count, std::int32_t language,
                          bool reload) override {
        screens().loadScreenFolder(owner, folder, count, language, reload);
    }
    void unloadScreenFolder(std::int32_t folder) override { screens().unloadScreenFolder(folder); }
    layouts::ObjectHandle findById(std::int32_t id) override {
        const FScreenObject found = findScreenObjectById(*screens().getObjectTable(), id);
        // The asset wins when the found object has one, and otherwise the text is used; with
        // neither, the handle comes back empty.
        FSharedPtrHolder* holder = found.asset ? found.asset.holder() : found.text.holder();
        if (!holder) return {};
        holder->addRef();
        return layouts::ObjectHandle::fromHolder(holder);
    }
    layouts::WidgetHandle findByKey(std::uint32_t key) override {
        return findScreenWidgetById(*screens().getObjectTable(), key);
    }
    bool bindClick(FSceneObject2D& widget, const layouts::ClickDelegate& click) override {
        auto* button = dynamic_cast<FButtonWidget*>(&widget);
        if (!button) return false;
        // The button gets the address of the caller's delegate, so that object must stay alive for
        // as long as the button may use it.
        button->setOnClick(&click);
        return true;
    }
    void refreshText(FScreen&) override {}

private:
    static FScreenService& screens() { return *getService<FScreenService>(FEngine::k_slotScreens); }
};

PackFolders g_packFolders;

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
    // A plain pointer that owns nothing: a later screen with the same id replaces it, and it is
    // usable only while a shared pointer keeps the screen alive.
    m_built[id] = screen;
    return FSharedPtr<FScreenBase>::wrap(screen);
}

FScreenBase* StartupTable::lastBuilt(std::int32_t id) const {
    const auto found = m_built.find(id);
    return found == m_built.end() ? nullptr : found->second;
}

StartupTest::StartupTest() {
    layouts::installScreenFolders(&g_packFolders);
    rebuild();
}

StartupTest::~StartupTest() {
    m_harness.reset();
    layouts::installScreenFolders(nullptr);
}

void StartupTest::rebuild() {
    // The old harness goes first; assigning the new one directly would construct it while the old
    // one still existed.
    m_harness.reset();
    startup::setNextScreenId(startup::k_mainMenuScreen);
    m_harness = std::make_unique<screenharness::ScreenHarness>(m_table);
}

const startup::MoviePlayback& StartupTest::moviePlayback(std::int32_t id) const {
    FScreenBase* screen = m_table.lastBuilt(id);
    if (auto* opening = dynamic_cast<startup::OpeningMovieScreen*>(screen)) return opening->playback();
    // The id must be that of a movie screen already built; the reference cast throws for a screen
    // of another type.
    return dynamic_cast<startup::IntroMovieScreen&>(*screen).playback();
}

}  // namespace startuptest
