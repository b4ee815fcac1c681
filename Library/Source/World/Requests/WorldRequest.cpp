/*
 * Carries a request from its creation to the single report to its owner. Each kind is driven from
 * outside through a completion call: an SQL result, an answer body, a saved file, an error or, for
 * the strings file, notifyOwner itself. That call must have m_status right before it notifies,
 * since the owner is told only once. A database query is a queue whose front statement is the one
 * the next result belongs to, and its handlers may replace the rest with a rollback. The file
 * helpers at the end serve the downloads and the strings file.
 */
#include "World/Requests/WorldRequest.h"

#include "Network/FHttpConnection.h"
#include "Utilities/FLog.h"
#include "Utilities/FMd5.h"
#include "Utilities/FSha1Digest.h"
#include "Utilities/FXmlSerializer.h"
#include "Win32/Windows.h"
#include "World/Database/WorldResultSet.h"
#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldOperation.h"

#include <sstream>

// Requests

WorldRequest::~WorldRequest() { untrack(); }

void WorldRequest::notifyOwner() {
    if (m_done) return;
    // Set before the call, so an owner that comes back into this method from onRequestDone causes
    // no second report.
    m_done = true;
    if (m_owner) m_owner->onRequestDone(*this);
}

// Local queries

void WorldDbQuery::addStatement(std::int32_t tag, FString sql, std::vector<FSqlValue> values) {
    m_statements.push_back(WorldStatement{tag, std::move(sql), std::move(values)});
}

void WorldDbQuery::addBegin() { addStatement(k_tagBegin, u"BEGIN;"); }
void WorldDbQuery::addEnd() { addStatement(k_tagEnd, u"END;"); }

// Drops what is still queued, the "END;" included. The owner hears of the end only after the
// rollback's own result has come in.
void WorldDbQuery::rollback() {
    clearStatements();
    addStatement(k_tagRollback, u"ROLLBACK;");
}

void WorldDbQuery::onSqlResult(FSharedPtr<WorldResultSet> rows, std::int32_t code, std::int32_t tag) {
    // The transaction state moves before the handlers run, because onError chooses by it. A failed
    // BEGIN leaves it closed, and an END or a rollback closes it whatever its code.
    if (!m_transactionOpen) {
        m_transactionOpen = tag == k_tagBegin && code == 0;
    } else if (tag == k_tagEnd || tag == k_tagRollback) {
        m_transactionOpen = false;
    }
    // The finished statement leaves the queue before its handler runs, so rollback() replaces only
    // what is still to come. For BEGIN, A, B, END with A failing, B and END are left here; onError
    // turns them into one ROLLBACK, whose result empties the queue and notifies the owner with
    // status 8.
    if (!m_statements.empty()) m_statements.pop_front();
    // A rollback's result runs no handler and leaves m_status alone, so the owner sees the status
    // that led to it.
    if (tag != k_tagRollback) {
        if (code != 0) {
            m_status = k_worldSqlFailed;
            onError(tag);
        } else {
            onRows(rows, tag);
        }
    }
    if (m_statements.empty()) notifyOwner();
    rows.release();
}

// Also reached by a successful BEGIN or END, so an override in a bracketed batch must tell the
// tags apart.
void WorldDbQuery::onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t) { rows.release(); }

void WorldDbQuery::onError(std::int32_t) {
    if (!m_statements.empty() && m_transactionOpen) {
        rollback();
    } else {
        clearStatements();
    }
}

bool WorldDbQuery::requireRows(FSharedPtr<WorldResultSet>& rows, bool rollbackWhenEmpty) {
    const bool found = rows && !rows->rows.empty();
    // The caller's pointer is released whether or not there are rows; a reader that still needs
    // them takes a second pointer first.
    rows.release();
    if (found) return true;
    m_status = k_worldNoRows;
    if (rollbackWhenEmpty) rollback();
    return false;
}

// Web requests

WorldWebRequest::WorldWebRequest(const FString& script, WorldOperation* owner, std::int32_t transport, bool session)
    : WorldRequest(owner, k_network), m_script(script), m_transport(transport), m_session(session) {}

void WorldWebRequest::addParameter(const FString& key, std::int32_t value) {
    addParameter(key, FString::fromAscii(std::to_string(value)));
}

void WorldWebRequest::onNetworkError(std::int32_t code) {
    switch (code) {
        case 1000:
            m_status = k_worldUnreachable;
            break;
        case 1002:
            m_status = k_worldTimeOut;
            break;
        case 404:
            m_status = k_worldNotFound;
            break;
        default:
            m_status = k_worldNetworkError;
            break;
    }
    notifyOwner();
}

void WorldWebRequest::fail(std::int32_t status) {
    m_status = status;
    notifyOwner();
}

void WorldWebRequest::parseAnswer(FSerializer&) {}

void WorldWebRequest::onAnswer(const std::string& body) {
    std::stringbuf in(body, std::ios::in);
    std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(&in);
    if (!reader) {
        m_status = k_worldUnreadable;
    } else {
        reader->tolerateMissing();
        reader->condenseWhiteSpace();  // the service's line breaks and indentation are no part of a value
        std::int32_t error = 0;
        serializeWorldField(*reader, "error", error);
        if (!reader->m_ok || !reader->m_complete) {
            m_status = k_worldUnreadable;
        } else {
            m_status = error;
            if (m_status == 0) {
                parseAnswer(*reader);
                // Checked a second time because parseAnswer can meet a fault of its own; what it
                // stored before the fault stays in its targets.
                if (!reader->m_ok || !reader->m_complete) m_status = k_worldUnreadable;
            }
        }
    }
    if (m_status == k_worldUnreadable) F_LOG(DatabaseRemote) << "the answer of " << m_script << " is unreadable";
    notifyOwner();
}

void WorldWebRequest::onObjectReceived() {
    // The data went out: the request lets go of it (a fresh, empty holder in its place).
    m_postData = FInStreamPtr();
    notifyOwner();
}

// Downloads

ResourceDownload::ResourceDownload(WorldOperation* owner, const FKWResource& resource)
    : WorldWebRequest(FString(), owner, k_download, false),
      m_expectedSize(resource.file_size),
      m_checksum(resource.file_checksum),
      m_folderPrefix(resource.file_prefix),
      m_fileName(resource.file_name),
      m_localFolder(resource.localFolder),
      m_remotePath(makeSharedString(resource.file_prefix + resource.file_name)) {}

void ResourceDownload::onFileReceived(std::int32_t size) {
    // The announced size and the size on disk must both match, and only then is the whole file
    // read for its MD5.
    if (size != m_expectedSize || sizeOfFile(m_temporaryPath) != m_expectedSize) {
        m_status = k_worldWrongSize;
    } else if (md5HexOfFile(m_temporaryPath) != m_checksum) {
        m_status = k_worldWrongChecksum;
    } else if (!MoveFileExW(m_temporaryPath.c_str(), m_finalPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        m_status = k_worldNetworkError;
    } else {
        m_status = k_worldOk;
    }
    if (m_status != k_worldOk) {
        F_LOG(DatabaseRemote) << "the download of " << m_fileName << " failed (" << m_status << ")";
        deleteFile(m_temporaryPath);
    }
    notifyOwner();
}

void ResourceDownload::onNetworkError(std::int32_t code) {
    // Comes before the base call, because that one notifies the owner. The path is empty as long
    // as setPaths has not run.
    if (!m_temporaryPath.empty()) deleteFile(m_temporaryPath);
    WorldWebRequest::onNetworkError(code);
}

// The strings file

WorldImmediateRequest::WorldImmediateRequest(WorldOperation* owner, const FString& path, std::int32_t idGame)
    : WorldRequest(owner, k_immediate), m_path(path), m_idGame(idGame) {}

void WorldImmediateRequest::notifyOwner() {
    // Tested here as well as in the base, since a second call would otherwise clear m_strings and
    // read the file again.
    if (done()) return;
    bool inside = !dataFolder().empty() && !m_path.empty();
    FString piece;
    // Goes one step past the end so that the last piece is tested too. An empty piece passes only
    // between two separators: "a//b" is accepted, while "/a" (i is 0) and "a/" (i is the size) are
    // refused.
    for (std::size_t i = 0; inside && i <= m_path.size(); ++i) {
        if (i == m_path.size() || m_path[i] == u'\\' || m_path[i] == u'/') {
            inside = piece.empty() ? i != 0 && i != m_path.size() : isSafePathPiece(piece);
            piece.clear();
        } else {
            piece += m_path[i];
        }
    }
    std::unique_ptr<FXmlSerializer> reader =
        inside && fileExists(dataFolder() + m_path)
            ? FXmlSerializer::readFile(dataFolder() + m_path, FHttpConnection::k_memoryBodyCap)
            : nullptr;
    m_strings.clear();
    if (reader) {
        reader->tolerateMissing();
        reader->condenseWhiteSpace();  // a file of the web service, read as its answers are
        serializeStringList(*reader, m_strings);
    }
    m_status = reader && reader->m_ok && reader->m_complete ? k_worldOk : k_worldShortAnswer;
    // The call must name the base: without that it would enter this override again, still not
    // done, and never end.
    WorldRequest::notifyOwner();
}

// Files

bool isSafePathPiece(const FString& piece) {
    // A piece of dots and blanks only is "." or ".." to Windows, which drops a name's trailing
    // dots and blanks.
    if (piece.empty() || piece.find_first_not_of(u". ") == FString::npos) return false;
    // A NUL would end the path the system sees, so what stands before it would be the name.
    return piece.find_first_of(u"\\/:\0", 0, 4) == FString::npos;
}

FString md5HexOfFile(const FString& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FString();
    FMd5Context context;
    md5Init(context);
    char buffer[16384];
    DWORD read = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) md5Update(context, buffer, read);
    // The loop ends on a failed read or on a successful read of 0 bytes, which is the end of the
    // file; ok tells the two apart, so a half-read file gives no digest.
    CloseHandle(file);
    if (!ok) return FString();
    md5Final(context);
    return digestHex(context.digest, sizeof context.digest);
}

std::int64_t sizeOfFile(const FString& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size{};
    const bool known = GetFileSizeEx(file, &size);
    CloseHandle(file);
    return known ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

bool fileExists(const FString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void deleteFile(const FString& path) { DeleteFileW(path.c_str()); }
