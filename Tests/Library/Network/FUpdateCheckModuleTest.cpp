#include "Support/Engine/SaveFileTesting.h"
#include "Library/Network/LocalWebServer.h"
#include "Library/Network/NetworkTesting.h"
#include "Library/Utilities/XmlTesting.h"
#include "Modules/Core/FProcessModule.h"
#include "Network/FUpdateCheckModule.h"
#include "Support/Engine/NullMainLoopService.h"
#include "Support/FakeOpener.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/LoopbackListener.h"
#include "Support/TestEnvironment.h"
#include "Support/WindowTesting.h"
#include "Utilities/FUtilPlatformServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::LoopbackHttpServer;

// The main loop: posted jobs wait until the test runs them, as the loop's next turn would.
class LoopRecorder : public testsupport::NullMainLoopService {
public:
    ~LoopRecorder() override {
        for (FBoundCall* job : m_jobs) job->finish();
    }
    int post(FBoundCall* job) override {
        m_jobs.push_back(job);
        return 0;
    }
    // Runs the jobs posted so far; how many there were.
    std::size_t runJobs() {
        const std::vector<FBoundCall*> jobs = std::exchange(m_jobs, {});
        for (FBoundCall* job : jobs) {
            job->invoke();
            job->finish();
        }
        return jobs.size();
    }

private:
    std::vector<FBoundCall*> m_jobs;
};

const std::string k_salt1 = "TsT-s1.a";
const std::string k_salt2 = "TsT-s2.bc";
constexpr std::int64_t k_now = 1700000000;

std::string sha1sumHex(const std::string& text) {
    const testsupport::TempDir dir;
    const std::string command = "sha1sum '" + dir.write("t", text).string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char hex[41] = {};
    if (pipe) {
        (void)std::fread(hex, 1, 40, pipe);
        pclose(pipe);
    }
    return hex;
}

class UpdateCheck : public nettesting::NetworkTest {
protected:
    UpdateCheck() {
        writeSetting(u"UpdateSalt1", k_salt1);
        writeSetting(u"UpdateSalt2", k_salt2);
        writeSetting(u"UpdateHost", "127.0.0.1");
        writeSetting(u"UpdateTarget", "T");
        m_check.setClock([] { return k_now; });
        m_check.setPrompt([this] {
            ++m_prompts;
            return m_answer;
        });
        m_check.setBrowser([this](const FString& url) { return open(url); });
    }
    bool open(const FString& url) {
        m_opened.push_back(url.toUtf8());
        return true;
    }
    // A check against a server that answers `reply`; true when it opened a page.
    bool checkAgainst(LoopbackHttpServer& server) {
        writeSetting(u"UpdatePort", std::to_string(server.port()));
        return m_check.check();
    }
    static std::string setting(const char16_t* name) {
        const FSharedPtr<FString> value = readSetting(name);
        return value ? value->toUtf8() : "<none>";
    }
    static LoopbackHttpServer::Reply version(const std::string& number,
                                             const std::string& link = "http://dl.example/u/") {
        return LoopbackHttpServer::withLength(
            "200 OK", "<root><version>" + number + "</version><link>" + link + "</link></root>");
    }

    testsupport::ScopedUserEnvironment m_user;
    LoopRecorder m_loop;
    FUpdateCheckModule m_check{makeSharedString(u"1.0.2")};
    int m_answer = 6;
    int m_prompts = 0;
    std::vector<std::string> m_opened;
};

TEST_F(UpdateCheck, ANewerVersionOpensItsDownloadPageAndQuits) {
    LoopbackHttpServer server({version("1.0.3")});
    EXPECT_TRUE(checkAgainst(server));
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://dl.example/u/T/Glintmoor-update-1.0.2-1.0.3.exe"}));
    EXPECT_TRUE(m_loop.quitAsked());
    EXPECT_EQ(m_prompts, 1);
    EXPECT_EQ(setting(u"LastCheckForUpdate"), std::to_string(k_now));
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string code = sha1sumHex(k_salt1 + "GlintmoorT" + k_salt2);
    EXPECT_EQ(server.requests()[0], "GET /cgi-bin/checkversion.cgi?&game_name=Glintmoor&target_name=T&code=" + code +
                                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
}

// The update server as a web server of the distribution runs it: its script's answer comes
// chunked, in parts, over a connection the server keeps open, with line breaks and indentation
// around its values; the script answers the update only to the request the check must send.
TEST_F(UpdateCheck, ARealWebServersChunkedAnswerFindsTheUpdate) {
    nettesting::LocalWebServer server;
    ASSERT_EQ(server.error(), "");
    const std::string query = "&game_name=Glintmoor&target_name=T&code=" + sha1sumHex(k_salt1 + "GlintmoorT" + k_salt2);
    server.addScript(
        "checkversion.cgi",
        "#!/bin/sh\nprintf 'Content-Type: text/xml\\r\\n\\r\\n'\n"
        "if [ \"$QUERY_STRING\" != '" +
            query +
            "' ]; then printf '<root><version>-1</version><link>x</link></root>'; exit; fi\n"
            "printf '<root>\\n  <version>1.0.3\\n</version>\\n'\nsleep 0.2\n"
            "printf '  <link>\\n    http://dl.example/u/\\n  </link>\\n'\nsleep 0.2\nprintf '</root>\\n'\n");
    writeSetting(u"UpdatePort", std::to_string(server.port()));
    EXPECT_TRUE(m_check.check()) << server.log();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://dl.example/u/T/Glintmoor-update-1.0.2-1.0.3.exe"}));
    EXPECT_TRUE(m_loop.quitAsked());
}

// Answers printed with a declaration, line breaks and indentation: the version and the link are
// what stands between them.
TEST_F(UpdateCheck, APaddedAnswerFindsTheUpdate) {
    const std::string answers[] = {
        "<root><version>1.0.3\n</version><link>http://dl.example/u/</link></root>",
        "<?xml version=\"1.0\"?>\n<root>\n  <version>\n    1.0.3\n  </version>\n  <link> "
        "http://dl.example/u/\t</link>\n"
        "</root>\n",
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        writeSetting(u"LastCheckForUpdate", "");
        m_opened.clear();
        LoopbackHttpServer server({LoopbackHttpServer::withLength("200 OK", answer)});
        EXPECT_TRUE(checkAgainst(server));
        EXPECT_EQ(m_opened, (std::vector<std::string>{"http://dl.example/u/T/Glintmoor-update-1.0.2-1.0.3.exe"}));
    }
}

// The start asks the user and goes on: the server is asked on the module's own thread, here
// while its name is still being looked up; the module waits for that request when it goes.
TEST_F(UpdateCheck, TheStartGoesOnWhileTheServerIsAsked) {
    nettesting::HeldLookup held;
    LoopbackHttpServer server({version("1.0.3")});
    writeSetting(u"UpdateHost", "updates.invalid");
    writeSetting(u"UpdatePort", std::to_string(server.port()));
    {
        FUpdateCheckModule check(makeSharedString(u"1.0.2"));
        check.setClock([] { return k_now; });
        check.setPrompt([this] {
            ++m_prompts;
            return m_answer;
        });
        check.setBrowser([this](const FString& url) { return open(url); });
        check.startComplete();
        EXPECT_EQ(m_prompts, 1);
        EXPECT_TRUE(m_opened.empty());
        EXPECT_EQ(setting(u"LastCheckForUpdate"), std::to_string(k_now));
        held.release();
    }
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://dl.example/u/T/Glintmoor-update-1.0.2-1.0.3.exe"}));
    EXPECT_TRUE(m_loop.quitAsked());
}

// The target goes out percent-encoded (UTF-8), and its code is made over the target the server
// decodes from it: the same UTF-8 bytes.
TEST_F(UpdateCheck, TheTargetNameIsPercentEncodedInTheQueryAndItsCodeIsOverItsBytes) {
    struct Case {
        const char* target;  // UTF-8
        const char* sent;
    };
    const Case cases[] = {
        {"EU retail&x=1", "EU%20retail%26x%3D1"},
        {"Z\xC3\xBCrich", "Z%C3%BCrich"},
        {"\xD0\x9C\xD0\xB8\xD1\x80 2", "%D0%9C%D0%B8%D1%80%202"},
    };
    writeSetting(u"CheckForUpdate", "Always");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        writeSetting(u"UpdateTarget", c.target);
        writeSetting(u"LastCheckForUpdate", "");
        LoopbackHttpServer server({version("-1")});
        EXPECT_FALSE(checkAgainst(server));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_NE(server.requests()[0].find(std::string("&target_name=") + c.sent +
                                            "&code=" + sha1sumHex(k_salt1 + "Glintmoor" + c.target + k_salt2) + " "),
                  std::string::npos)
            << server.requests()[0];
    }
    EXPECT_EQ(m_prompts, 0);
}

TEST_F(UpdateCheck, NoRequestWithoutTargetWhenRefusedOrWithinAWeek) {
    struct Case {
        const char* what;
        const char* target;
        const char* choice;
        std::int64_t lastCheck;  // 0: none
        int answer;
        bool asked;
        const char* choiceAfter;
        bool writesTime;
    };
    const Case cases[] = {
        {"no target", nullptr, nullptr, 0, 6, false, "<none>", false},
        {"never", "T", "Never", 0, 6, false, "Never", false},
        {"checked 604800 s ago", "T", "Always", k_now - 604800, 6, false, "Always", false},
        {"no without tick", "T", nullptr, 0, 7, true, "<none>", false},
        {"no with tick", "T", nullptr, k_now - 604801, 1007, true, "Never", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedUserEnvironment user;
        writeSetting(u"UpdateHost", "127.0.0.1");
        if (c.target) writeSetting(u"UpdateTarget", c.target);
        if (c.choice) writeSetting(u"CheckForUpdate", c.choice);
        if (c.lastCheck) writeSetting(u"LastCheckForUpdate", std::to_string(c.lastCheck));
        m_answer = c.answer;
        m_prompts = 0;
        LoopbackHttpServer server({version("1.0.3")}, 2000);
        EXPECT_FALSE(checkAgainst(server));
        EXPECT_EQ(m_prompts, c.asked ? 1 : 0);
        EXPECT_EQ(setting(u"CheckForUpdate"), c.choiceAfter);
        EXPECT_EQ(setting(u"LastCheckForUpdate") == std::to_string(k_now), c.writesTime);
        EXPECT_TRUE(server.requests().empty());
    }
    EXPECT_TRUE(m_opened.empty());

    // A target but no server: the player is not asked and no date or choice is recorded.
    {
        testsupport::ScopedUserEnvironment user;
        writeSetting(u"UpdateTarget", "T");
        m_answer = 1006;
        m_prompts = 0;
        EXPECT_FALSE(m_check.check());
        EXPECT_EQ(m_prompts, 0);
        EXPECT_EQ(setting(u"CheckForUpdate"), "<none>");
        EXPECT_EQ(setting(u"LastCheckForUpdate"), "<none>");
    }

    // One second more than a week, and a ticked yes: the check runs and is remembered.
    writeSetting(u"LastCheckForUpdate", std::to_string(k_now - 604801));
    m_answer = 1006;
    LoopbackHttpServer server({version("1.0.2")});
    EXPECT_FALSE(checkAgainst(server));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(setting(u"CheckForUpdate"), "Always");
}

TEST_F(UpdateCheck, FailuresAndOddRepliesStartNormally) {
    struct Case {
        const char* what;
        LoopbackHttpServer::Reply reply;
    };
    const Case cases[] = {
        {"no update", version("-1")},
        {"same version", version("1.0.2")},
        {"first number only", version("2.0.2")},
        {"two numbers", version("1.1")},
        {"status 404", LoopbackHttpServer::withLength("404 Not Found", "")},
        {"malformed XML", LoopbackHttpServer::withLength("200 OK", "<root><version>1.0.3</version")},
        {"no link", LoopbackHttpServer::withLength("200 OK", "<root><version>1.0.3</version></root>")},
        {"not a web link", version("1.0.3", "file:///tmp/")},
        {"no root",
         LoopbackHttpServer::withLength("200 OK", "<answer><version>1.0.3</version><link>http://x/</link></answer>")},
        // The server dies mid-answer: what came reads as a whole reply, but it is cut.
        {"cut mid-answer",
         LoopbackHttpServer::answer("200 OK", "Content-Length: 400\r\n",
                                    "<root><version>1.0.3</version><link>http://dl.example/u/</link></root>")},
        {"cut in the header", {"HTTP/1.0 200 OK\r\nContent-Len"}},
        {"nested 100 000 levels deep",
         LoopbackHttpServer::withLength(
             "200 OK", "<root><version>1.0.3</version><link>http://x/</link>" + xmltest::nestedLevels(100000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSetting(u"LastCheckForUpdate", "");
        LoopbackHttpServer server({c.reply});
        EXPECT_FALSE(checkAgainst(server));
        EXPECT_EQ(setting(u"LastCheckForUpdate"), std::to_string(k_now));
    }
    writeSetting(u"LastCheckForUpdate", "");
    writeSetting(u"UpdatePort", std::to_string(testsupport::LoopbackListener::unusedPort()));
    EXPECT_FALSE(m_check.check());  // unreachable server
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(m_loop.quitAsked());
}

// The consent dialog itself, answered as a player would: a remembered answer is written, and
// the next check a week later asks no more.
TEST_F(UpdateCheck, TheDialogsRememberedAnswerIsWrittenAndHonouredAtTheNextCheck) {
    struct Case {
        const char* what;
        int button;
        const char* written;
        bool asksTheServer;
    };
    const auto clickOn = [](int id) {
        return [id](HWND box) {
            const auto* c = win32::dialog::dialogOf(box)->control(id);
            windowtest::injectClick(box, POINT{(c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2});
        };
    };
    for (const Case& c : {Case{"ticked yes", IDYES, "Always", true}, Case{"ticked no", IDNO, "Never", false}}) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedUserEnvironment user;
        writeSetting(u"UpdateSalt1", k_salt1);
        writeSetting(u"UpdateSalt2", k_salt2);
        writeSetting(u"UpdateHost", "127.0.0.1");
        writeSetting(u"UpdateTarget", "T");
        LoopbackHttpServer server({version("1.0.2"), version("1.0.2")});
        writeSetting(u"UpdatePort", std::to_string(server.port()));
        std::int64_t now = k_now;
        FUpdateCheckModule check(makeSharedString(u"1.0.2"));  // the real question
        check.setClock([&now] { return now; });

        windowtest::BoxScript script({clickOn(1000), clickOn(c.button)});
        EXPECT_FALSE(check.check());
        EXPECT_EQ(script.boxes(), 1);
        EXPECT_EQ(setting(u"CheckForUpdate"), c.written);
        EXPECT_EQ(server.requests().size(), c.asksTheServer ? 1u : 0u);

        now += 604801;
        EXPECT_FALSE(check.check());
        EXPECT_EQ(script.boxes(), 1);  // not asked again
        EXPECT_EQ(setting(u"CheckForUpdate"), c.written);
        EXPECT_EQ(server.requests().size(), c.asksTheServer ? 2u : 0u);
    }
}

// The download page is opened with the platform's shell: when a browser is started for it the
// game closes; when none can be (no display to open it on), the game goes on and its main loop
// tells the player where the update is, in a box.
TEST_F(UpdateCheck, WhenNoBrowserOpensThePlayerIsToldWhereTheUpdateIsAndTheGameGoesOn) {
    const std::string download = "http://dl.example/u/T/Glintmoor-update-1.0.2-1.0.3.exe";
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "cannot be opened");
        testsupport::FakeOpener opener;
        testsupport::ScopedVariable display("DISPLAY", opens ? ":0" : nullptr);
        testsupport::ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
        LoopRecorder loop;
        writeSetting(u"LastCheckForUpdate", "");
        LoopbackHttpServer server({version("1.0.3")});
        writeSetting(u"UpdatePort", std::to_string(server.port()));
        FUpdateCheckModule check(makeSharedString(u"1.0.2"));  // the platform's shell opens the page
        check.setClock([] { return k_now; });
        check.setPrompt([] { return IDYES; });
        EXPECT_EQ(check.check(), opens);
        EXPECT_EQ(loop.quitAsked(), opens);
        if (opens) {
            EXPECT_EQ(opener.calls(1), (std::vector<std::string>{"1|" + download + "|"}));
        }

        std::string text;  // the box's caption and text, as it would print them
        windowtest::BoxScript script({[&](HWND box) {
            text = win32::dialog::dialogOf(box)->printed;
            windowtest::injectKeyPress(box, SDL_SCANCODE_RETURN);
        }});
        EXPECT_EQ(loop.runJobs(), opens ? 0u : 1u);
        EXPECT_EQ(script.boxes(), opens ? 0 : 1);
        if (!opens) {
            EXPECT_NE(text.find("[" + applicationTitle().toUtf8() + "]"), std::string::npos) << text;
            EXPECT_NE(text.find("1.0.3"), std::string::npos) << text;
            EXPECT_NE(text.find(download), std::string::npos) << text;
            EXPECT_TRUE(opener.calls(0).empty());
            EXPECT_FALSE(loop.quitAsked());
        }
    }
}

// Without a display the question cannot be asked: the check stops as after "No" without the
// tick, writing nothing, and says so in the log.
TEST_F(UpdateCheck, WithoutADisplayNothingIsAskedWrittenOrSent) {
    LoopbackHttpServer server({version("1.0.3")}, 2000);
    writeSetting(u"UpdatePort", std::to_string(server.port()));
    FUpdateCheckModule check(makeSharedString(u"1.0.2"));
    check.setClock([] { return k_now; });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(check.check());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the update check's question cannot be shown"), std::string::npos) << log;
    EXPECT_EQ(setting(u"CheckForUpdate"), "<none>");
    EXPECT_EQ(setting(u"LastCheckForUpdate"), "<none>");
    EXPECT_TRUE(server.requests().empty());
}

TEST(UpdateVersion, OnlyTheSecondAndThirdNumbersCount) {
    EXPECT_TRUE(isNewerVersion(u"1.0.3", u"1.0.2"));
    EXPECT_TRUE(isNewerVersion(u"1.1.0", u"1.0.2"));
    EXPECT_TRUE(isNewerVersion(u"0.0.3", u"1.0.2"));
    EXPECT_FALSE(isNewerVersion(u"2.0.2", u"1.0.2"));
    EXPECT_FALSE(isNewerVersion(u"1.0.2", u"1.0.2"));
    EXPECT_FALSE(isNewerVersion(u"1.0", u"1.0.2"));
    EXPECT_FALSE(isNewerVersion(u"1.0.x", u"1.0.2"));
    EXPECT_FALSE(isNewerVersion(u"", u"1.0.2"));
    EXPECT_EQ(percentEncode(u"a-Z_9.~ /é"), u"a-Z_9.~%20%2F%C3%A9");
}

}  // namespace
