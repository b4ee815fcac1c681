// The SQL database service (the engine's SQL slot): opens database files and runs single SQL
// statements on them with values bound to their "?" places. A database object carries the status
// of its last statement (0: success). FSqliteDatabaseService provides it over SQLite.
//
// Threads: a database is used by one thread at a time (the thread that drives the world
// connection).
#pragma once

#include "Utilities/FEngineServices.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "World/Database/FSqlValue.h"

#include <cstdint>
#include <vector>

class WorldResultSet;

class FSqlDatabase {
public:
    virtual ~FSqlDatabase() = default;
    std::int32_t m_status = 0;
};

class FSqlDatabaseService : public FEngineInterface {
public:
    FSqlDatabaseService() : FEngineInterface(FEngineServices::k_slotSqlDatabase) {}

    // The handle holds a database afterwards if and only if the file is open. A missing file is
    // created, unless `readOnly`.
    virtual void open(const FString& path, FSharedPtr<FSqlDatabase>& handle, bool readOnly = false) = 0;
    // One statement without rows.
    virtual void execute(const FString& sql, const std::vector<FSqlValue>& values,
                         const FSharedPtr<FSqlDatabase>& database) = 0;
    // One statement; its rows replace those of the result set. A text holding more than one
    // statement fails without running.
    virtual void query(const FString& sql, const std::vector<FSqlValue>& values, WorldResultSet& rows,
                       const FSharedPtr<FSqlDatabase>& database) = 0;
    // Closes the database; the handle becomes empty.
    virtual void close(FSharedPtr<FSqlDatabase>& handle) = 0;
};

// An SQL identifier between double quotes, every double quote inside doubled.
FString quoteSqlIdentifier(const FString& name);
