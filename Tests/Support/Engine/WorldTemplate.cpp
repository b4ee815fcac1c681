#include "Support/Engine/WorldTemplate.h"

#include <sqlite3.h>

namespace testsupport {

std::vector<std::string> sqlRows(const std::filesystem::path& path, const std::string& query) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (c) row += "|";
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row += text ? text : "NULL";
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

bool writeWorldTemplate(const std::filesystem::path& path, const std::vector<std::string>& extra) {
    std::vector<std::string> rows = {
        "INSERT INTO kw_dim_locations VALUES (1, 1001)",
        "INSERT INTO kw_dim_locations VALUES (2, 1002)",
        "INSERT INTO kw_dim_milestone_category VALUES (1, 2001)",
        "INSERT INTO kw_dim_milestones VALUES (10, 1, 1)",
        "INSERT INTO kw_dim_milestones VALUES (11, 1, 1)",
        "INSERT INTO kw_dim_strings VALUES (1, 'String_Hello', 'L''été', 2, 1)",
        "INSERT INTO kw_dim_strings VALUES (1, 'String_Hello', NULL, 1, 1)",
    };
    rows.insert(rows.end(), extra.begin(), extra.end());
    return content::writeWorldTemplate(path, rows);
}

}  // namespace testsupport
