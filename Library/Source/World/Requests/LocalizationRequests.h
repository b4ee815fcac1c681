// The localizations of a game (cached rows and web method) and the localized strings read from
// their files.
//
// Threads: as every request (WorldRequest.h).
#pragma once

#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldRequest.h"

#include <list>
#include <map>
#include <vector>

// The localizations of a game and of every game (-1), by id, with their files' descriptions.
class LocalizationsSelectQuery : public WorldDbQuery {
public:
    LocalizationsSelectQuery(WorldOperation* owner, std::int32_t idGame);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::list<FKWLocalization> m_localizations;
};

class DimLocalizationsGetListRequest : public WorldWebRequest {
public:
    DimLocalizationsGetListRequest(WorldOperation* owner, std::int32_t idGame);
    void parseAnswer(FSerializer& reader) override;
    std::list<FKWLocalization> m_localizations;
};

// Replaces the rows of every game the list names; an empty list writes nothing.
class LocalizationsDeleteQuery : public WorldDbQuery {
public:
    LocalizationsDeleteQuery(WorldOperation* owner, const std::list<FKWLocalization>& localizations);
};

// Replaces the strings of a game by those read from one file.
class StringsDeleteQuery : public WorldDbQuery {
public:
    StringsDeleteQuery(WorldOperation* owner, std::int32_t idGame, const std::vector<FKWString>& strings);
};

// The texts of one language by string id, in ascending order (rows required).
class StringsSelectQuery : public WorldDbQuery {
public:
    StringsSelectQuery(WorldOperation* owner, std::int32_t idLanguage);
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override;
    std::map<std::int32_t, FString> m_texts;
};
