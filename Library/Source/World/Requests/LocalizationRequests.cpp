/*
 * Moves localizations and translated strings between the cached tables, the web and memory. A
 * game's localizations are read from the cache or the web into the same kind of list, and both
 * paths finish by working out each resource's local folder. The rewriting queries delete the old
 * rows before inserting the new ones, between addBegin and addEnd. Texts are then read back per
 * language into a map keyed by string id.
 */
#include "World/Requests/LocalizationRequests.h"

#include "Utilities/FSerializer.h"
#include "World/Database/WorldResultSet.h"

LocalizationsSelectQuery::LocalizationsSelectQuery(WorldOperation* owner, std::int32_t idGame) : WorldDbQuery(owner) {
    // Being an inner join, this leaves out a localization whose resource has no row in
    // kw_dim_resources.
    addStatement(-1,
                 u"SELECT kw_dim_localizations.id_localization, kw_dim_localizations.id_game, "
                 u"kw_dim_localizations.id_resource, kw_dim_resources.file_prefix, kw_dim_resources.file_size, "
                 u"kw_dim_resources.file, kw_dim_resources.file_checksum, kw_dim_resources.id_type_resource FROM "
                 u"kw_dim_localizations  JOIN  kw_dim_resources ON (kw_dim_resources.id_resource = "
                 u"kw_dim_localizations.id_resource) WHERE kw_dim_localizations.id_game = ? OR "
                 u"kw_dim_localizations.id_game = -1 ORDER BY kw_dim_localizations.id_localization",
                 {idGame});
}

void LocalizationsSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    for (std::size_t r = 0; r < kept->rows.size(); ++r) {
        FKWLocalization localization;
        // The column numbers follow the select list, 0 to 7, so a change to one must be made in
        // the other.
        localization.id_localization = kept->integer(r, 0);
        localization.id_game = kept->integer(r, 1);
        localization.resource.id_resource = kept->integer(r, 2);
        localization.resource.file_prefix = kept->text(r, 3);
        localization.resource.file_size = kept->integer(r, 4);
        localization.resource.file_name = kept->text(r, 5);
        localization.resource.file_checksum = kept->text(r, 6);
        localization.resource.id_type_resource = kept->integer(r, 7);
        // The folder is no column but is derived by the resource itself, so it is asked for after
        // the resource's other fields are filled.
        localization.resource.localFolder = localization.resource.getLocalFolder();
        m_localizations.push_back(localization);
    }
}

DimLocalizationsGetListRequest::DimLocalizationsGetListRequest(WorldOperation* owner, std::int32_t idGame)
    : WorldWebRequest(u"dim_localizations_getList", owner, k_get, true) {
    addParameter(u"id_game", idGame);
}

void DimLocalizationsGetListRequest::parseAnswer(FSerializer& reader) {
    serializeLocalizationList(reader, m_localizations);
    // The folder is worked out here as in the cached read, so users of either list find
    // localFolder set.
    for (FKWLocalization& localization : m_localizations)
        localization.resource.localFolder = localization.resource.getLocalFolder();
}

LocalizationsDeleteQuery::LocalizationsDeleteQuery(WorldOperation* owner,
                                                   const std::list<FKWLocalization>& localizations)
    : WorldDbQuery(owner) {
    // Returning before addBegin means that no statement at all is queued, not even an empty
    // transaction.
    if (localizations.empty()) return;
    addBegin();
    // All deletes must precede all inserts. With two entries for game 4, a single loop would
    // delete the first entry's new row when it reached the second; repeating the delete in this
    // loop is harmless.
    for (const FKWLocalization& localization : localizations)
        addStatement(-1, u"DELETE FROM kw_dim_localizations WHERE id_game = ?;", {localization.id_game});
    for (const FKWLocalization& localization : localizations)
        addStatement(-1,
                     u"INSERT INTO kw_dim_localizations (id_localization, id_game, id_resource, date_creation, "
                     u"date_modif) VALUES (?, ?, ?, CURRENT_TIMESTAMP, NULL);",
                     {localization.id_localization, localization.id_game, localization.resource.id_resource});
    addEnd();
}

StringsDeleteQuery::StringsDeleteQuery(WorldOperation* owner, std::int32_t idGame,
                                       const std::vector<FKWString>& strings)
    : WorldDbQuery(owner) {
    addBegin();
    // Queued whatever the vector holds, so an empty one clears the game's strings.
    addStatement(-1, u"DELETE FROM kw_dim_strings WHERE id_game = ?;", {idGame});
    // One row is written per string and language: 3 strings with 2 translations each give 6
    // inserts. A string without translations leaves no row.
    for (const FKWString& text : strings)
        for (const FKWStringTranslation& language : text.list_languages)
            addStatement(-1,
                         u"INSERT INTO kw_dim_strings (id_string, name, string, id_language, id_game) VALUES (?, ?, ?, "
                         u"?, ?);",
                         {text.id, text.name, language.string, language.id_language, idGame});
    addEnd();
}

StringsSelectQuery::StringsSelectQuery(WorldOperation* owner, std::int32_t idLanguage) : WorldDbQuery(owner) {
    // The filter is the language alone, so the strings of every game in the table are returned.
    addStatement(-1, u"SELECT id_string, string FROM kw_dim_strings WHERE id_language = ? ORDER BY id_string ASC",
                 {idLanguage});
}

void StringsSelectQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) {
    const FSharedPtr<WorldResultSet> kept = rows;
    if (!requireRows(rows, false)) return;
    // Assignment through the map's index lets a later row replace an earlier one with the same
    // string id.
    for (std::size_t r = 0; r < kept->rows.size(); ++r) m_texts[kept->integer(r, 0)] = kept->text(r, 1);
}
