// A palette of the catalogue: its cached row and its web method.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

class PaletteQuery : public WorldTargetQuery<FKWPalette> {
public:
    PaletteQuery(WorldOperation* owner, FKWPalette& target, std::int32_t idPalette);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
};

class DimPalettesGetPaletteRequest : public WorldRecordRequest<FKWPalette> {
public:
    DimPalettesGetPaletteRequest(WorldOperation* owner, FKWPalette& target, std::int32_t idPalette);
    void parseAnswer(FSerializer& reader) override;
};

class PaletteStore : public WorldDbQuery {
public:
    PaletteStore(WorldOperation* owner, const FKWPalette& palette);
};
