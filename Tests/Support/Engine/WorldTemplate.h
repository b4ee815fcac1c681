// The template world database "config.db" for tests: the program's template (the content
// writer's tables) with a few rows of the tables only the template fills (milestones, their
// categories, locations, strings). `extra` statements run afterwards (more rows, a changed
// table). No binary template is committed: tests make theirs with this.
#pragma once

#include "Writers/WorldTemplateWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

using content::runSql;
using content::worldTemplateTables;

// False when the file could not be written.
bool writeWorldTemplate(const std::filesystem::path& path, const std::vector<std::string>& extra = {});
// The rows of one query, every cell as text ("NULL" for NULL), cells separated by "|".
std::vector<std::string> sqlRows(const std::filesystem::path& path, const std::string& query);

}  // namespace testsupport
