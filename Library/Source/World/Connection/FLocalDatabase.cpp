#include "World/Connection/FLocalDatabase.h"

#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "World/Database/WorldResultSet.h"
#include "World/Requests/WorldRequest.h"

namespace {

bool startsWithCreateTable(const FString& sql) {
    std::string text = sql.toAsciiString();
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return false;
    text = text.substr(start, 12);
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text == "CREATE TABLE";
}

}  // namespace

bool TableColumnInfo::operator==(const TableColumnInfo& other) const {
    for (int i = 0; i < 5; ++i)
        if (fields[i] != other.fields[i]) return false;
    return true;
}

bool TableSchema::sameColumns(const TableSchema& other) const {
    if (columns.size() != other.columns.size()) return false;
    for (const TableColumnInfo& column : columns) {
        bool found = false;
        for (const TableColumnInfo& theirs : other.columns) found = found || column == theirs;
        if (!found) return false;
    }
    return true;
}

FLocalDatabase::~FLocalDatabase() {
    if (const auto service = sql(); service && m_database) service->close(m_database);
    untrack();
}

FServiceUse<FSqlDatabaseService> FLocalDatabase::sql() {
    return FServiceUse<FSqlDatabaseService>(FEngineServices::k_slotSqlDatabase);
}

void FLocalDatabase::execute(const FSharedPtr<WorldRequest>& request) {
    auto* query = dynamic_cast<WorldDbQuery*>(request.get());
    if (!query) return;
    ensureOpen();
    query->setDataFolder(m_dataFolder);  // the connection does it as well; direct callers need it
    const FSharedPtr<WorldRequest> keep = request;  // the request may leave its operation's queue meanwhile
    FSharedPtr<WorldResultSet> rows = makeSharedPtr<WorldResultSet>();
    while (!query->statements().empty()) {
        const WorldStatement statement = query->statements().front();
        const auto service = sql();
        if (service) service->query(statement.sql, statement.values, *rows, m_database);
        const std::int32_t code = service && m_database ? m_database->m_status : 1;
        query->onSqlResult(rows, code, statement.tag);
    }
}

void FLocalDatabase::ensureOpen() {
    if (m_database) return;
    openOrRebuild();
    for (const FString& name : m_templates) copyTemplate(name);
}

void FLocalDatabase::open(const FString& name) {
    const auto service = sql();
    if (service && m_database) service->close(m_database);
    m_fileName = name;
    const FString path = m_dataFolder + name;
    if (service) service->open(path, m_database);
    if (!m_database) raiseError(beginError("Source\\Modules\\FLocalDatabase", 138) << "Can't open database: " << path);
}

void FLocalDatabase::openOrRebuild() {
    const FString path = m_dataFolder + m_fileName;
    const bool existed = fileExists(path);
    open(m_fileName);
    if (!existed) return;
    WorldResultSet probe;
    sql()->query(u"SELECT * FROM sqlite_master", {}, probe, m_database);
    if (m_database->m_status == 0) return;
    F_LOG(DatabaseLocal) << "the local world database is damaged: it is made anew";
    sql()->close(m_database);
    deleteFile(path);
    open(m_fileName);
}

std::vector<TableSchema> FLocalDatabase::describeTables(FSqlDatabaseService& service,
                                                        const FSharedPtr<FSqlDatabase>& database) {
    std::vector<TableSchema> tables;
    WorldResultSet master;
    service.query(u"SELECT * FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence';", {}, master,
                  database);
    for (std::size_t row = 0; row < master.rows.size(); ++row) {
        TableSchema table;
        table.name = master.text(row, 1);
        table.creation = master.text(row, 4);
        WorldResultSet info;
        service.query(u"PRAGMA table_info (" + quoteSqlIdentifier(table.name) + u");", {}, info, database);
        for (std::size_t c = 0; c < info.rows.size(); ++c) {
            TableColumnInfo column;
            for (int i = 0; i < 5; ++i) column.fields[i] = info.text(c, i + 1);
            table.columns.push_back(column);
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

void FLocalDatabase::copyTemplate(const FString& name) {
    const FString path = m_dataFolder + name;
    const auto held = sql();  // open() found it
    FSqlDatabaseService& service = *held;
    FSharedPtr<FSqlDatabase> source;
    // The template is the program's own file and is only read: a missing one is reported, not
    // made empty beside the program.
    service.open(path, source, true);
    if (!source) raiseError(beginError("Source\\Modules\\FLocalDatabase", 272) << "Can't open database: " << path);
    const std::vector<TableSchema> wanted = describeTables(service, source);
    const std::vector<TableSchema> present = describeTables(service, m_database);
    // One transaction for the whole copy, kept only when every statement of it went through: a
    // copy cut short would leave tables dropped or made anew without their rows. (One write to
    // the disk, too, instead of one per row.)
    service.execute(u"BEGIN;", {}, m_database);
    bool copied = m_database->m_status == 0;
    for (const TableSchema& table : wanted) {
        if (!copied) break;
        // The local table of the same name: a table of another name with the same columns would
        // leave this one never made and its rows never copied.
        bool same = false;
        for (const TableSchema& local : present) same = same || (local.name == table.name && table.sameColumns(local));
        if (!same) {
            if (!startsWithCreateTable(table.creation)) {
                F_LOG(DatabaseLocal) << "the template table " << table.name << " has no plain creation statement";
                continue;
            }
            service.execute(u"DROP TABLE IF EXISTS " + quoteSqlIdentifier(table.name), {}, m_database);
            if (m_database->m_status == 0) service.execute(table.creation, {}, m_database);
            copied = m_database->m_status == 0;
        }
        copied = copied && copyRows(source, table);
    }
    if (copied) {
        service.execute(u"END;", {}, m_database);
        copied = m_database->m_status == 0;
    }
    if (!copied) {
        // Nothing of the copy stays: the database is as it was before it (a failed statement may
        // have ended the transaction already, then this finds none to end).
        service.execute(u"ROLLBACK;", {}, m_database);
        F_LOG(DatabaseLocal) << "the template " << name
                             << " could not be copied: the local world database is left as it was";
    }
}

bool FLocalDatabase::copyRows(const FSharedPtr<FSqlDatabase>& from, const TableSchema& table) {
    const auto held = sql();
    FSqlDatabaseService& service = *held;
    WorldResultSet rows;
    service.query(u"SELECT * FROM " + quoteSqlIdentifier(table.name) + u";", {}, rows, from);
    if (from->m_status != 0) return false;
    if (rows.rows.empty()) return true;
    // The columns are named: a local table with the template's columns in another order (which
    // counts as the same table) takes each value into its own column.
    FString columns, places;
    for (const std::string& column : rows.columns) {
        if (!columns.empty()) {
            columns += u", ";
            places += u", ";
        }
        columns += quoteSqlIdentifier(FString::fromUtf8Lenient(column));
        places += u"?";
    }
    const FString statement =
        u"REPLACE INTO " + quoteSqlIdentifier(table.name) + u" (" + columns + u") VALUES (" + places + u");";
    for (const WorldResultSet::Row& row : rows.rows) {
        service.execute(statement, row, m_database);
        if (m_database->m_status != 0) return false;
    }
    return true;
}
