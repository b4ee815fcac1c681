/*
 * Tests how the local SQLite file client.kavro is made and brought in step with the template
 * config.db, and how batches of statements run on it. A test lays out the template, and sometimes
 * a local file, in a temporary folder and then opens the database through ensureOpen or by running
 * a query. What comes back is read in two ways: RowsQuery records the rows handed to a request,
 * and sqlRows reads the file by its path. The files must be in place before the first open, since
 * that is when they are compared and copied.
 */
#include "Library/World/WorldTesting.h"
#include "Support/EngineError.h"
#include "Support/Engine/WorldTemplate.h"
#include "World/Connection/FLocalDatabase.h"
#include "World/Database/FSqliteDatabaseService.h"
#include "World/Database/WorldResultSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::sqlRows;
using worldtesting::RecordingOperation;

// A query that keeps the rows of each statement as text.
class RowsQuery : public WorldDbQuery {
public:
    using WorldDbQuery::WorldDbQuery;
    // Turns a result into its tag, a colon and its rows, with | between cells and ; after each
    // row: tag 0 with the rows (1, 1001) and (2, 1002) becomes "0:1|1001;2|1002;".
    void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag) override {
        std::string text;
        for (std::size_t r = 0; r < rows->rows.size(); ++r) {
            for (std::size_t c = 0; c < rows->rows[r].size(); ++c)
                text += (c ? "|" : "") + rows->text(r, static_cast<std::int32_t>(c)).toUtf8();
            // The mark after each row tells a row with one empty cell, which leaves ";", from a
            // result without rows, which leaves nothing after the colon.
            text += ";";
        }
        seen.push_back(std::to_string(tag) + ":" + text);
        // Only the address is kept, to compare whether two statements were given the same object.
        // Nothing here keeps the result set alive, so the pointer must not be followed later.
        results.push_back(rows.get());
        WorldDbQuery::onRows(rows, tag);
    }
    std::vector<std::string> seen;
    std::vector<const WorldResultSet*> results;
};

// Gives each test an empty temporary folder and a database pointed at it. The template is
// registered by name before it exists, so a test can write config.db, or leave it out, before
// anything opens the database.
class LocalDatabaseTest : public EngineTest {
protected:
    LocalDatabaseTest() {
        // Joining an empty part to the path ends it with a separator, which marks it as a folder.
        m_database.setDataFolder(FString::fromUtf8((m_folder.path() / "").string()));
        m_database.addTemplateDatabase(u"config.db");
    }
    std::filesystem::path file(const char* name) const { return m_folder / name; }
    // A query the fixture keeps alive.
    RowsQuery& newQuery(WorldOperation& owner) {
        // The handle in m_kept owns the query, so the returned reference stays valid for the whole
        // test. When the vector grows it moves the handles, not the queries they point to.
        m_kept.push_back(FSharedPtr<WorldRequest>::wrap(new RowsQuery(&owner)));
        return static_cast<RowsQuery&>(*m_kept.back());
    }
    // Runs the query's statements; its status.
    std::int32_t run(RowsQuery& query) {
        // The database takes a shared handle, so the one that owns this query is found by address.
        // A query that did not come from newQuery matches none, and its status is returned without
        // a run.
        for (const FSharedPtr<WorldRequest>& handle : m_kept)
            if (handle.get() == &query) m_database.execute(handle);
        return query.m_status;
    }

    // Members are built in this order and destroyed in reverse, so the service is there before the
    // database and outlives it.
    FSqliteDatabaseService m_sql;
    testsupport::TempDir m_folder;
    FLocalDatabase m_database;
    RecordingOperation m_owner;
    // Declared last and therefore destroyed first: the queries point to m_owner and must go before
    // it does.
    std::vector<FSharedPtr<WorldRequest>> m_kept;
};

TEST_F(LocalDatabaseTest, TheFirstQueryCreatesTheFileFromTheTemplate) {
    ASSERT_TRUE(testsupport::writeWorldTemplate(file("config.db")));
    RowsQuery& query = newQuery(m_owner);
    query.addStatement(0, u"SELECT id_location, description FROM kw_dim_locations ORDER BY id_location;");
    query.addStatement(1, u"SELECT string FROM kw_dim_strings WHERE id_language = ?;", {2});
    query.addStatement(2, u"SELECT string FROM kw_dim_strings WHERE id_language = 1;");
    EXPECT_EQ(run(query), 0);
    // The third text is "2:;" and not "2:" because the row exists and its NULL string reads as
    // empty text.
    EXPECT_EQ(query.seen, (std::vector<std::string>{"0:1|1001;2|1002;", "1:L'été;", "2:;"}));
    // One result set for the whole request.
    EXPECT_EQ(query.results[0], query.results[2]);
    // Three statements in one request still finish the owner once.
    EXPECT_EQ(m_owner.finished, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(std::filesystem::exists(file("client.kavro")));
    EXPECT_EQ(sqlRows(file("client.kavro"), "SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
              (std::vector<std::string>{std::to_string(testsupport::worldTemplateTables().size())}));
    // SQLite adds sqlite_sequence itself when a table with AUTOINCREMENT is created, so its
    // absence shows that no local table was made with that keyword.
    EXPECT_EQ(sqlRows(file("client.kavro"), "SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'").size(),
              0u);
    // NULL stays NULL.
    EXPECT_EQ(sqlRows(file("client.kavro"), "SELECT string FROM kw_dim_strings WHERE id_language = 1"),
              (std::vector<std::string>{"NULL"}));
}

TEST_F(LocalDatabaseTest, ADamagedFileIsMadeAnew) {
    ASSERT_TRUE(testsupport::writeWorldTemplate(file("config.db")));
    testsupport::TempDir scratch;
    // 3000 letters j lack the header of an SQLite file, so the existing file cannot be read as a
    // database and has to be replaced before the query can count the template's two rows.
    std::filesystem::copy_file(scratch.write("junk", std::string(3000, 'j')), file("client.kavro"));
    RowsQuery& query = newQuery(m_owner);
    query.addStatement(-1, u"SELECT count(*) FROM kw_dim_milestones;");
    EXPECT_EQ(run(query), 0);
    EXPECT_EQ(query.seen, (std::vector<std::string>{"-1:2;"}));
}

TEST_F(LocalDatabaseTest, ChangedTablesAreRecreatedAndSameTablesKeepTheirRows) {
    ASSERT_TRUE(testsupport::writeWorldTemplate(file("config.db")));
    ASSERT_TRUE(testsupport::runSql(
        file("client.kavro"),
        {// Same columns in another order: kept, and the template's rows land in the right columns.
         "CREATE TABLE kw_dim_locations (description INTEGER, id_location INTEGER PRIMARY KEY)",
         "INSERT INTO kw_dim_locations VALUES (9009, 9)", "INSERT INTO kw_dim_locations VALUES (5555, 1)",
         // A column's type changed: dropped and made again from the template.
         "CREATE TABLE kw_dim_milestone_category (id_milestone_category INTEGER PRIMARY KEY, description TEXT)",
         "INSERT INTO kw_dim_milestone_category VALUES (7, 'local')",
         // A column more: dropped and made again.
         "CREATE TABLE kw_dim_silhouettes (id_silhouette INTEGER PRIMARY KEY, description INTEGER, "
         "date_creation TEXT, extra INTEGER)"}));
    m_database.ensureOpen();
    const auto kavro = file("client.kavro");
    // Row 1 is in both files and takes the template's 1001 in place of the local 5555, row 2 is
    // added, and row 9 stays because only the local table has it. Copying by position instead of
    // by column name would swap the two values.
    EXPECT_EQ(sqlRows(kavro, "SELECT id_location, description FROM kw_dim_locations ORDER BY id_location"),
              (std::vector<std::string>{"1|1001", "2|1002", "9|9009"}));
    // Local row 7 went with the dropped table; only the template's row is left.
    EXPECT_EQ(sqlRows(kavro, "SELECT * FROM kw_dim_milestone_category"), (std::vector<std::string>{"1|2001"}));
    EXPECT_EQ(sqlRows(kavro, "SELECT count(*) FROM pragma_table_info('kw_dim_silhouettes')"),
              (std::vector<std::string>{"3"}));
}

// A template table is kept only when the local table of its name has its columns: another local
// table with the same columns does not stand in for it.
TEST_F(LocalDatabaseTest, ATemplateTableWithAnotherTablesColumnsIsStillMade) {
    // The local file starts with the standard template tables, so kw_twin is the one table it
    // lacks when the database opens.
    ASSERT_TRUE(testsupport::runSql(file("client.kavro"), testsupport::worldTemplateTables()));
    ASSERT_TRUE(testsupport::writeWorldTemplate(
        file("config.db"), {"CREATE TABLE kw_twin (id_location INTEGER PRIMARY KEY, description INTEGER)",
                            "INSERT INTO kw_twin VALUES (4, 44)"}));
    m_database.ensureOpen();
    EXPECT_EQ(sqlRows(file("client.kavro"), "SELECT * FROM kw_twin"), (std::vector<std::string>{"4|44"}));
}

// A table name taken from the template ends up inside SQL text. This one holds a double quote and
// a whole DROP statement, so unless the quote is doubled the name would end early and the rest
// would run as SQL.
TEST_F(LocalDatabaseTest, TemplateNamesAreQuotedAndOnlyTableCreationsRun) {
    ASSERT_TRUE(testsupport::writeWorldTemplate(
        file("config.db"), {"CREATE TABLE \"odd\"\"name; DROP TABLE kw_dim_items\" (a INTEGER PRIMARY KEY, b TEXT)",
                            "INSERT INTO \"odd\"\"name; DROP TABLE kw_dim_items\" VALUES (1, 'x''y')"}));
    m_database.ensureOpen();
    const auto kavro = file("client.kavro");
    EXPECT_EQ(sqlRows(kavro, "SELECT * FROM \"odd\"\"name; DROP TABLE kw_dim_items\""),
              (std::vector<std::string>{"1|x'y"}));
    // A count of 0 needs the table to exist; had the DROP run, this query would fail instead.
    EXPECT_EQ(sqlRows(kavro, "SELECT count(*) FROM kw_dim_items"), (std::vector<std::string>{"0"}));
}

// The template's copy is kept whole or not at all: a row the local database refuses (its table
// has the template's columns and a rule of its own) leaves every table as it was before the copy.
TEST_F(LocalDatabaseTest, ATemplateCopyThatFailsLeavesTheDatabaseAsItWas) {
    ASSERT_TRUE(testsupport::writeWorldTemplate(file("config.db")));
    ASSERT_TRUE(testsupport::runSql(
        file("client.kavro"),
        {"CREATE TABLE kw_dim_locations (id_location INTEGER PRIMARY KEY, description INTEGER CHECK (description < "
         "1002))",
         "INSERT INTO kw_dim_locations VALUES (1, 5)",
         "CREATE TABLE kw_dim_milestone_category (id_milestone_category INTEGER PRIMARY KEY, description TEXT)",
         "INSERT INTO kw_dim_milestone_category VALUES (7, 'local')"}));
    // The template's row (1, 1001) passes the check and would replace 5, but (2, 1002) breaks it,
    // since 1002 is not below 1002. Seeing 1|5 afterwards proves that the first row was undone
    // too, and status 0 that the request still runs on the old contents.
    RowsQuery& query = newQuery(m_owner);
    query.addStatement(-1, u"SELECT id_location, description FROM kw_dim_locations;");
    EXPECT_EQ(run(query), 0);
    EXPECT_EQ(query.seen, (std::vector<std::string>{"-1:1|5;"}));
    const auto kavro = file("client.kavro");
    // This table's column type differs from the template's, so it would have been dropped and
    // remade. Row 7 shows that the rollback covers dropping and creating tables, not just rows.
    EXPECT_EQ(sqlRows(kavro, "SELECT * FROM kw_dim_milestone_category"), (std::vector<std::string>{"7|local"}));
    EXPECT_EQ(sqlRows(kavro, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (std::vector<std::string>{"kw_dim_locations", "kw_dim_milestone_category"}));
}

TEST_F(LocalDatabaseTest, AMissingTemplateIsReportedAndNotCreated) {
    const std::string shown = testsupport::engineError([&] { m_database.ensureOpen(); });
    EXPECT_EQ(shown, "Can't open database: " + (m_folder / "config.db").string());
    // SQLite creates a missing file by default when it opens one, so a wrong open mode would leave
    // an empty config.db behind.
    EXPECT_FALSE(std::filesystem::exists(file("config.db")));
}

// A data folder where the database cannot be made (here a file stands where the folder should
// be) is reported with the database's path, through the engine's error path.
TEST_F(LocalDatabaseTest, ADatabaseThatCannotBeMadeIsReported) {
    const std::filesystem::path blocker = m_folder.write("blocker", "a file, not a folder");
    // A database of its own, with no template registered, so the failure must come from the local
    // file and the message must name client.kavro.
    FLocalDatabase database;
    database.setDataFolder(FString::fromUtf8((blocker / "").string()));
    const std::string shown = testsupport::engineError([&] { database.ensureOpen(); });
    EXPECT_EQ(shown, "Can't open database: " + (blocker / "client.kavro").string());
    EXPECT_FALSE(database.isOpen());
}

TEST_F(LocalDatabaseTest, StatementsBindTheirValuesAndFailuresRollBack) {
    ASSERT_TRUE(testsupport::writeWorldTemplate(file("config.db")));
    // Pasted into the statement, this text would close the string and drop a table. Bound as a
    // value it is stored letter for letter, which the row read back below confirms.
    const FString hostile = u"x'); DROP TABLE kw_dim_items; --";
    RowsQuery& store = newQuery(m_owner);
    // addBegin and addEnd bracket the statements into one transaction, so they take effect
    // together or not at all.
    store.addBegin();
    store.addStatement(-1, u"DELETE FROM kw_dim_resources WHERE id_resource = ?", {5});
    store.addStatement(-1,
                       u"INSERT INTO kw_dim_resources (id_resource, file_prefix, file_size, file, file_checksum, "
                       u"id_type_resource) VALUES (?, ?, ?, ?, ?, ?)",
                       {5, hostile, 10, FString(u"a'b.png"), FSqlValue(), 1});
    store.addEnd();
    EXPECT_EQ(run(store), 0);
    const auto kavro = file("client.kavro");
    EXPECT_EQ(sqlRows(kavro, "SELECT file_prefix, file, file_checksum FROM kw_dim_resources"),
              (std::vector<std::string>{"x'); DROP TABLE kw_dim_items; --|a'b.png|NULL"}));
    EXPECT_EQ(sqlRows(kavro, "SELECT count(*) FROM kw_dim_items"), (std::vector<std::string>{"0"}));

    // A failing statement inside the batch: nothing of the batch stays, status 8, one notice.
    RecordingOperation owner;
    RowsQuery& failing = newQuery(owner);
    failing.addBegin();
    // This delete succeeds before the next statement fails, so the row stored above survives only
    // if the batch is rolled back.
    failing.addStatement(0, u"DELETE FROM kw_dim_resources");
    failing.addStatement(1, u"INSERT INTO no_such_table VALUES (1)");
    failing.addStatement(2, u"INSERT INTO kw_dim_locations VALUES (3, 3)");
    failing.addEnd();
    EXPECT_EQ(run(failing), 8);
    EXPECT_EQ(owner.finished, (std::vector<std::int32_t>{8}));
    EXPECT_EQ(sqlRows(kavro, "SELECT count(*) FROM kw_dim_resources"), (std::vector<std::string>{"1"}));
    // Still the template's two rows: the insert after the failing statement left nothing behind
    // either.
    EXPECT_EQ(sqlRows(kavro, "SELECT count(*) FROM kw_dim_locations"), (std::vector<std::string>{"2"}));

    // A text of two statements is refused as a whole.
    RecordingOperation twice;
    RowsQuery& two = newQuery(twice);
    two.addStatement(-1, u"DELETE FROM kw_dim_locations; DELETE FROM kw_dim_strings");
    EXPECT_EQ(run(two), 8);
    // Both rows remain, so even the first, valid half of the text did not run.
    EXPECT_EQ(sqlRows(kavro, "SELECT count(*) FROM kw_dim_locations"), (std::vector<std::string>{"2"}));
}

}  // namespace
