// FLocalDatabase: the local cache of the world's catalogue, the database file "client.kavro" in
// the data folder. The first query opens it (a file that does not answer is deleted and made
// anew), then brings it up to the tables and rows of each template database ("config.db"): a
// table whose columns differ from the template's is dropped and recreated, and the template's
// rows replace local rows of the same key; a copy that fails on the way leaves nothing of it.
// Then it runs the statements of the world's local query requests one by one through the SQL
// database service, handing each outcome back.
//
// Threads: the thread that drives the world connection; no lock.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "World/Database/FSqlDatabaseService.h"

#include <vector>

class WorldRequest;

// One column as "PRAGMA table_info" describes it: name, type, notnull, dflt_value, pk.
struct TableColumnInfo {
    FString fields[5];
    bool operator==(const TableColumnInfo& other) const;
};

struct TableSchema {
    FString name;
    std::vector<TableColumnInfo> columns;
    FString creation;
    // The same number of columns, each of this schema equal to one of the other's (order,
    // names of tables and creation statements are not compared).
    bool sameColumns(const TableSchema& other) const;
};

class FLocalDatabase : public FBase {
public:
    FLocalDatabase() = default;
    ~FLocalDatabase();
    FLocalDatabase(const FLocalDatabase&) = delete;
    FLocalDatabase& operator=(const FLocalDatabase&) = delete;

    // Runs every statement of a query request (kind 0), opening the database first if needed.
    void execute(const FSharedPtr<WorldRequest>& request);

    // The data folder: a full path ending with a separator.
    void setDataFolder(const FString& folder) { m_dataFolder = folder; }
    void addTemplateDatabase(const FString& name) { m_templates.push_back(name); }

    // Opens and prepares the database when it is closed.
    void ensureOpen();
    // Closes an open database and opens the file `name` of the data folder; the engine error
    // "Can't open database: <path>" when it cannot.
    void open(const FString& name);
    bool isOpen() const { return static_cast<bool>(m_database); }
    const FString& fileName() const { return m_fileName; }

    // The tables of a database (without "sqlite_sequence").
    static std::vector<TableSchema> describeTables(FSqlDatabaseService& service,
                                                   const FSharedPtr<FSqlDatabase>& database);

private:
    void openOrRebuild();
    // Brings the database up to a template's tables and rows, all or nothing.
    void copyTemplate(const FString& name);
    // False when a row could not be read or written.
    bool copyRows(const FSharedPtr<FSqlDatabase>& from, const TableSchema& table);
    // The SQL service, held while the result lives; empty when none is published (no database
    // opens, every statement fails).
    static FServiceUse<FSqlDatabaseService> sql();

    FString m_fileName = u"client.kavro";
    FSharedPtr<FSqlDatabase> m_database;
    std::vector<FString> m_templates;
    FString m_dataFolder;
};
