/*
 * Builds a small SQLite database for tests and reads it back as text. The writer deletes any old
 * file, takes a copy of the shared table definitions, appends its own seed rows and then the
 * caller's extra statements, and passes the whole list to the statement runner. The runner opens
 * the file, executes the list in order and closes it again, so no connection outlives a call. The
 * reader opens its own read-only connection, which lets a test check a file after the code under
 * test has changed it.
 */
#include "Support/WorldTemplate.h"

#include <sqlite3.h>

namespace testsupport {

// The list is built on the first call and the same object is returned afterwards, so callers that
// want to add statements must copy it. The statements have no IF NOT EXISTS, so running them on a
// file that already holds one of these tables fails.
const std::vector<std::string>& worldTemplateTables() {
    static const std::vector<std::string> tables = {
        "CREATE TABLE kw_dim_items (id_item INTEGER PRIMARY KEY, id_model INTEGER, id_store INTEGER, "
        "id_item_category INTEGER, id_brand INTEGER, context INTEGER, name INTEGER, id_sex INTEGER, "
        "id_silhouette INTEGER, id_rarity INTEGER, id_game INTEGER, date_start TEXT, date_end TEXT)",
        "CREATE TABLE kw_rel_items_resources (id_item INTEGER, id_resource INTEGER, PRIMARY KEY (id_item, "
        "id_resource))",
        "CREATE TABLE kw_rel_item_palettes (id_item INTEGER, id_palette INTEGER, PRIMARY KEY (id_item, id_palette))",
        "CREATE TABLE kw_dim_default_items (id_game INTEGER, id_sex INTEGER, id_item INTEGER, flag_isinventory "
        "INTEGER, "
        "PRIMARY KEY (id_game, id_sex, id_item, flag_isinventory))",
        "CREATE TABLE kw_dim_resources (id_resource INTEGER PRIMARY KEY, file_prefix TEXT, file_size INTEGER, file "
        "TEXT, "
        "file_checksum TEXT, id_type_resource INTEGER)",
        "CREATE TABLE kw_dim_default_resources (id_game INTEGER, id_type_default INTEGER, id_resource INTEGER, "
        "PRIMARY KEY (id_game, id_type_default, id_resource))",
        "CREATE TABLE kw_dim_palettes (id_palette INTEGER PRIMARY KEY, id_type_palette INTEGER, id_palette_resource "
        "INTEGER, red INTEGER, green INTEGER, blue INTEGER, id_skin_color INTEGER)",
        "CREATE TABLE kw_dim_silhouettes (id_silhouette INTEGER PRIMARY KEY, description INTEGER, date_creation TEXT)",
        "CREATE TABLE kw_dim_localizations (id_localization INTEGER PRIMARY KEY, id_game INTEGER, id_resource INTEGER, "
        "date_creation TEXT, date_modif TEXT)",
        "CREATE TABLE kw_dim_strings (id_string INTEGER, name TEXT, string TEXT, id_language INTEGER, id_game INTEGER, "
        "PRIMARY KEY (id_string, id_language))",
        "CREATE TABLE kw_dim_attributes (id_attribute INTEGER PRIMARY KEY, id_type_attribute INTEGER, id_sex INTEGER, "
        "description INTEGER)",
        "CREATE TABLE kw_rel_attribute_resources (id_attribute INTEGER, id_resource INTEGER, "
        "PRIMARY KEY (id_attribute, id_resource))",
        "CREATE TABLE kw_rel_attribute_palettes (id_attribute INTEGER, id_palette INTEGER, "
        "PRIMARY KEY (id_attribute, id_palette))",
        "CREATE TABLE kw_dim_default_attributes (id_game INTEGER, id_sex INTEGER, id_attribute INTEGER, "
        "PRIMARY KEY (id_game, id_sex, id_attribute))",
        "CREATE TABLE kw_rel_avatar_context_attitudes_resources (id_attitude INTEGER, id_avatar_context INTEGER, "
        "id_sex INTEGER, id_resource INTEGER, PRIMARY KEY (id_attitude, id_avatar_context, id_sex, id_resource))",
        "CREATE TABLE kw_dim_locations (id_location INTEGER PRIMARY KEY, description INTEGER)",
        "CREATE TABLE kw_dim_milestones (id_milestone INTEGER PRIMARY KEY, id_milestoneCategory INTEGER, id_game "
        "INTEGER)",
        "CREATE TABLE kw_dim_milestone_category (id_milestone_category INTEGER PRIMARY KEY, description INTEGER)",
        "CREATE TABLE kw_rel_milestone_usr (id_milestone INTEGER, id_user INTEGER, id_milestone_status INTEGER, "
        "PRIMARY KEY (id_milestone, id_user))",
    };
    return tables;
}

// Without a BEGIN in the list, each statement commits on its own: when the third fails, the
// effects of the first two stay in the file.
bool runSql(const std::filesystem::path& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.string().c_str(), &db) == SQLITE_OK;
    for (const std::string& statement : statements) {
        if (!ok) break;
        ok = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // SQLite usually hands back a handle even when opening fails, so the close runs on that path
    // too; closing a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

// A failed open or a query that does not compile gives an empty result, just like a query that
// matches nothing. Only the first statement in the query text is run.
std::vector<std::string> sqlRows(const std::filesystem::path& path, const std::string& query) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Read-only mode keeps a wrong path from creating an empty database.
    if (sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        // Anything other than a row ends the loop, an error included, so rows read before the
        // error are still returned.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // The second seeded string row, selected whole, becomes "1|String_Hello|NULL|1|1".
                // A cell that holds the text NULL looks the same as a real NULL.
                if (c) row += "|";
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row += text ? text : "NULL";
            }
            rows.push_back(row);
        }
    }
    // The statement must go before the connection, because sqlite3_close refuses to close while a
    // statement is still open. Both calls accept null.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

bool writeWorldTemplate(const std::filesystem::path& path, const std::vector<std::string>& extra) {
    std::error_code error;
    // The error code overload keeps a failed removal from throwing, and its result is not looked
    // at: if an old template stays in place, its tables make the first CREATE TABLE fail and the
    // function returns false.
    std::filesystem::remove(path, error);
    std::vector<std::string> statements = worldTemplateTables();
    // The two string rows share id 1 and differ in language (2 and 1), which the two-column key
    // allows; the second has a NULL text. The doubled quote is SQL's escape for a single one.
    for (const char* row : {
             "INSERT INTO kw_dim_locations VALUES (1, 1001)",
             "INSERT INTO kw_dim_locations VALUES (2, 1002)",
             "INSERT INTO kw_dim_milestone_category VALUES (1, 2001)",
             "INSERT INTO kw_dim_milestones VALUES (10, 1, 1)",
             "INSERT INTO kw_dim_milestones VALUES (11, 1, 1)",
             "INSERT INTO kw_dim_strings VALUES (1, 'String_Hello', 'L''été', 2, 1)",
             "INSERT INTO kw_dim_strings VALUES (1, 'String_Hello', NULL, 1, 1)",
         })
        statements.emplace_back(row);
    // Extra statements see the finished tables and seed rows, so they can alter either, but
    // inserting an id already used above, such as location 1, breaks the primary key and makes the
    // call return false.
    statements.insert(statements.end(), extra.begin(), extra.end());
    return runSql(path, statements);
}

}  // namespace testsupport
