#include "Network/FUpdateCheckModule.h"

#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FProcessModule.h"
#include "Network/FNetworkModuleWindows.h"
#include "Network/FUpdateConsentDialog.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FSha1Digest.h"
#include "Utilities/FUtilPlatformServices.h"
#include "Utilities/FXmlSerializer.h"
#include "Win32/Windows.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

const char16_t k_gameName[] = u"Glintmoor";
constexpr std::int64_t k_week = 604800;
// The whole exchange: look-up, connect and answer.
constexpr std::int32_t k_timeOut = 10000;
constexpr char k_builtInSalt1[] = "Vd7#qL2x";
constexpr char k_builtInSalt2[] = "Hn4!zR8wK";

FString setting(const char16_t* name) {
    const FSharedPtr<FString> value = readSetting(name);
    return value ? *value : FString();
}

FString saltSetting(const char16_t* name, std::size_t length, const char* builtIn) {
    const FSharedPtr<FString> value = readSetting(name);
    if (value && value->size() == length) return *value;
    if (value)
        F_LOG(Warn) << "the setting " << FString(name) << " is not " << static_cast<int>(length) << " characters";
    return FString::fromAscii(builtIn);
}

// The request's code: SHA-1 over the first salt, the product name, the target and the second
// salt. The target counts as the server reads it from the query, its UTF-8 bytes (which the
// percent-encoding carries), not as its ASCII form, which has "-" for every other letter and so
// would never match for a target such as "Zürich".
FString requestCode(const FString& salt1, const FString& target, const FString& salt2) {
    const std::string text =
        salt1.toAsciiString() + FString(k_gameName).toUtf8() + target.toUtf8() + salt2.toAsciiString();
    FSha1Digest digest;
    digest.update(text.data(), text.size());
    return digest.hex();
}

// Dot-separated numbers; false when there are fewer than three.
bool versionNumbers(const FString& version, std::int32_t numbers[3]) {
    std::int32_t index = 0;
    std::size_t start = 0;
    while (index < 3) {
        const std::size_t dot = version.find(u'.', start);
        const std::string part =
            FString(version.substr(start, dot == FString::npos ? FString::npos : dot - start)).toAsciiString();
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 9) return false;
        numbers[index++] = std::stoi(part);
        if (dot == FString::npos) break;
        start = dot + 1;
    }
    return index == 3;
}

// The listener of one update request: it takes the events of its own client only. The network
// thread writes it, the main thread polls it.
class UpdateCheckListener final : public FNetworkListener {
public:
    // Never published: the client hands it its events directly.
    explicit UpdateCheckListener(std::int32_t client) : FNetworkListener(k_publishLater), m_client(client) {}

    void onNetworkError(std::int32_t id, std::int32_t code) override {
        if (id != m_client) return;
        F_LOG(Network) << "update check failed (" << code << ")";
        m_state = 2;
        m_done = true;
    }
    void onRequestSent(std::int32_t) override {}
    void onDataReceived(std::int32_t id, const FSharedPtr<void>& data) override {
        if (id != m_client) return;
        data.holder()->addRef();
        const auto stream = FSharedPtr<FInStreambuf>::fromHolder(data.holder());
        std::string bytes;
        if (FInStreambuf* in = FAsyncResult::wait(stream)) {
            char block[1024];
            for (std::streamsize n; (n = in->sgetn(block, sizeof block)) > 0;)
                bytes.append(block, static_cast<std::size_t>(n));
        }
        UpdateReply reply;
        const bool read = readUpdateReply(bytes, reply);
        std::lock_guard guard(m_lock);
        m_reply = reply;
        m_state = read ? 1 : 2;
    }
    void onFileReceived(std::int32_t, const FString&) override {}
    void onPostSent(std::int32_t) override {}
    void onFinished(std::int32_t id) override {
        if (id == m_client) m_done = true;
    }

    bool done() const { return m_done; }
    // State 1 with the reply when one was read, else 2.
    bool reply(UpdateReply& reply) {
        std::lock_guard guard(m_lock);
        reply = m_reply;
        return m_state == 1;
    }

private:
    const std::int32_t m_client;
    std::atomic<int> m_state{0};
    std::atomic<bool> m_done{false};
    std::mutex m_lock;
    UpdateReply m_reply;
};

}  // namespace

void UpdateReply::serialize(FSerializer& serializer) {
    serializer.readString("version", m_version);
    serializer.readString("link", m_link);
}

bool readUpdateReply(const std::string& document, UpdateReply& reply) {
    std::stringbuf in(document, std::ios::in);
    std::unique_ptr<FXmlSerializer> reader = FXmlSerializer::createReader(&in);
    if (!reader) return false;
    reader->tolerateMissing();
    reader->condenseWhiteSpace();  // a server's "<version>1.0.3\n</version>" is version 1.0.3
    UpdateReply read;
    read.serialize(*reader);
    if (!reader->m_complete || !reader->m_ok) return false;
    reply = read;
    return true;
}

bool isNewerVersion(const FString& server, const FString& own) {
    std::int32_t theirs[3], ours[3];
    if (!versionNumbers(server, theirs) || !versionNumbers(own, ours)) return false;
    return theirs[1] > ours[1] || (theirs[1] == ours[1] && theirs[2] > ours[2]);
}

FString percentEncode(const FString& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 15];
        }
    }
    return FString::fromAscii(encoded);
}

FString updateCheckUrl(const FString& host) { return u"http://" + host + u"/cgi-bin/checkversion.cgi?"; }

FUpdateCheckModule::FUpdateCheckModule(FSharedPtr<FString> version)
    : m_version(std::move(version)), m_prompt(showUpdateConsentDialog), m_browser(&openUrl), m_clock([] {
          return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
      }) {}

FUpdateCheckModule::~FUpdateCheckModule() {
    if (m_worker.joinable()) m_worker.join();
}

void FUpdateCheckModule::startComplete() {
    FModule::startComplete();
    // The question is asked here; the server is asked on a thread of its own, so the start
    // never waits on it.
    std::optional<Request> request = prepare();
    if (!request) return;
    try {
        m_worker = std::thread([this, request = std::move(*request)] { ask(request); });
    } catch (const std::system_error&) {
        F_LOG(Network) << "no thread for the update check: it is skipped";
    }
}

bool FUpdateCheckModule::check() {
    const std::optional<Request> request = prepare();
    return request && ask(*request);
}

std::optional<FUpdateCheckModule::Request> FUpdateCheckModule::prepare() {
    const FSharedPtr<FString> target = readSetting(u"UpdateTarget");
    if (!target) return std::nullopt;
    // Without a server the check can never run: ask nothing and record nothing.
    const FString host = setting(u"UpdateHost");
    if (host.empty()) {
        F_LOG(Network) << "no update server is configured (setting UpdateHost)";
        return std::nullopt;
    }
    const FString choice = setting(u"CheckForUpdate");
    if (choice == u"Never") return std::nullopt;
    const bool remembered = choice == u"Always";
    const std::int64_t now = m_clock();
    const FString last = setting(u"LastCheckForUpdate");
    if (!last.empty() && now - stringToInt(last.toAsciiString().c_str()) <= k_week) return std::nullopt;
    if (!remembered) {
        // A question that cannot be asked answers as No without the tick: nothing is written.
        const int result = m_prompt();
        if (result < 0) return std::nullopt;
        const int button = result % 1000;
        if (result / 1000 != 0) writeSetting(u"CheckForUpdate", button == IDYES ? "Always" : "Never");
        if (button != IDYES) return std::nullopt;
    }
    writeSetting(u"LastCheckForUpdate", std::to_string(static_cast<long>(static_cast<std::int32_t>(now))));

    const FString portText = setting(u"UpdatePort");
    const std::int32_t port = portText.empty() ? 80 : stringToInt(portText.toAsciiString().c_str());
    if (port <= 0 || port > 65535) return std::nullopt;
    const FString code = requestCode(saltSetting(u"UpdateSalt1", 8, k_builtInSalt1), *target,
                                     saltSetting(u"UpdateSalt2", 9, k_builtInSalt2));
    Request request;
    request.m_target = *target;
    request.m_port = port;
    // The target is a setting written outside the program: sent as it is, a space, "&", "=" or
    // "#" in it would cut the request line or the query short or add parameters of its own. The
    // server decodes %XX, so it reads the UTF-8 bytes the code was made from; a plain target
    // (letters, digits, "-", ".", "_", "~") goes out byte for byte as it is.
    request.m_url = updateCheckUrl(host) + u"&game_name=" + k_gameName + u"&target_name=" + percentEncode(*target) +
                    u"&code=" + code;
    return request;
}

bool FUpdateCheckModule::ask(const Request& request) {
    // The network module is kept while the request runs (its withdrawal waits for this use).
    FServiceUse<FNetworkService> network(FEngine::k_slotNetwork);
    if (!network) return false;
    FSharedPtr<FHttpConnection> client = network->createHttpClient(1, request.m_port);
    client->m_timeOut = k_timeOut;
    // The client reports to this listener only: the program's own listener keeps its events.
    UpdateCheckListener listener(client->id());
    client->setListener(&listener);
    client->get(makeSharedString(request.m_url));
    while (!listener.done() || client->exchangeRunning()) SleepEx(1, TRUE);
    network->releaseConnection(client);
    UpdateReply reply;
    const bool answered = listener.reply(reply);
    const FString& target = request.m_target;
    if (!answered || reply.m_version == u"-1") return false;
    if (!isNewerVersion(reply.m_version, *m_version)) return false;

    const FString download =
        reply.m_link + target + u"/" + k_gameName + u"-update-" + *m_version + u"-" + reply.m_version + u".exe";
    if (download.rfind(u"http://", 0) != 0 && download.rfind(u"https://", 0) != 0) {
        F_LOG(Warn) << "the update link is not a web address: it is not opened";
        return false;
    }
    const FServiceUse<FMainLoopService> loop(FEngine::k_slotMainLoop);
    if (m_browser(download)) {
        if (loop) loop->requestQuit();
        return true;
    }
    // The game goes on: it only closes for an update the player can fetch now. The main loop
    // shows the box once it runs (the window is there then); a job still queued when the loop
    // ends is dropped with it.
    F_LOG(Warn) << "the browser could not be opened for the update " << reply.m_version
                << "; the player is told where it is";
    if (loop) loop->post(makeBoundCall(this, &FUpdateCheckModule::tellWhereTheUpdateIs, reply.m_version, download));
    return false;
}

void FUpdateCheckModule::tellWhereTheUpdateIs(FString version, FString download) {
    const FString text =
        u"A new version of " + FString(k_gameName) + u" (" + version +
        u") is available, but the web browser could not be opened to fetch it.\n\nThe update is at:\n" + download;
    MessageBoxW(nullptr, text.c_str(), applicationTitle().c_str(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}
