#include "Agnostic/ScreenFactory.h"

#include "Agnostic/Screens/Startup/LoadingScreen.h"
#include "Agnostic/Screens/Startup/MovieScreens.h"
#include "Agnostic/Screens/Startup/TimedScreens.h"
#include "Agnostic/Screens/Startup/TitleScreen.h"

#include "Utilities/FLog.h"

namespace {

// One row per screen id; a screen joins the game by giving its row a maker.
const ScreenFactory::Row k_screens[] = {
    {ScreenFactory::k_notice, "NoticeScreen", &ScreenFactory::make<startup::NoticeScreen>},
    {ScreenFactory::k_timeout, "TimeoutScreen", &ScreenFactory::make<startup::TimeoutScreen>},
    {ScreenFactory::k_logos, "LogoScreen", &ScreenFactory::make<startup::LogoScreen>},
    {ScreenFactory::k_game, "GameScreen", nullptr},
    {ScreenFactory::k_loading, "LoadingScreen", &ScreenFactory::make<startup::LoadingScreen>},
    {ScreenFactory::k_mainMenu, "MainMenuScreen", nullptr},
    {ScreenFactory::k_showIntro, "ShowIntroScreen", nullptr},
    {ScreenFactory::k_title, "TitleScreen", &ScreenFactory::make<startup::TitleScreen>},
    {ScreenFactory::k_openingMovie, "OpeningMovieScreen", &ScreenFactory::make<startup::OpeningMovieScreen>},
    {ScreenFactory::k_introMovie, "IntroMovieScreen", &ScreenFactory::make<startup::IntroMovieScreen>},
};

}  // namespace

std::optional<ScreenFactory::Row> ScreenFactory::row(std::int32_t id) {
    for (const Row& row : k_screens) {
        if (row.id == id) return row;
    }
    return std::nullopt;
}

FSharedPtr<FScreenBase> ScreenFactory::createScreen(std::int32_t id) {
    const std::optional<Row> found = row(id);
    if (!found) return FSharedPtr<FScreenBase>();
    if (!found->maker) {
        F_LOG(Warn) << "screen " << id << " (" << found->className << ") is not built yet";
        return FSharedPtr<FScreenBase>();
    }
    return found->maker();
}
