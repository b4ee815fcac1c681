// FSqliteDatabaseService: the SQL database service over the embedded SQLite library. Every
// statement is prepared and its values bound; texts with more than one statement are refused.
// It publishes itself into the SQL slot while it lives.
#pragma once

#include "World/Database/FSqlDatabaseService.h"

class FSqliteDatabaseService final : public FSqlDatabaseService {
public:
    void open(const FString& path, FSharedPtr<FSqlDatabase>& handle, bool readOnly = false) override;
    void execute(const FString& sql, const std::vector<FSqlValue>& values,
                 const FSharedPtr<FSqlDatabase>& database) override;
    void query(const FString& sql, const std::vector<FSqlValue>& values, WorldResultSet& rows,
               const FSharedPtr<FSqlDatabase>& database) override;
    void close(FSharedPtr<FSqlDatabase>& handle) override;
};
