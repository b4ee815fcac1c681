/*
 * Builds a SQLite database from a fixed list of table statements plus the caller's rows, and puts
 * it in place of an older one in a single step. writeWorldTemplate has runSql fill a temporary
 * file, flushes it, clears the old journal and renames the file over the target. The order
 * matters: the target is replaced only once the new content is complete and on the disk. Failures
 * come back as false, and the temporary files are then removed.
 */
#include "Writers/WorldTemplateWriter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <system_error>

namespace content {

namespace {

// Flushes a file or a folder to the disk; false when it could not.
bool flushToDisk(const std::filesystem::path& path) {
    // A folder can be opened for reading only, and fsync accepts such a descriptor, so one
    // function serves files and folders alike.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

}  // namespace

const std::vector<std::string>& worldTemplateTables() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The statements have no IF NOT EXISTS and fail on a database that already has
    // these tables.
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

// Opens no transaction of its own: when a statement fails, the effects of those already committed
// stay in the file.
bool runSql(const std::filesystem::path& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.string().c_str(), &db) == SQLITE_OK;
    for (const std::string& statement : statements) {
        if (!ok) break;
        ok = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Reached on failure too, because sqlite3_open usually hands out a handle even when it fails;
    // closing a null one does nothing.
    sqlite3_close(db);
    return ok;
}

bool writeWorldTemplate(const std::filesystem::path& path, const std::vector<std::string>& rows) {
    // Written whole beside the template, flushed to the disk, then renamed over it: a write
    // stopped midway, or the machine stopping, leaves the previous template as it was.
    std::filesystem::path temporary = path;
    // Staying in the target's folder keeps both names on one file system, which the rename needs.
    // For "config.db" the names are "config.db.partial" and "config.db.partial-journal".
    temporary += ".partial";
    std::filesystem::path journal = temporary;
    journal += "-journal";
    // A journal beside the template belongs to an earlier write of the file it replaces: SQLite
    // would play it back into the new one.
    std::filesystem::path staleJournal = path;
    staleJournal += "-journal";
    // With an error code these calls report failures instead of throwing them; each call
    // overwrites the previous result.
    std::error_code error;
    // What a stopped write left goes first, its journal too (SQLite would play it back).
    std::filesystem::remove(journal, error);
    std::filesystem::remove(temporary, error);
    std::vector<std::string> statements = worldTemplateTables();
    // The rows come after the tables, since they may insert into them.
    statements.insert(statements.end(), rows.begin(), rows.end());
    // The flush has to succeed before the rename, or a machine stopping could leave the template's
    // name on content that never reached the disk.
    if (runSql(temporary, statements) && flushToDisk(temporary)) {
        std::filesystem::remove(staleJournal, error);
        // Asks again rather than relying on the removal's result: a journal that was never there
        // is fine, but one still present, or a check that fails, stops the replacement.
        if (!std::filesystem::exists(staleJournal, error) && !error) {
            std::filesystem::rename(temporary, path, error);
            if (!error) {
                // Flushing the folder makes the rename itself last. Its result is not used, as the
                // new template is already in place by then. A bare file name has no parent path,
                // so "." stands for its folder.
                flushToDisk(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
                return true;
            }
        }
    }
    // Every failure above ends here, so no partial file is kept for the next write to meet.
    std::filesystem::remove(journal, error);
    std::filesystem::remove(temporary, error);
    return false;
}

}  // namespace content
