/*
 * Creates screens by id from a fixed table: createScreen looks up the row and calls its maker. The
 * result can be an empty pointer, so callers must test it before use.
 */
#include "Agnostic/ScreenFactory.h"

#include "Utilities/FLog.h"


namespace {

// One row per screen id; a screen joins the game by giving its row a maker.
const ScreenFactory::Row k_screens[] = {
    {ScreenFactory::k_notice, "NoticeScreen", nullptr},
    {ScreenFactory::k_timeout, "TimeoutScreen", nullptr},
    {ScreenFactory::k_logos, "LogoScreen", nullptr},
    {ScreenFactory::k_game, "GameScreen", nullptr},
    {ScreenFactory::k_loading, "LoadingScreen", nullptr},
    {ScreenFactory::k_mainMenu, "MainMenuScreen", nullptr},
    {ScreenFactory::k_showIntro, "ShowIntroScreen", nullptr},
    {ScreenFactory::k_title, "TitleScreen", nullptr},
    {ScreenFactory::k_openingMovie, "OpeningMovieScreen", nullptr},
    {ScreenFactory::k_introMovie, "IntroMovieScreen", nullptr},
};

}  // namespace

// Compares ids one by one, so the table's order is free; of two rows with the same id the first
// would win.
std::optional<ScreenFactory::Row> ScreenFactory::row(std::int32_t id) {
    for (const Row& row : k_screens) {
        if (row.id == id) return row;
    }
    return std::nullopt;
}

FSharedPtr<FScreenBase> ScreenFactory::createScreen(std::int32_t id) {
    const std::optional<Row> found = row(id);
    if (!found) return FSharedPtr<FScreenBase>();
    // A listed screen without a maker is logged by name, whereas an unknown id returns empty
    // silently.
    if (!found->maker) {
        F_LOG(Warn) << "screen " << id << " (" << found->className << ") is not built yet";
        return FSharedPtr<FScreenBase>();
    }
    return found->maker();
}
