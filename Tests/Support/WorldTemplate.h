// Writes the template world database "config.db" for tests: every table of the local world
// catalogue with its columns, and a few rows of the tables only the template fills (milestones,
// their categories, locations, strings). `extra` statements run afterwards (more rows, a changed
// table). No binary template is committed: tests make theirs with this.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The creation statements of the template's tables, in order.
const std::vector<std::string>& worldTemplateTables();
// False when the file could not be written.
bool writeWorldTemplate(const std::filesystem::path& path, const std::vector<std::string>& extra = {});
// Runs statements on a database file (made when missing); false at the first failure.
bool runSql(const std::filesystem::path& path, const std::vector<std::string>& statements);
// The rows of one query, every cell as text ("NULL" for NULL), cells separated by "|".
std::vector<std::string> sqlRows(const std::filesystem::path& path, const std::string& query);

}  // namespace testsupport
