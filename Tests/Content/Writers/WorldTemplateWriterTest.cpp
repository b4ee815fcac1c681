#include "Support/Engine/ModuleTesting.h"
#include "Support/Engine/WorldTemplate.h"
#include "Support/TestEnvironment.h"
#include "World/Connection/FLocalDatabase.h"
#include "World/Database/FSqliteDatabaseService.h"
#include "World/Requests/WorldOperation.h"
#include "World/Requests/WorldRequest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class WorldTemplateFile : public EngineTest {};

// The world's local database opens from the template the builder puts beside the program, as
// the world module opens it (data folder = the program's folder, template "config.db").
TEST_F(WorldTemplateFile, TheProgramsTemplateBesideThePackGivesTheLocalDatabaseEveryTable) {
    const std::filesystem::path shipped = std::filesystem::path(GLINTMOOR_PACK_DIR) / content::k_worldTemplateFileName;
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    testsupport::TempDir folder;
    std::filesystem::copy_file(shipped, folder.path() / "config.db");

    FSqliteDatabaseService sql;
    FLocalDatabase database;
    database.setDataFolder(FString::fromUtf8((folder.path() / "").string()));
    database.addTemplateDatabase(u"config.db");
    WorldOperation owner;
    auto* query = new WorldDbQuery(&owner);
    const auto handle = FSharedPtr<WorldRequest>::wrap(query);
    query->addStatement(0, u"SELECT count(*) FROM kw_dim_milestones;");
    query->addStatement(1, u"SELECT count(*) FROM kw_dim_items;");
    database.execute(handle);
    EXPECT_EQ(query->m_status, 0);
    EXPECT_TRUE(query->done());
    EXPECT_EQ(
        testsupport::sqlRows(folder.path() / "client.kavro", "SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
        (std::vector<std::string>{std::to_string(content::worldTemplateTables().size())}));
}

// A write that fails midway (a failed statement, as a build stopped there) leaves the previous
// template whole; a temporary file left by a stopped build is written over.
TEST(WorldTemplateWriter, WritesTheTablesThenTheRowsAndAFailedWriteLeavesThePreviousTemplate) {
    testsupport::TempDir folder;
    const std::filesystem::path path = folder.path() / "config.db";
    ASSERT_TRUE(content::writeWorldTemplate(path, {"INSERT INTO kw_dim_locations VALUES (7, 70)"}));
    EXPECT_EQ(testsupport::sqlRows(path, "SELECT * FROM kw_dim_locations"), (std::vector<std::string>{"7|70"}));
    EXPECT_FALSE(content::writeWorldTemplate(path, {"INSERT INTO no_such_table VALUES (1)"}));
    EXPECT_EQ(testsupport::sqlRows(path, "SELECT * FROM kw_dim_locations"), (std::vector<std::string>{"7|70"}));
    folder.write("config.db.partial", "a build stopped here");
    ASSERT_TRUE(content::writeWorldTemplate(path));  // written anew: the row is gone
    EXPECT_TRUE(testsupport::sqlRows(path, "SELECT * FROM kw_dim_locations").empty());
    EXPECT_EQ(testsupport::sqlRows(path, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
              (std::vector<std::string>{std::to_string(content::worldTemplateTables().size())}));
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), "config.db");
}

// A journal of the previous template left beside it (a write of it stopped midway) would be
// played back into the new template when it is next opened: it goes before the new one is put
// in place.
TEST(WorldTemplateWriter, AJournalLeftBesideThePreviousTemplateGoesBeforeTheNewOneIsPutInPlace) {
    testsupport::TempDir folder;
    const std::filesystem::path path = folder.path() / "config.db";
    std::vector<std::string> previous;
    for (int id = 1; id <= 200; ++id)
        previous.push_back("INSERT INTO kw_dim_locations VALUES (" + std::to_string(id) + ", " + std::to_string(id) +
                           ")");
    ASSERT_TRUE(content::writeWorldTemplate(path, previous));
    // A write of the previous template under way: its journal, as a stop would leave it.
    std::filesystem::path journalPath = path;
    journalPath += "-journal";
    std::string journal;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN; DELETE FROM kw_dim_locations;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        std::ifstream in(journalPath, std::ios::binary);
        journal.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_FALSE(journal.empty());
    folder.write("config.db-journal", journal);

    ASSERT_TRUE(content::writeWorldTemplate(path, {"INSERT INTO kw_dim_locations VALUES (8, 80)"}));
    EXPECT_FALSE(std::filesystem::exists(journalPath));
    EXPECT_EQ(testsupport::sqlRows(path, "SELECT * FROM kw_dim_locations"), (std::vector<std::string>{"8|80"}));
    EXPECT_EQ(testsupport::sqlRows(path, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
}

}  // namespace
