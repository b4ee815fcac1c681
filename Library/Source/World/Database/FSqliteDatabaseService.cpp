/*
 * Runs single SQL statements on SQLite files. Both execute and query go through one function that
 * prepares the text, refuses a second statement, binds the values, steps through the rows and
 * returns a status, which is then stored in the database object. The file stays open as long as
 * that object lives, because its destructor closes it. Errors are reported through the status and
 * the log, not by exceptions of this code.
 */
#include "World/Database/FSqliteDatabaseService.h"

#include "Utilities/FLog.h"
#include "World/Database/WorldResultSet.h"

#include <sqlite3.h>

#include <cstring>

namespace {

class SqliteDatabase final : public FSqlDatabase {
public:
    explicit SqliteDatabase(sqlite3* db) : m_db(db) {}
    ~SqliteDatabase() override { sqlite3_close_v2(m_db); }
    sqlite3* m_db;
};

// Gives null for an empty handle and also for a database object of another implementation; run()
// turns both into SQLITE_MISUSE.
sqlite3* handleOf(const FSharedPtr<FSqlDatabase>& database) {
    auto* db = dynamic_cast<SqliteDatabase*>(database.get());
    return db ? db->m_db : nullptr;
}

// Runs one statement with its values; `rows`, when given, receives its rows. The status:
// SQLITE_OK or the failure's code.
int run(sqlite3* db, const FString& sql, const std::vector<FSqlValue>& values, WorldResultSet* rows) {
    if (!db) return SQLITE_MISUSE;
    const std::string text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int code = sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &statement, &tail);
    if (code != SQLITE_OK) {
        F_LOG(DatabaseLocal) << "SQL refused: " << sqlite3_errmsg(db);
        return code;
    }
    if (!statement) return SQLITE_MISUSE;  // an empty text
    // SQLite compiles only the first statement and points `tail` at the rest. "SELECT 1; " passes,
    // while "SELECT 1; SELECT 2" stops at the second "S" before anything has run. A comment after
    // the semicolon is refused as well.
    for (const char* rest = tail; rest && *rest; ++rest) {
        if (!std::strchr(" \t\r\n;", *rest)) {
            sqlite3_finalize(statement);
            F_LOG(DatabaseLocal) << "SQL refused: more than one statement";
            return SQLITE_MISUSE;
        }
    }
    for (std::size_t i = 0; i < values.size() && code == SQLITE_OK; ++i) {
        const FSqlValue& value = values[i];
        // SQLite counts places from 1. A third value for a statement with two places makes the
        // bind fail, which ends this loop and skips the stepping below. Places left without a
        // value read as NULL.
        const int place = static_cast<int>(i + 1);
        switch (value.type) {
            case FSqlValue::k_integer:
                code = sqlite3_bind_int64(statement, place, value.integer);
                break;
            case FSqlValue::k_real:
                code = sqlite3_bind_double(statement, place, value.number);
                break;
            case FSqlValue::k_text: {
                const std::string utf8 = value.text.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is
                // gone at the end of this case, before the statement is stepped.
                code =
                    sqlite3_bind_text(statement, place, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
                break;
            }
            default:
                code = sqlite3_bind_null(statement, place);
                break;
        }
    }
    // Column names are filled in even if no row follows. The early returns above leave the result
    // set untouched, so a caller must check the status before using the rows.
    if (rows) {
        rows->columns.clear();
        rows->rows.clear();
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const char* name = sqlite3_column_name(statement, c);
            rows->columns.emplace_back(name ? name : "");
        }
    }
    // Two rows give SQLITE_ROW twice and then SQLITE_DONE, which becomes SQLITE_OK below. If a
    // later step fails, the rows read so far stay in the result set. Without a result set the rows
    // are stepped over, so the statement still runs to its end.
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(statement);
        if (code != SQLITE_ROW) break;
        if (!rows) continue;
        WorldResultSet::Row row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
                    break;
                case SQLITE_FLOAT:
                    row.push_back(FSqlValue::real(sqlite3_column_double(statement, c)));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                default: {
                    // Text and blobs both end up here as text. The text is fetched before its size
                    // because fetching may convert the value, and the size has to be that of the
                    // converted bytes.
                    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    const int size = sqlite3_column_bytes(statement, c);
                    row.emplace_back(FString::fromUtf8Lenient(std::string_view(bytes ? bytes : "", bytes ? size : 0)));
                    break;
                }
            }
        }
        rows->rows.push_back(std::move(row));
    }
    if (code == SQLITE_DONE) code = SQLITE_OK;
    // Logged before the statement is finalized, while the connection still holds this failure's
    // message.
    if (code != SQLITE_OK) F_LOG(DatabaseLocal) << "SQL failed: " << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return code;
}

}  // namespace

// Names cannot be bound to "?" places, so they have to be quoted into the statement: a"b becomes
// "a""b".
FString quoteSqlIdentifier(const FString& name) { return u"\"" + FString::replaceAll(name, u"\"", u"\"\"") + u"\""; }

void FSqliteDatabaseService::open(const FString& path, FSharedPtr<FSqlDatabase>& handle, bool readOnly) {
    // Emptied first, so a failed open leaves no earlier database in the handle.
    handle.release();
    sqlite3* db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.toUtf8().c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite can hand out a connection even when opening fails, and it must be closed all the
        // same; closing null does nothing.
        sqlite3_close_v2(db);
        return;
    }
    // Keeps statuses to the primary codes: a broken UNIQUE rule reports 19 (SQLITE_CONSTRAINT),
    // not the extended 2067.
    sqlite3_extended_result_codes(db, 0);
    handle = FSharedPtr<FSqlDatabase>::wrap(new SqliteDatabase(db));
}

void FSqliteDatabaseService::execute(const FString& sql, const std::vector<FSqlValue>& values,
                                     const FSharedPtr<FSqlDatabase>& database) {
    const int code = run(handleOf(database), sql, values, nullptr);
    // With an empty handle there is no object to hold the status, so the failure is not reported
    // to the caller.
    if (database) database->m_status = code;
}

void FSqliteDatabaseService::query(const FString& sql, const std::vector<FSqlValue>& values, WorldResultSet& rows,
                                   const FSharedPtr<FSqlDatabase>& database) {
    const int code = run(handleOf(database), sql, values, &rows);
    if (database) database->m_status = code;
}

// Gives up this handle only; the file is closed by the object's destructor, once no other handle
// holds it.
void FSqliteDatabaseService::close(FSharedPtr<FSqlDatabase>& handle) { handle.release(); }
