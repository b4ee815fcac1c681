/*
 * Carries out HTTP GET exchanges and sends POST requests over one raw connection, with helpers
 * that build a request and pick fields out of an answer's header. A GET is handed to the network
 * service, and its exchange connects, sends, receives and closes under a single time-out; a POST
 * connects and sends directly in the calling thread. Received body bytes go either into a string
 * in memory or into an output stream, as chosen before the GET is posted. Results and failures
 * reach the caller through listener events, and a GET's failure is reported where it is found, so
 * the callers further up only stop.
 */
#include "Network/FHttpConnection.h"

#include "Modules/Core/FApplicationService.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Core/FRandomModule.h"
#include "Network/FHttpArrivals.h"
#include "Network/FNetworkModuleWindows.h"
#include "Utilities/FLog.h"
#include "Utilities/FMemoryStreambuf.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

std::string ascii(const FString& text) { return text.toAsciiString(); }

// Changes A to Z alone and takes no notice of the locale, so header names compare the same on
// every machine.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The counter is atomic because clients may be created on several threads at once; the first id is
// 1.
std::int32_t nextNetworkConnectionId() {
    static std::atomic<std::int32_t> next{1};
    return next.fetch_add(1);
}

void parseUrl(const FString& url, FString& host, FString& path) {
    std::u16string_view rest(url);
    if (rest.substr(0, 7) == u"http://") rest.remove_prefix(7);
    const std::size_t slash = rest.find(u'/');
    host = FString(rest.substr(0, slash));
    path = slash == std::u16string_view::npos ? FString() : FString(rest.substr(slash));
}

std::string httpGetRequest(const FString& host, const FString& path, std::int32_t port, std::int32_t versionFlag) {
    std::string request = "GET " + ascii(path);
    if (versionFlag == 0) request += " HTTP/1.0";
    if (versionFlag == 1) request += " HTTP/1.1";
    request += "\r\nHost: " + ascii(host);
    // Port 80 is the default of http, so the Host field names only a different one: port 8080
    // gives "Host: name:8080".
    if (port != 80) request += ":" + std::to_string(port);
    return request + "\r\n\r\n";
}

void httpStatusLine(const std::string& header, std::int32_t& status, std::string& reason) {
    std::size_t p = header.find(' ');
    while (p != std::string::npos && p < header.size() && header[p] == ' ') ++p;
    // With no space in the header, both searches below start at its end and find nothing, so the
    // status becomes 0 and the reason the fixed text.
    if (p == std::string::npos) p = header.size();
    const std::size_t q = header.find(' ', p);
    const std::size_t e = header.find('\n', p);
    // atoi stops at the first character that is no digit and gives 0 when there is none. Reading
    // at p is valid even at the header's end, where c_str() has its zero byte.
    status = std::atoi(header.c_str() + p);
    // A space counts only before the first line end. In "HTTP/1.1 200\r\nServer: x" the next space
    // after the status belongs to the Server line, so the reason becomes the fixed text.
    if (q != std::string::npos && (e == std::string::npos || q < e)) {
        std::size_t start = q;
        while (start < header.size() && header[start] == ' ') ++start;
        reason = header.substr(start, e == std::string::npos ? std::string::npos : e - start);
        if (e == std::string::npos) reason = "No error description given by server.";
    } else if (e != std::string::npos && q == std::string::npos) {
        reason = header.substr(0, e);
    } else {
        reason = "No error description given by server.";
    }
}

// Three outcomes that receive() tells apart: nothing when the field is absent, -1 when it is there
// but unusable, otherwise the length.
std::optional<std::int64_t> httpContentLength(const std::string& header) {
    const std::optional<std::string> value = httpHeaderField(header, "Content-Length");
    if (!value) return std::nullopt;
    // Digits only, so "+5", "-1" and "5, 5" all give -1. At most 12 digits means at most
    // 999999999999, which fits 64 bits, so stoll below cannot throw.
    if (value->empty() || value->size() > 12 || value->find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(*value);
}

// 101 is left out because after a protocol switch no final HTTP answer follows to be waited for;
// parseStatusLine() reports it as an error.
bool httpInterimStatus(std::int32_t status) { return status >= 100 && status <= 199 && status != 101; }

bool httpEqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first: std::equal takes no end for b and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Gives the value of the first field of that name, without the blanks around it; a later field of
// the same name is not looked at.
std::optional<std::string> httpHeaderField(const std::string& header, std::string_view name) {
    // The first line is the status line: fields start after a line end.
    for (std::size_t at = header.find('\n'); at != std::string::npos;) {
        const std::size_t start = at + 1;
        at = header.find('\n', start);
        std::string_view line(header.data() + start, (at == std::string::npos ? header.size() : at) - start);
        // The size test guards the index after it. The colon must follow the name directly, so
        // "Content-Length-X: 5" does not pass for "Content-Length".
        if (line.size() <= name.size() || line[name.size()] != ':' ||
            !httpEqualsNoCase(line.substr(0, name.size()), name))
            continue;
        line.remove_prefix(name.size() + 1);
        const std::size_t first = line.find_first_not_of(" \t\r");
        // A field that is present but blank gives an empty string, not nullopt;
        // httpContentLength() turns that into -1 rather than "no length".
        if (first == std::string_view::npos) return std::string();
        // Lines are split at LF, so the CR is still at the end and is trimmed with the blanks: for
        // " 42\r", first is 1 and the last kept index 2, which leaves 2 characters, "42".
        return std::string(line.substr(first, line.find_last_not_of(" \t\r") + 1 - first));
    }
    return std::nullopt;
}

// A null `connection` is replaced by a new one, so m_connection can be used without a null test.
FHttpConnection::FHttpConnection(std::int32_t versionFlag, std::int32_t port,
                                 std::unique_ptr<FSmartRawConnection> connection)
    : m_connection(connection ? std::move(connection) : std::make_unique<FSmartRawConnection>()),
      m_port(port),
      m_versionFlag(versionFlag),
      m_reason(makeSharedString(u"OK")),
      m_id(nextNetworkConnectionId()) {
    if (m_connection->isOpen()) {
        m_open = true;
        m_connection->m_connectAttempts = 1;
        m_connection->m_sendAttempts = 1;
    } else {
        m_connection->close();
    }
}

FHttpConnection::~FHttpConnection() { close(); }

bool FHttpConnection::close() {
    m_open = false;
    return m_connection->close();
}

void FHttpConnection::startGet(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path) {
    if (const FServiceUse<FNetworkService> network(FEngine::k_slotNetwork); network) {
        // Set before the post: the network thread may finish the exchange and clear the flag
        // before postGet() returns, and setting it afterwards would leave it true for good.
        m_running = true;
        // The service gets a plain pointer, so the client must stay alive until m_running is false
        // again.
        network->postGet(this, host, path);
    } else {
        reportError(k_errorSend);
    }
}

void FHttpConnection::get(const FSharedPtr<FString>& url) {
    FString host, path;
    parseUrl(url ? *url : FString(), host, path);
    startGet(makeSharedString(host), makeSharedString(path));
}

void FHttpConnection::downloadToFile(const FSharedPtr<FString>& url, const FString& name) {
    FSharedPtr<FFileArchive> folder;
    if (const FServiceUse<FFileSystemService> files(FEngine::k_slotFileSystem); files)
        folder = files->directory(FDirectoryArchive::k_currentFolder);
    // When the file system service or the folder is missing, the output is null. The exchange
    // still runs, and ends in k_errorStore once the answer has been read.
    downloadTo(url, folder ? folder->create(name, static_cast<std::int32_t>(k_fileBodyCap)) : nullptr, name);
}

void FHttpConnection::downloadTo(const FSharedPtr<FString>& url, const FSharedPtr<FOutStreambuf>& output,
                                 const FString& name) {
    // These members must be set before get(), since the exchange may start on the network thread
    // as soon as it is posted.
    m_output = output;
    m_fileName = name;
    m_fileMode = true;
    m_storeFailed = false;
    get(url);
}

void FHttpConnection::resetResponse() {
    m_body = std::make_shared<std::string>();
    m_output = FSharedPtr<FOutStreambuf>();
}

template <class Report>
void FHttpConnection::tell(const Report& report) const {
    // The client's own listener comes first; the one in the engine's slot is asked only when there
    // is none. With neither, the event is dropped.
    if (m_listener) {
        report(*m_listener);
        return;
    }
    const FServiceUse<FNetworkListener> listener(FEngine::k_slotNetworkEventListener);
    if (listener) report(*listener.get());
}

void FHttpConnection::reportError(std::int32_t code) {
    tell([&](FNetworkListener& l) { l.onNetworkError(m_id, code); });
}

std::int32_t FHttpConnection::timeLeft(std::uint32_t start) const {
    // The difference is taken modulo 2^32, so a clock that wraps does no harm: from 0xFFFFFFF0 to
    // 0x10 is 32 ms. The result stops at 0, so a spent time-out never becomes a negative wait.
    return std::max<std::int32_t>(0, m_timeOut - static_cast<std::int32_t>(networkClockNow() - start));
}

bool FHttpConnection::connectTo(const FSharedPtr<FString>& host, std::uint32_t start) {
    // The look-up and the connect come out of the exchange's one time-out, as the answer does.
    auto address = FSharedPtr<FSocketAddress>::wrap(new FSocketAddress(resolveAddress(host, m_port, timeLeft(start))));
    if (address->m_valid) m_connection->connect(address, timeLeft(start));
    // The address is tested first because without a connect, status() would tell nothing about
    // this attempt.
    if (!address->m_valid || m_connection->status() != FSmartRawConnection::k_ok) {
        F_LOG(NetworkHttp) << "cannot connect to " << (host ? *host : FString()) << " port " << m_port;
        reportError(k_errorSend);
        return false;
    }
    return true;
}

void FHttpConnection::runGet(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path) {
    // exchange() has several early returns; clearing the flag out here covers each of them.
    exchange(host, path);
    m_running = false;  // the last touch of the client by the network thread
}

void FHttpConnection::exchange(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path) {
    // Taken before the look-up, so that everything up to the answer's last byte counts against
    // m_timeOut.
    const std::uint32_t start = networkClockNow();
    const std::string request =
        httpGetRequest(host ? *host : FString(), path ? *path : FString(), m_port, m_versionFlag);
    if (!connectTo(host, start)) return;
    if (!m_connection->send(request.data(), static_cast<std::int32_t>(request.size()))) {
        reportError(k_errorSend);
        return;
    }
    tell([&](FNetworkListener& l) { l.onRequestSent(m_id); });
    // receive() has already reported its failure, so only the close is left to do. Its budget is
    // what the earlier steps did not use: of 10000 ms with 3000 spent, 7000.
    if (!receive(timeLeft(start))) {
        close();
        return;
    }
    // A failed close replaces onFinished with an error, even though the listener has been given
    // the data or the file by then.
    if (!close()) {
        reportError(k_errorClose);
    } else {
        tell([&](FNetworkListener& l) { l.onFinished(m_id); });
    }
}

// Like refuse() and damaged(), this drops the partial response before the listener hears of the
// error, and returns false so that receive() can return the call itself.
bool FHttpConnection::timeOut() {
    resetResponse();
    reportError(k_errorTimeOut);
    return false;
}

bool FHttpConnection::refuse() {
    resetResponse();
    reportError(k_errorBadResponse);
    return false;
}

bool FHttpConnection::parseStatusLine(const std::string& header) {
    std::string reason;
    httpStatusLine(header, m_status, reason);
    m_reason = makeSharedString(FString::fromUtf8Lenient(reason));
    // 200 is the only final status taken as success; others, such as 204 or 302, end the exchange.
    // Interim ones pass, and receive() then reads the next header.
    if (m_status == 200 || httpInterimStatus(m_status)) return true;
    // The status itself serves as the error code: a 404 reaches the listener as 404.
    reportError(m_status);
    return false;
}

void FHttpConnection::deliver(const char* bytes, std::size_t count) {
    if (count == 0) return;
    if (m_fileMode) {
        FOutStreambuf* out = m_output.get();
        const auto size = static_cast<std::streamsize>(count);
        // A missing stream or a short write is only noted here. Reading goes on, and receive()
        // reports k_errorStore after the whole body has come.
        if (!out || out->sputn(bytes, size) != size) m_storeFailed = true;
    } else {
        m_body->append(bytes, count);
    }
    m_bodyReceived += static_cast<std::int64_t>(count);
}

bool FHttpConnection::damaged(const char* what) {
    resetResponse();
    F_LOG(NetworkHttp) << "a damaged chunk in the answer (" << what << "): the exchange ends";
    reportError(k_errorBadChunk);
    return false;
}

// `budget` is this call's own copy. The reader keeps a reference to it and lowers it with each
// wait, so interim headers, the final header and the body all draw on the same milliseconds.
bool FHttpConnection::receive(std::int32_t budget) {
    if (!m_body) m_body = std::make_shared<std::string>();
    // The bytes are used as they come, however the server's writes fall into receives: the answer
    // is whole as soon as its last byte is here, and a server that keeps the connection open after
    // it (as HTTP/1.1 servers do) is not waited for. One budget covers the whole answer, so a peer
    // that trickles its bytes cannot hold the exchange for long.
    FHttpArrivals in(*m_connection, budget);
    std::string text;
    for (;;) {
        const FHttpArrivals::Ending header = in.header(text, k_headerCap);
        if (header == FHttpArrivals::k_timeOut) return timeOut();
        if (header != FHttpArrivals::k_whole) return refuse();
        if (!parseStatusLine(text)) {
            resetResponse();
            return false;
        }
        // An interim answer (100 Continue, 103 Early Hints, ...): the final one follows on the
        // same connection.
        if (!httpInterimStatus(m_status)) break;
    }
    const std::optional<std::string> coding = httpHeaderField(text, "Transfer-Encoding");
    // Only the single word "chunked", in any case, is accepted; a list such as "gzip, chunked" is
    // refused below.
    const bool chunked = coding && httpEqualsNoCase(*coding, "chunked");
    if (coding && !chunked) {
        // This client asks for no transfer coding: a body in another one could not be read.
        F_LOG(NetworkHttp) << "an answer in the transfer coding \"" << *coding << "\": refused";
        return refuse();
    }
    // A chunked body carries its own length: a Content-Length beside it does not count.
    bool hasLength = false;
    std::int64_t declared = -1;
    if (!chunked) {
        if (const std::optional<std::int64_t> length = httpContentLength(text)) {
            hasLength = true;
            declared = *length;
        }
    }
    const std::int64_t cap = m_fileMode ? k_fileBodyCap : k_memoryBodyCap;
    // Must come before the reserve below, which would otherwise allocate whatever size the server
    // names. A negative value here is the -1 of an unusable field.
    if (hasLength && (declared < 0 || declared > cap)) return refuse();
    m_contentLength = declared;
    m_bodyReceived = 0;
    if (!m_fileMode) m_body->reserve(static_cast<std::size_t>(std::max<std::int64_t>(declared, 0)));
    const auto deliverWithin = [&](std::string_view bytes) {
        // Tested before storing, so the body never grows past the cap: with a cap of 100 and 90
        // received, 10 more bytes pass and 11 are refused. This is the bound for a body read up to
        // the close, which has no size known beforehand.
        if (m_bodyReceived + static_cast<std::int64_t>(bytes.size()) > cap) return false;
        deliver(bytes.data(), bytes.size());
        return true;
    };
    const char* fault = "";
    // Without chunks or a length, only the peer's close marks the end of the body, so a peer that
    // stays connected makes the read end in k_timeOut.
    const FHttpArrivals::Ending body = chunked     ? in.chunkedBody(cap, k_headerCap, deliverWithin, fault)
                                       : hasLength ? in.body(declared, deliverWithin)
                                                   : in.bodyToClose(deliverWithin);
    switch (body) {
        case FHttpArrivals::k_whole:
            break;
        case FHttpArrivals::k_timeOut:
            return timeOut();
        case FHttpArrivals::k_damaged:
            return damaged(fault);
        case FHttpArrivals::k_refused:
            return refuse();
    }
    if (m_fileMode) {
        // Worked out before resetResponse(), which drops m_output. The sync is part of the test
        // because buffered bytes may fail only when they are written out.
        const bool stored = !m_storeFailed && m_output && m_output->pubsync() == 0;
        resetResponse();
        if (!stored) {
            F_LOG(NetworkHttp) << "the download " << m_fileName.toUtf8() << " could not be stored";
            reportError(k_errorStore);
            return false;
        }
        tell([&](FNetworkListener& l) { l.onFileReceived(m_id, m_fileName); });
        return true;
    }
    // Read before the move, which leaves m_body's content unspecified.
    const std::size_t size = m_body->size();
    auto owner = std::make_shared<std::string>(std::move(*m_body));
    // Appending may move the characters, so data() is taken only afterwards. A body of 5 bytes
    // makes a string of 6, while the stream is still given the size 5.
    owner->push_back('\0');  // a zero byte after the body, outside the stream
    // `owner` ends with this function, so the stream buffer is handed a share of the string along
    // with the pointer into it.
    auto holder = makeSharedPtr<std::shared_ptr<std::string>>(owner);
    const FSharedPtr<FInStreambuf> stream =
        makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(owner->data(), size, holder));
    // The client is back to an empty body before the listener runs; the delivered bytes belong to
    // the string moved out above and are not affected.
    resetResponse();
    tell([&](FNetworkListener& l) {
        l.onDataReceived(m_id, FSharedPtr<void>::fromHolder(FSharedPtr<FInStreambuf>(stream).detachHolder()));
    });
    return true;
}

bool FHttpConnection::sendPost(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path,
                               const std::string& body, const char* contentType) {
    // A line break would end the header early: what follows would be headers of the caller's.
    if (contentType && std::strpbrk(contentType, "\r\n")) {
        F_LOG(NetworkHttp) << "a POST's content type holds a line break: not sent";
        reportError(k_errorSend);
        return false;
    }
    const std::string message = "POST " + ascii(path ? *path : FString()) +
                                " HTTP/1.0\r\nContent-Type: " + std::string(contentType ? contentType : "") +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // The clock starts here, so the time-out bounds the look-up and the connect together.
    if (!connectTo(host, networkClockNow())) return false;
    if (!m_connection->send(message.data(), static_cast<std::int32_t>(message.size()))) {
        reportError(k_errorSend);
        return false;
    }
    // No answer is read and the connection is not closed here: true means only that the message
    // was sent.
    tell([&](FNetworkListener& l) { l.onPostSent(m_id); });
    return true;
}

bool FHttpConnection::postData(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path, const void* data,
                               std::int32_t length, const char* contentType) {
    // A negative length counts as 0. The explicit count keeps zero bytes inside the data.
    return sendPost(host, path,
                    std::string(static_cast<const char*>(data), static_cast<std::size_t>(std::max(length, 0))),
                    contentType);
}

bool FHttpConnection::postData(const FSharedPtr<FString>& url, const void* data, std::int32_t length,
                               const char* contentType) {
    FString host, path;
    parseUrl(url ? *url : FString(), host, path);
    return postData(makeSharedString(host), makeSharedString(path), data, length, contentType);
}

bool FHttpConnection::postForm(const FSharedPtr<FString>& host, const FSharedPtr<FString>& path, const void* data,
                               std::int32_t length, const char* contentType, const FSharedPtr<FString>& text) {
    std::string boundary = "--";
    {
        const FServiceUse<FRandomService> random(FEngine::k_slotRandom);
        // Used only when the engine has no random service.
        std::minstd_rand fallback(std::random_device{}());
        for (int i = 0; i < 32; ++i) {
            // The characters lie between '!' and 'z', so no blank or line break can get into the
            // boundary.
            boundary += static_cast<char>(random ? random->range(0x21, 0x7A)
                                                 : std::uniform_int_distribution<int>(0x21, 0x7A)(fallback));
        }
    }
    const std::string opening = boundary + "--\r\n\r\n";
    const std::string closing = "\r\n" + opening + ascii(text ? *text : FString());
    // The opening is 40 bytes: 2 dashes, 32 random characters and 6 more. With 100 bytes of data
    // and a text of 5, the body is 40 + 100 + 2 + 40 + 5 = 187 bytes, the number sendPost() writes
    // as Content-Length.
    const std::string body =
        opening + std::string(static_cast<const char*>(data), static_cast<std::size_t>(std::max(length, 0))) + closing;
    return sendPost(host, path, body, contentType);
}

bool FHttpConnection::postForm(const FSharedPtr<FString>& url, const void* data, std::int32_t length,
                               const char* contentType, const FSharedPtr<FString>& text) {
    FString host, path;
    parseUrl(url ? *url : FString(), host, path);
    return postForm(makeSharedString(host), makeSharedString(path), data, length, contentType, text);
}
