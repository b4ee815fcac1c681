// ScreenFactory: the game's screens by id (ScreenIds.h). The application module asks it once per id and caches
// what it gets. Every id of the game has a row in the table of ScreenFactory.cpp: the screen's
// class name and its maker; a row whose screen is not built yet has no maker, and asking for it
// logs and gives nothing (the current screen stays).
//
// Threads: the application thread.
#pragma once

#include "Agnostic/Screens/Interactive/ScreenIds.h"
#include "Modules/Graphics/FScreenFactory.h"

#include <cstdint>
#include <optional>

class ScreenFactory final : public FScreenFactory {
public:
    using Maker = FSharedPtr<FScreenBase> (*)();
    struct Row {
        std::int32_t id;
        const char* className;
        Maker maker;  // null while the screen is not built
    };

    // A new screen for the id; an empty handle for an id outside the table or a screen not built.
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override;

    // The table's row of the id, if any.
    static std::optional<Row> row(std::int32_t id);

    // The maker of a screen class built with no arguments.
    template <class Screen>
    static FSharedPtr<FScreenBase> make() {
        return FSharedPtr<FScreenBase>::wrap(new Screen());
    }
};
