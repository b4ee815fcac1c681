// FUpdateCheckModule: once a week at most, while the program starts (start group 8: the consent
// on the main thread, the request on a thread of its own, so the start never waits on the server),
// asks the update server whether a newer build exists for the installed product
// target, with the user's consent; when one does, opens its download page in the browser and
// asks the program to quit. When no browser can be opened, the player is told where the update
// is, in a box of the main thread, and the game goes on.
//
// Settings (per user, the machine's as fallback): "UpdateTarget" (no check without it),
// "CheckForUpdate" ("Always", "Never", else ask), "LastCheckForUpdate" (seconds since 1970),
// "UpdateHost" and "UpdatePort" (the server; no check without a host; port 80 by default: no
// update server is built in, so where it listens is the setting's as much as its name) and
// the salts of the request code "UpdateSalt1" (8 characters) and "UpdateSalt2" (9), with the
// program's own values as fallback. Salts are never logged.
#pragma once

#include "Modules/Core/FModule.h"
#include "Utilities/FSerializer.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

// The server's answer: "root" holding "version" and "link".
struct UpdateReply {
    FString m_version;
    FString m_link;
    void serialize(FSerializer& serializer);
};

// Reads a reply document, its values without the white space around them; false when it does
// not parse or lacks "version" or "link". Any thread.
bool readUpdateReply(const std::string& document, UpdateReply& reply);
// Whether `server` is newer than `own`: the second numbers, then the third (the first is not
// compared). False when either has fewer than three dot-separated numbers.
bool isNewerVersion(const FString& server, const FString& own);
// Text with every byte outside the unreserved characters written as %XX (UTF-8).
FString percentEncode(const FString& text);
// "http://<host>/cgi-bin/checkversion.cgi?": the update script's address, before its query.
FString updateCheckUrl(const FString& host);

class FUpdateCheckModule : public FModule {
public:
    // The answer of the consent prompt (the consent dialog unless a test replaces it): 6 (yes)
    // or 7 (no), plus 1000 when the user asks to remember the decision; -1 when it cannot be
    // asked (then nothing is checked nor written).
    using Prompt = std::function<int()>;
    // Opens a page; false when it could not be opened.
    using Browser = std::function<bool(const FString& url)>;
    using Clock = std::function<std::int64_t()>;

    // `version` is the running game's version ("1.0.2").
    explicit FUpdateCheckModule(FSharedPtr<FString> version);
    // Waits for a request under way (it ends within its time-out).
    ~FUpdateCheckModule() override;

    int startGroup() const override { return 8; }
    // Main thread: the settings and the consent, then the request on the module's thread.
    void startComplete() override;

    // Runs the whole check on the calling thread (main thread). True when an update was found
    // and its page opened.
    bool check();
    // Main thread, from a main-loop job: tells the player where the update is, in a box that
    // stands above the game's window, full screen or not.
    void tellWhereTheUpdateIs(FString version, FString download);

    // Tests: the consent prompt, the browser (the platform's shell by default) and the clock
    // (seconds since 1970).
    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }
    void setBrowser(Browser browser) { m_browser = std::move(browser); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    struct Request {
        FString m_target;
        std::int32_t m_port = 80;
        FString m_url;
    };
    // Main thread: the request when the settings and the user allow one (the date is written).
    std::optional<Request> prepare();
    // Any thread: asks the server; opens the download page and asks the program to quit when a
    // newer build exists (or, when the page cannot be opened, has the player told where it is).
    bool ask(const Request& request);

    FSharedPtr<FString> m_version;
    Prompt m_prompt;
    Browser m_browser;
    Clock m_clock;
    std::thread m_worker;
};
