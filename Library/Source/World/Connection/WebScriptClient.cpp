/*
 * Sends web requests one at a time from a queue whose front is the request in flight. Submitting
 * gives a request its own HTTP connection, and a request that finds the queue otherwise empty goes
 * out at once as a GET, a form POST or a download. A network event counts only if it carries the
 * front's connection id; it completes that request, pops it and sends the next. A completed
 * exchange moves to a second list that holds its connection until the finished event, while a
 * failed or refused one drops its connection immediately.
 */
#include "World/Connection/WebScriptClient.h"

#include "Network/FNetworkModuleWindows.h"
#include "Utilities/FFileStreambuf.h"
#include "Utilities/FLog.h"
#include "Win32/Windows.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Looked up again at each use instead of being kept, and tested by the callers, since the slot may
// hold no service.
FServiceUse<FNetworkService> network() { return FServiceUse<FNetworkService>(FEngine::k_slotNetwork); }

// Exact, case-sensitive match. A key not listed here is logged together with its value, so a new
// secret parameter has to be added to this list.
bool isSecret(const FString& key) {
    return key == u"password" || key == u"oldPassword" || key == u"newPassword" || key == u"sessionID";
}

// Writes the low eight bits only: 0xE9 gives digits[14] and digits[9], so "%E9".
void appendPercent(FString& out, unsigned value) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    out += u'%';
    out += digits[(value >> 4) & 15];
    out += digits[value & 15];
}

// The pieces of a text between "/" (see FString::split).
std::vector<FString> pieces(const FString& text) {
    // The split result is a heap vector that must go back through deleteStringVector, hence the
    // custom deleter. A null result becomes an empty list, which download() refuses.
    std::unique_ptr<FStringVector, void (*)(FStringVector*)> split(FString::split(text, u'/'), deleteStringVector);
    return split ? *split : std::vector<FString>();
}

// Every unit `plain` does not accept as "%" and two upper-case hexadecimal digits: up to 255 the
// unit's own code (Latin-1), above it each of its UTF-8 bytes.
FString percentEncoded(const FString& text, bool (*plain)(char16_t)) {
    FString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (plain(c)) {
            out += c;
        } else if (c <= 0xFF) {
            appendPercent(out, c);
        } else {
            // U+20AC, for example, has the UTF-8 bytes E2 82 AC and becomes "%E2%82%AC", while
            // U+00E9 takes the branch above and becomes "%E9".
            for (unsigned char byte : FString(text.substr(i, 1)).toUtf8()) appendPercent(out, byte);
        }
    }
    return out;
}

}  // namespace

FString encodeWorldValue(const FString& text) {
    return percentEncoded(text, [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    });
}

// "/" passes unchanged, so the folder structure survives: "/maps/my file#1" becomes
// "/maps/my%20file%231". A file name goes through encodeWorldValue instead, which would encode a
// "/" too.
FString encodeWorldPath(const FString& text) {
    return percentEncoded(text, [](char16_t c) { return c > u' ' && c < 0x7F && c != u'%' && c != u'?' && c != u'#'; });
}

FString redactedParameters(const std::vector<WorldWebRequest::Parameter>& parameters) {
    FString text;
    for (const auto& [key, value] : parameters) {
        if (!text.empty()) text += u' ';
        text += key + u"=" + (isSecret(key) ? FString(u"***") : value);
    }
    return text;
}

WebScriptClient::WebScriptClient(WorldSettings settings) : m_settings(std::move(settings)) {
    k_logDatabaseRemote.m_enableFlags[0] = true;
}

// Drops the connections of waiting, running and completed exchanges alike. The requests are not
// told, so an owner still waiting for one gets no completion from here.
WebScriptClient::~WebScriptClient() {
    const auto service = network();
    for (Entry& entry : m_pending)
        if (service && entry.connection) service->dropConnection(entry.connection);
    for (Entry& entry : m_finished)
        if (service && entry.connection) service->dropConnection(entry.connection);
    untrack();
}

// The session id is the one current when the request goes out: a request queued behind the login
// or the logout that changes it carries the new one, which is the one the service knows.
std::vector<WorldWebRequest::Parameter> WebScriptClient::parametersOf(const WorldWebRequest& request) const {
    // The order matters to a GET: buildQuery feeds the values to the checksum in this order, so
    // the session id, when wanted, is the first value digested.
    std::vector<WorldWebRequest::Parameter> parameters;
    if (request.wantsSession()) parameters.emplace_back(u"sessionID", m_sessionId);
    parameters.insert(parameters.end(), request.parameters().begin(), request.parameters().end());
    return parameters;
}

FString WebScriptClient::scriptPath(const WorldWebRequest& request) const {
    return u"/cgi-bin/" + request.script() + u".cgi";
}

FString WebScriptClient::buildQuery(const std::vector<WorldWebRequest::Parameter>& parameters) const {
    if (parameters.empty()) return FString();
    FString query;
    std::vector<FString> values;
    for (const auto& [key, value] : parameters) {
        query += (query.empty() ? u"?" : u"&") + key + u"=" + encodeWorldValue(value);
        // The checksum is computed over the raw values, not the encoded ones: for name "a b" the
        // query carries "name=a%20b" but the digest gets "a b". Keys do not enter it.
        values.push_back(value);
    }
    return query + u"&checksum=" + computeRequestChecksum(m_settings, values);
}

void WebScriptClient::submit(const FSharedPtr<WorldRequest>& request) {
    Entry entry{FSharedPtr<FHttpConnection>(), request};
    // Without a service the entry is queued with an empty connection, and sendFront refuses it
    // when its turn comes, so requests still complete in order.
    if (const auto service = network()) entry.connection = service->createHttpClient(1, m_settings.port);
    if (entry.connection) entry.connection->m_timeOut = m_timeOut;
    m_pending.push_back(entry);
    // A size of 1 means nothing was in flight before. With a larger size, the completion of the
    // front request sends this one later through popAndSendNext.
    if (m_pending.size() == 1) sendFront();
}

void WebScriptClient::failFront(std::int32_t code) {
    // A copy, because popAndSendNext destroys the queue's own entry. The request is told while it
    // is still at the front, so a submit made from its handler only appends and cannot start a
    // second exchange. The entry never reaches m_finished, so a later finished event for this
    // connection finds nothing to do.
    Entry entry = m_pending.front();
    if (const auto service = network(); service && entry.connection) service->dropConnection(entry.connection);
    static_cast<WorldWebRequest*>(entry.request.get())->onNetworkError(code);
    popAndSendNext();
}

// Same sequence as failFront, but for requests that were never sent: the request gets a world
// status instead of a network code.
void WebScriptClient::refuseFront(std::int32_t status) {
    Entry entry = m_pending.front();
    if (const auto service = network(); service && entry.connection) service->dropConnection(entry.connection);
    static_cast<WorldWebRequest*>(entry.request.get())->fail(status);
    popAndSendNext();
}

void WebScriptClient::sendFront() {
    // A reference into the queue, which refuseFront invalidates by popping the entry. Each branch
    // therefore returns right after refusing and touches neither `entry` nor `request` again.
    Entry& entry = m_pending.front();
    auto* request = static_cast<WorldWebRequest*>(entry.request.get());
    if (!entry.connection || !m_settings.complete()) {
        F_LOG(DatabaseRemote) << "the world service is not configured (settings WorldHost, WorldSalt1, WorldSalt2)";
        refuseFront(k_worldUnreachable);
        return;
    }
    switch (request->transport()) {
        case WorldWebRequest::k_download:
            if (!download(entry)) refuseFront(k_worldUnreadable);
            return;
        case WorldWebRequest::k_post:
            if (!post(entry)) refuseFront(k_worldUnreadable);
            return;
        default: {
            const std::vector<WorldWebRequest::Parameter> parameters = parametersOf(*request);
            F_LOG(DatabaseRemote) << "request " << request->script() << " " << redactedParameters(parameters);
            entry.connection->get(makeSharedString(m_settings.host + scriptPath(*request) + buildQuery(parameters)));
            return;
        }
    }
}

bool WebScriptClient::post(Entry& entry) {
    auto* request = static_cast<WorldWebRequest*>(entry.request.get());
    const std::vector<WorldWebRequest::Parameter> parameters = parametersOf(*request);
    F_LOG(DatabaseRemote) << "post " << request->script() << " " << redactedParameters(parameters);
    // Checked before the data is read, so a refused parameter costs no wait for the stream. Unlike
    // a GET, the POST carries no checksum.
    const std::optional<FString> text = buildPostText(parameters);
    if (!text) {
        F_LOG(DatabaseRemote) << "a parameter of " << request->script() << " holds a line break: not sent";
        return false;
    }
    // A negative length counts as 0. With length 0 the data stream is not waited for and the form
    // is sent with an empty body.
    const std::int32_t length = std::max(request->postLength(), 0);
    std::string data(static_cast<std::size_t>(length), '\0');
    std::streamsize read = 0;
    if (length > 0 && request->postData()) {
        if (FInStreambuf* stream = FAsyncResult::wait(request->postData())) read = stream->sgetn(data.data(), length);
    }
    // The server is told `length` bytes, so a shorter stream is refused rather than padded with
    // the buffer's zeros: 60 bytes read of 100 announced sends nothing. A missing stream leaves
    // `read` at 0 and fails here as well.
    if (read < length) {
        F_LOG(DatabaseRemote) << "the data of " << request->script() << " holds " << static_cast<std::int32_t>(read)
                              << " of its " << length << " bytes: not sent";
        return false;
    }
    const std::string contentType = request->postContentType().toAsciiString();
    // The outcome arrives as the connection's events: post sent, or a network error.
    entry.connection->postForm(makeSharedString(m_settings.host + scriptPath(*request)), data.data(), length,
                               contentType.c_str(), makeSharedString(*text));
    return true;
}

std::optional<FString> WebScriptClient::buildPostText(const std::vector<WorldWebRequest::Parameter>& parameters) {
    FString text;
    for (const auto& [key, value] : parameters) {
        // Each line break ends a parameter, so {sessionID: A1, name: Bo} gives "sessionID=A1", CR
        // LF, "name=Bo", CR LF. No parameters give an empty text, which is still a valid result
        // and differs from nullopt.
        if (key.find_first_of(u"\r\n") != FString::npos || value.find_first_of(u"\r\n") != FString::npos)
            return std::nullopt;
        text += key + u"=" + value + u"\r\n";
    }
    return text;
}

bool WebScriptClient::download(Entry& entry) {
    auto* request = static_cast<ResourceDownload*>(entry.request.get());
    // The server names the folder and the file: any names that stay under the data folder.
    const std::vector<FString> prefix = pieces(request->m_folderPrefix);
    // The prefix must start with "/", which makes its first piece empty: "/world/maps/" splits
    // into "", "world", "maps", "". Later empty pieces are accepted because the folder loop skips
    // them.
    bool safe = !m_dataFolder.empty() && !prefix.empty() && prefix[0].empty() && isSafePathPiece(request->m_fileName);
    for (std::size_t i = 1; safe && i < prefix.size(); ++i) safe = prefix[i].empty() || isSafePathPiece(prefix[i]);
    if (!safe) {
        F_LOG(DatabaseRemote) << "a download path leaves the data folder: refused";
        return false;
    }
    FString folder = m_dataFolder;
    // Starts at 2 because the first named folder belongs to the server's address only:
    // "/world/maps/" is saved under "maps/" in the data folder. Piece 1 is still checked above.
    for (std::size_t i = 2; i < prefix.size(); ++i) {
        if (prefix[i].empty()) continue;
        folder += prefix[i] + u"/";
        // Creates one level per call, so parents come first. The result is ignored because the
        // folder often exists already; a real failure shows when the probe file cannot be created.
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    const FString final = folder + request->m_fileName;
    const FString temporary = final + u".part";
    request->setPaths(temporary, final);
    // Finds out before any traffic whether the file can be written, and empties a leftover of an
    // earlier attempt. The handle shares nothing, so it has to be closed before the output stream
    // uses the same path.
    HANDLE probe =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        F_LOG(DatabaseRemote) << "cannot write the download " << request->m_fileName;
        return false;
    }
    CloseHandle(probe);
    const FSharedPtr<FOutStreambuf> output = FSharedPtr<FOutStreambuf>::wrap(static_cast<FOutStreambuf*>(
        new FFileStreambufOutInterface(temporary, static_cast<std::int32_t>(FHttpConnection::k_fileBodyCap + 4096))));
    F_LOG(DatabaseRemote) << "download " << request->m_fileName;
    entry.connection->downloadTo(makeSharedString(m_settings.host + encodeWorldPath(request->m_folderPrefix) +
                                                  encodeWorldValue(request->m_fileName)),
                                 output, request->m_fileName);
    return true;
}

void WebScriptClient::popAndSendNext() {
    m_pending.pop_front();
    // If the next request is refused, sendFront comes back here, so a run of unsendable requests
    // is worked off until one goes out or the queue is empty.
    if (!m_pending.empty()) sendFront();
}

bool WebScriptClient::inFlight(std::int32_t connection) const {
    // Only the front can match. An id whose request was already popped gives false, which is how
    // late or repeated events are ignored.
    return !m_pending.empty() && m_pending.front().connection && m_pending.front().connection->id() == connection;
}

bool WebScriptClient::onNetworkError(std::int32_t connection, std::int32_t code) {
    if (!inFlight(connection)) return false;
    failFront(code);
    return true;
}

FSharedPtr<WorldRequest> WebScriptClient::onDataReceived(std::int32_t connection, const std::string& body) {
    if (!inFlight(connection)) return nullptr;
    Entry entry = m_pending.front();
    // Kept in m_finished because the connection is still needed until onFinished drops it. The
    // next request may therefore go out on its own connection before this one is released.
    m_finished.push_back(entry);
    static_cast<WorldWebRequest*>(entry.request.get())->onAnswer(body);
    popAndSendNext();
    return entry.request;
}

FSharedPtr<WorldRequest> WebScriptClient::onFileReceived(std::int32_t connection) {
    if (!inFlight(connection)) return nullptr;
    Entry entry = m_pending.front();
    m_finished.push_back(entry);
    auto* request = static_cast<WorldWebRequest*>(entry.request.get());
    const std::int64_t announced = entry.connection->contentLength();
    if (request->transport() == WorldWebRequest::k_download) {
        // A negative content length means the server announced none, so the size of the temporary
        // file stands in: -1 with 5120 bytes on disk reports 5120. With an announced length, the
        // request gets that figure instead.
        static_cast<ResourceDownload*>(request)->onFileReceived(
            announced < 0
                ? static_cast<std::int32_t>(sizeOfFile(static_cast<ResourceDownload*>(request)->temporaryPath()))
                : static_cast<std::int32_t>(announced));
    } else {
        // A file arrived for a request that is not a download, so there is no body to parse; the
        // request ends with a bad-response error.
        request->onNetworkError(FHttpConnection::k_errorBadResponse);
    }
    popAndSendNext();
    return entry.request;
}

FSharedPtr<WorldRequest> WebScriptClient::onPostSent(std::int32_t connection) {
    if (!inFlight(connection)) return nullptr;
    Entry entry = m_pending.front();
    m_finished.push_back(entry);
    static_cast<WorldWebRequest*>(entry.request.get())->onObjectReceived();
    popAndSendNext();
    return entry.request;
}

void WebScriptClient::onFinished(std::int32_t connection) {
    for (auto it = m_finished.begin(); it != m_finished.end(); ++it) {
        if (it->connection && it->connection->id() == connection) {
            if (const auto service = network()) service->dropConnection(it->connection);
            // Erasing invalidates the iterator, so the loop must end here. The connection is
            // dropped first, while the entry still holds it.
            m_finished.erase(it);
            return;
        }
    }
}
