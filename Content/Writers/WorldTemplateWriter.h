// The template world database shipped beside the program ("config.db"): every table of the
// local world catalogue with its columns, and whatever rows the caller gives. The local world
// database brings itself up to these tables and rows when it opens (FLocalDatabase). The content
// builder writes the program's template; tests write theirs with rows of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace content {

// The template's file name, as the world module names it.
constexpr const char* k_worldTemplateFileName = "config.db";

// The creation statements of the template's tables, in order.
const std::vector<std::string>& worldTemplateTables();
// Writes the template anew at `path`: the tables, then `rows` (any statements) in order, into a
// temporary file beside it (`path` + ".partial") that is flushed to the disk and then replaces
// it; a journal an earlier write left beside `path` (`path` + "-journal") goes first. False, and
// `path` left as it was, when the file could not be written, a statement failed or that journal
// could not be removed.
bool writeWorldTemplate(const std::filesystem::path& path, const std::vector<std::string>& rows = {});
// Runs statements on a database file (made when missing); false at the first failure.
bool runSql(const std::filesystem::path& path, const std::vector<std::string>& statements);

}  // namespace content
