// The requests of the online world: the unit of work of a world operation. A request is a call
// of one web script (WorldWebRequest), the download of one catalogue file (ResourceDownload), a
// batch of SQL statements on the local catalogue database (WorldDbQuery), or an immediate
// request that completes at once. The world connection runs each request of its running
// operation in turn; a request ends exactly once, by notifying its owner operation.
//
// The requests themselves live one family per header (AccountRequests.h, ItemRequests.h, ...).
// Every web method sends the session id first, except the login. Every SQL statement binds its
// values; a write of several statements brackets them with "BEGIN;" and "END;", so a failing
// one rolls the whole write back. Requests that fill a record or a list of their owner hold a
// reference to it; the owner operation keeps it alive until the request has finished.
//
// Threads: requests have no lock; they are made, run and completed on the thread that drives
// the world connection.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "World/Database/FSqlValue.h"
#include "World/Records/FKavroWorldGlobals.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class FSerializer;
class WorldOperation;
class WorldResultSet;

// The status a request ends with (besides the web service's own error numbers).
enum WorldStatus : std::int32_t {
    k_worldOk = 0,
    k_worldShortAnswer = 1,
    k_worldUnreachable = 2,
    k_worldTimeOut = 3,
    k_worldUnreadable = 4,
    k_worldNotFound = 5,
    k_worldWrongSize = 6,
    k_worldWrongChecksum = 7,
    k_worldSqlFailed = 8,
    k_worldFileMissing = 9,
    k_worldNoRows = 11,
    k_worldNoDefault = 18,
    k_worldNetworkError = -1,
};

// The reader mask that reads a record's id alone. Like every mask a reader is given, it lives as
// long as any serializer may name it.
inline std::int32_t k_idOnlyMask = 1;

class WorldRequest : public FBase {
public:
    enum Kind : std::int32_t { k_local = 0, k_network = 1, k_immediate = 2 };

    WorldRequest(WorldOperation* owner, std::int32_t kind) : m_kind(kind), m_owner(owner) {}
    virtual ~WorldRequest();
    WorldRequest(const WorldRequest&) = delete;
    WorldRequest& operator=(const WorldRequest&) = delete;

    // Hands the request to its owner's onRequestDone; only the first call does anything.
    virtual void notifyOwner();
    virtual bool succeeded() const { return m_status == 0; }

    bool done() const { return m_done; }
    WorldOperation* owner() const { return m_owner; }

    // The world's data folder (a full path ending with a separator), set by the world
    // connection before the request runs; requests that look at cached files look there only.
    void setDataFolder(const FString& folder) { m_dataFolder = folder; }
    const FString& dataFolder() const { return m_dataFolder; }

    std::int32_t m_status = 0;
    std::int32_t m_kind;

private:
    WorldOperation* m_owner;
    bool m_done = false;
    FString m_dataFolder;
};

// One SQL statement of a query: the text with "?" places and the values bound to them.
struct WorldStatement {
    std::int32_t tag = -1;
    FString sql;
    std::vector<FSqlValue> values;
};

class WorldDbQuery : public WorldRequest {
public:
    enum Tag : std::int32_t { k_tagBegin = -100, k_tagEnd = -99, k_tagRollback = -98 };

    explicit WorldDbQuery(WorldOperation* owner) : WorldRequest(owner, k_local) {}

    // The outcome of the front statement (code 0: success); removes it, then runs the row
    // reader or the error path, and notifies the owner after the last statement.
    virtual void onSqlResult(FSharedPtr<WorldResultSet> rows, std::int32_t code, std::int32_t tag);
    // The rows of a successful statement; the base reads nothing.
    virtual void onRows(FSharedPtr<WorldResultSet>& rows, std::int32_t tag);
    // A failed statement: inside a transaction the rest becomes "ROLLBACK;", else it is dropped.
    virtual void onError(std::int32_t tag);

    void addStatement(std::int32_t tag, FString sql, std::vector<FSqlValue> values = {});
    void addBegin();
    void addEnd();
    void clearStatements() { m_statements.clear(); }
    void rollback();
    // True when the rows hold at least one row; else status 11 (and, when asked, the rest of
    // the batch becomes "ROLLBACK;").
    bool requireRows(FSharedPtr<WorldResultSet>& rows, bool rollbackWhenEmpty);

    const std::deque<WorldStatement>& statements() const { return m_statements; }
    bool transactionOpen() const { return m_transactionOpen; }

private:
    std::deque<WorldStatement> m_statements;
    bool m_transactionOpen = false;
};

class WorldWebRequest : public WorldRequest {
public:
    enum Transport : std::int32_t { k_get = 0, k_download = 1, k_post = 2 };
    using Parameter = std::pair<FString, FString>;

    // With `session`, the web-script client sends the session id as the first parameter
    // ("sessionID").
    WorldWebRequest(const FString& script, WorldOperation* owner, std::int32_t transport, bool session);

    // A network failure: 1000 gives 2, 1002 gives 3, 404 gives 5, anything else -1.
    virtual void onNetworkError(std::int32_t code);
    // Ends the request with `status` without an exchange (a request that cannot be sent).
    virtual void fail(std::int32_t status);
    // Reads the method's own answer elements; the base reads nothing.
    virtual void parseAnswer(FSerializer& reader);
    // An answer body: "root" with "error" (the status); when it is 0, the method's elements,
    // each value without the white space around it. An answer that does not parse, lacks an
    // element or holds a value that does not convert gives status 4.
    void onAnswer(const std::string& body);
    // The POST transport's completion: the data went out, and the request lets go of it.
    void onObjectReceived();

    void addParameter(const FString& key, const FString& value) { m_parameters.emplace_back(key, value); }
    void addParameter(const FString& key, std::int32_t value);

    // The data of a POST: a stream (an asynchronous result, waited for when the request is
    // sent), how many of its bytes go out and their content type (ASCII).
    void setPostData(const FInStreamPtr& data, std::int32_t length, const FString& contentType) {
        m_postData = data;
        m_postLength = length;
        m_postContentType = contentType;
    }

    const FString& script() const { return m_script; }
    const std::vector<Parameter>& parameters() const { return m_parameters; }
    std::int32_t transport() const { return m_transport; }
    bool wantsSession() const { return m_session; }
    const FInStreamPtr& postData() const { return m_postData; }
    std::int32_t postLength() const { return m_postLength; }
    const FString& postContentType() const { return m_postContentType; }

private:
    FString m_script;
    std::vector<Parameter> m_parameters;
    FInStreamPtr m_postData;
    std::int32_t m_postLength = 0;
    FString m_postContentType;
    std::int32_t m_transport;
    bool m_session;
};

// A web method (GET, the session id first) whose answer is one element: a field (a number or a
// text) or a section (a record), read into m_answer.
template <class T>
class WorldAnswerRequest : public WorldWebRequest {
public:
    void parseAnswer(FSerializer& reader) override {
        if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, FString>) {
            serializeWorldField(reader, m_element, m_answer);
        } else {
            serializeWorldSection(reader, m_element, m_answer);
        }
    }

    T m_answer;

protected:
    // `initial`: the answer when the method answers an error.
    WorldAnswerRequest(const char16_t* script, WorldOperation* owner, const char* element, T initial = T{})
        : WorldWebRequest(script, owner, k_get, true), m_answer(std::move(initial)), m_element(element) {}

private:
    const char* m_element;
};

// A web method (GET) whose answer the request reads into the caller's record or list, which
// outlives the request (the operation that queued it holds it). The method's parameters are
// numbers, sent in the order given; with `session` the session id goes first.
template <class Target>
class WorldTargetRequest : public WorldWebRequest {
public:
    Target& target() const { return m_target; }

protected:
    using NumberParameter = std::pair<const char16_t*, std::int32_t>;

    WorldTargetRequest(const char16_t* script, WorldOperation* owner, Target& target,
                       std::initializer_list<NumberParameter> parameters = {}, bool session = true)
        : WorldWebRequest(script, owner, k_get, session), m_target(target) {
        for (const auto& [key, value] : parameters) addParameter(key, value);
    }

    Target& m_target;
};

// A web method (GET, the session id first) that reads one record, named by its id, into the
// caller's record: the id goes out as the method's one parameter and into the record's id field
// when the request is made.
template <class Record>
class WorldRecordRequest : public WorldTargetRequest<Record> {
protected:
    WorldRecordRequest(const char16_t* script, WorldOperation* owner, Record& target, const char16_t* idKey,
                       std::int32_t Record::*idField, std::int32_t id)
        : WorldTargetRequest<Record>(script, owner, target, {{idKey, id}}) {
        target.*idField = id;
    }
};

// A local query whose rows the request reads into the caller's record or list, which outlives
// the request.
template <class Target>
class WorldTargetQuery : public WorldDbQuery {
public:
    Target& target() const { return m_target; }

protected:
    WorldTargetQuery(WorldOperation* owner, Target& target) : WorldDbQuery(owner), m_target(target) {}

    Target& m_target;
};

class FKWResource;

// The download of one catalogue file into the data folder. The web-script client saves it under
// a temporary name; the download keeps it (under its own name) only when its size and MD5 are
// the expected ones, and deletes it otherwise.
class ResourceDownload : public WorldWebRequest {
public:
    ResourceDownload(WorldOperation* owner, const FKWResource& resource);

    // The remote path: folder prefix followed by file name.
    FSharedPtr<FString> sharedPath() const { return m_remotePath; }
    // The file was saved at temporaryPath(): `size` is the byte count the server announced.
    // Status 6 (size), 7 (MD5) or 0; the file is renamed to finalPath() only on 0.
    virtual void onFileReceived(std::int32_t size);
    // The exchange failed: the temporary file goes, then the status as for any web request.
    void onNetworkError(std::int32_t code) override;

    // Set by the web-script client when it sends the download (full paths).
    void setPaths(const FString& temporary, const FString& final) {
        m_temporaryPath = temporary;
        m_finalPath = final;
    }
    const FString& temporaryPath() const { return m_temporaryPath; }
    const FString& finalPath() const { return m_finalPath; }

    std::int32_t m_expectedSize;
    FString m_checksum;
    FString m_folderPrefix;
    FString m_fileName;
    FString m_localFolder;

private:
    FSharedPtr<FString> m_remotePath;
    FString m_temporaryPath;
    FString m_finalPath;
};

// The immediate request (kind 2): when the connection reaches it, it reads a downloaded text file
// of localized strings ("root" holding "list_strings") from the data folder, its values read as
// the web service's answers are (without the white space around them). Status 0 when the
// whole list was read, 1 when the file is missing, lies outside the data folder, is larger than
// the largest answer the service may send (FHttpConnection::k_memoryBodyCap) or is not readable
// (the strings read before the fault stay).
class WorldImmediateRequest : public WorldRequest {
public:
    // `path`: the file's path under the data folder (a resource's local folder and file name).
    WorldImmediateRequest(WorldOperation* owner, const FString& path, std::int32_t idGame);
    void notifyOwner() override;

    FString m_path;
    std::int32_t m_idGame;
    std::vector<FKWString> m_strings;
};

// File helpers of the world's data folder (full paths; "\" and "/" both separate).

// Whether a piece of a server-given path may name a folder or file inside the data folder: any
// name (blanks, "+", "(", letters of every script) but one that holds a separator ("\" or "/"),
// a drive or stream mark (":") or a NUL, and but "." and ".." (with the pieces Windows reads as
// them: dots and blanks only).
bool isSafePathPiece(const FString& piece);
// The MD5 of a file's bytes as 32 lower-case hexadecimal digits; empty when it cannot be read.
FString md5HexOfFile(const FString& path);
// The size of a file, -1 when it does not exist.
std::int64_t sizeOfFile(const FString& path);
bool fileExists(const FString& path);
void deleteFile(const FString& path);
