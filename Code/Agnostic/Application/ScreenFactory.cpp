/*
 * Turns a screen id into a new screen object through one constant table. createScreen gets the row
 * from row() and calls its maker, which allocates the screen and wraps it in a shared handle.
 * Nothing is cached here, so asking twice for an id builds two screens.
 */
#include "Agnostic/Application/ScreenFactory.h"

#include "Agnostic/Screens/Menus/MainMenuScreen.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Agnostic/Screens/Show/ShowIntroScreen.h"
#include "Agnostic/Screens/Startup/LoadingScreen.h"
#include "Agnostic/Screens/Startup/IntroMovieScreen.h"
#include "Agnostic/Screens/Startup/OpeningMovieScreen.h"
#include "Agnostic/Screens/Startup/LogoScreen.h"
#include "Agnostic/Screens/Startup/NoticeScreen.h"
#include "Agnostic/Screens/Startup/TimeoutScreen.h"
#include "Agnostic/Screens/Startup/TitleScreen.h"

#include "Utilities/FLog.h"

namespace {

// One row per screen id; a screen joins the game by giving its row a maker.
const ScreenFactory::Row k_screens[] = {
    {k_noticeScreen, "NoticeScreen", &ScreenFactory::make<startup::NoticeScreen>},
    {k_timeoutScreen, "TimeoutScreen", &ScreenFactory::make<startup::TimeoutScreen>},
    {k_logoScreen, "LogoScreen", &ScreenFactory::make<startup::LogoScreen>},
    {k_gameScreen, "GameScreen", &ScreenFactory::make<GameScreen>},
    {k_loadingScreen, "LoadingScreen", &ScreenFactory::make<startup::LoadingScreen>},
    {k_mainMenuScreen, "MainMenuScreen", &ScreenFactory::make<MainMenuScreen>},
    {k_showIntroScreen, "ShowIntroScreen", &ScreenFactory::make<ShowIntroScreen>},
    {k_titleScreen, "TitleScreen", &ScreenFactory::make<startup::TitleScreen>},
    {k_openingMovieScreen, "OpeningMovieScreen", &ScreenFactory::make<startup::OpeningMovieScreen>},
    {k_introMovieScreen, "IntroMovieScreen", &ScreenFactory::make<startup::IntroMovieScreen>},
};

}  // namespace

// Scans from the top and returns a copy of the first match, so ids must be unique: a second row
// with the same id would never be found.
std::optional<ScreenFactory::Row> ScreenFactory::row(std::int32_t id) {
    for (const Row& row : k_screens) {
        if (row.id == id) return row;
    }
    return std::nullopt;
}

FSharedPtr<FScreenBase> ScreenFactory::createScreen(std::int32_t id) {
    const std::optional<Row> found = row(id);
    // An unknown id gives an empty handle silently; only a known row without a maker is logged
    // below.
    if (!found) return FSharedPtr<FScreenBase>();
    if (!found->maker) {
        F_LOG(Warn) << "screen " << id << " (" << found->className << ") is not built yet";
        return FSharedPtr<FScreenBase>();
    }
    // The maker takes no arguments, so a screen listed in the table needs a default constructor.
    return found->maker();
}
