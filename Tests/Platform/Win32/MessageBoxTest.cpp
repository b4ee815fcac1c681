#include "Support/WindowTesting.h"
#include "Win32/KernelInternal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace windowtest {
namespace {

using win32::dialog::dialogOf;

// The processes this process has started (the children of each of its threads).
std::vector<std::string> childProcesses() {
    std::vector<std::string> children;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
        for (std::string pid; list >> pid;) children.push_back(pid);
    }
    ::closedir(tasks);
    return children;
}

// The centre of a box's control, found by its id.
POINT centreOf(HWND box, int id) {
    const auto d = dialogOf(box);
    const win32::dialog::Control* c = d ? d->control(id) : nullptr;
    if (!c) return POINT{-1, -1};
    return POINT{(c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2};
}

BoxScript::Step keys(std::vector<SDL_Scancode> pressed) {
    return [pressed](HWND box) {
        for (SDL_Scancode key : pressed) injectKeyPress(box, key);
    };
}

class MessageBoxTest : public testing::Test {
protected:
    testsupport::ScopedUserEnvironment m_environment;
};

TEST_F(MessageBoxTest, UnderTestPrintsAndAnswersTheDefaultButton) {
    struct Case {
        UINT type;
        int answer;
    };
    for (const Case c : {Case{MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_TOPMOST, IDOK}, Case{MB_YESNO, IDYES},
                         Case{MB_YESNO | MB_DEFBUTTON2, IDNO}, Case{MB_OKCANCEL | MB_DEFBUTTON3, IDCANCEL}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Line one\nline two", "Caption", c.type), c.answer) << c.type;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("Caption"), std::string::npos);
        EXPECT_NE(printed.find("Line one\nline two"), std::string::npos);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, u"Caf\u00e9 \U0001F600", u"Titre", MB_OK), IDOK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Caf\xC3\xA9 \xF0\x9F\x98\x80"), std::string::npos);
}

TEST_F(MessageBoxTest, KeysAndClicksAnswerAsAPlayerExpects) {
    struct Case {
        const char* what;
        UINT type;
        BoxScript::Step play;
        int answer;
    };
    const auto click = [](int id) { return [id](HWND box) { injectClick(box, centreOf(box, id)); }; };
    const Case cases[] = {
        {"OK: Return", MB_OK | MB_ICONWARNING, keys({SDL_SCANCODE_RETURN}), IDOK},
        {"OK: Escape", MB_OK, keys({SDL_SCANCODE_ESCAPE}), IDOK},
        {"yes or no: Return takes the default", MB_YESNO | MB_ICONQUESTION, keys({SDL_SCANCODE_RETURN}), IDYES},
        {"yes or no: Escape says no", MB_YESNO, keys({SDL_SCANCODE_ESCAPE}), IDNO},
        {"second button default", MB_YESNOCANCEL | MB_DEFBUTTON2, keys({SDL_SCANCODE_RETURN}), IDNO},
        {"Escape cancels", MB_YESNOCANCEL, keys({SDL_SCANCODE_ESCAPE}), IDCANCEL},
        {"Tab moves on", MB_OKCANCEL, keys({SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN}), IDCANCEL},
        {"Tab goes round", MB_YESNO, keys({SDL_SCANCODE_TAB, SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN}), IDYES},
        {"arrows and Space", MB_RETRYCANCEL, keys({SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE}), IDCANCEL},
        {"a click", MB_YESNOCANCEL | MB_ICONERROR, click(IDNO), IDNO},
        {"closing the window", MB_OKCANCEL, [](HWND box) { injectWindowEvent(box, SDL_WINDOWEVENT_CLOSE); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxScript script({c.play});
        EXPECT_EQ(MessageBoxA(nullptr, "Is this the answer?", "Question", c.type), c.answer);
        EXPECT_EQ(script.boxes(), 1);
    }

    // Escape does nothing where no button means "no"; a press let go away from the button
    // neither.
    BoxScript script({keys({SDL_SCANCODE_ESCAPE}),
                      [](HWND box) {
                          const POINT retry = centreOf(box, IDRETRY);
                          injectButton(box, SDL_BUTTON_LEFT, true, retry.x, retry.y);
                          injectMotion(box, 2, 2);
                          injectButton(box, SDL_BUTTON_LEFT, false, 2, 2);
                      },
                      keys({SDL_SCANCODE_RETURN})});
    EXPECT_EQ(MessageBoxA(nullptr, "Abort?", "Question", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3), IDRETRY);
}

TEST_F(MessageBoxTest, ABoxIsDrawnWithItsTextAndButtons) {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    BoxScript script({[&](HWND box) {
                          RECT client;
                          GetClientRect(box, &client);
                          width = client.right;
                          height = client.bottom;
                          const auto picture = win32::dialog::paintDialog(*dialogOf(box), width, height);
                          pixels = picture.pixels;
                      },
                      keys({SDL_SCANCODE_RETURN})});
    EXPECT_EQ(MessageBoxA(nullptr, "Saved.", "Glintmoor", MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_GT(width, 0);
    // Dark text on white above, the grey band of buttons below, and the icon's blue.
    int dark = 0, blue = 0;
    for (std::uint32_t p : pixels) {
        dark += (p & 0xFFFFFF) < 0x404040;
        blue += p == 0x1F5FBF;
    }
    EXPECT_GT(dark, 20);
    EXPECT_GT(blue, 200);
    EXPECT_EQ(pixels[2 * static_cast<std::size_t>(width) + 2], 0xFFFFFFu);
    EXPECT_EQ(pixels[static_cast<std::size_t>(height - 2) * width + 2], 0xF0F0F0u);
}

TEST_F(MessageBoxTest, ALongTextIsWrappedToFitTheScreenAndKeepsEveryWord) {
    const std::u32string folder =
        U"/home/player/.local/share/glintmoor/common/Glintmoor/Profiles/Slots/And/A/Very/"
        U"Deep/Folder/Whose/Name/Is/Longer/Than/Any/Line/Of/The/Box";
    const std::u32string text =
        U"The profiles Profile1.xml, Profile2.xml could not be read: they were damaged. They "
        U"were kept under new names in " +
        folder + U", and new ones were made.\n\nThe game goes on.";
    const auto layout = win32::dialog::layoutMessageBox(text, MB_OK | MB_ICONWARNING, 800, 600);
    const auto font = win32::dialog::Font::atSize(win32::dialog::k_controlFontPixels);
    ASSERT_TRUE(font);
    ASSERT_GT(layout.lines.size(), 3u);
    EXPECT_LE(layout.width, 800 - 2 * 14);
    std::u32string joined;
    for (const auto& line : layout.lines) {
        EXPECT_LE(font->width(line), layout.textRect.right - layout.textRect.left);
        EXPECT_LE(layout.textRect.left + font->width(line), layout.width);
        joined += line;
    }
    // Only the blanks and line feeds a line ends on are left out; the folder breaks after slashes.
    std::u32string expected;
    for (char32_t c : text) {
        if (c != U' ' && c != U'\n') expected += c;
    }
    std::u32string got;
    for (char32_t c : joined) {
        if (c != U' ') got += c;
    }
    EXPECT_EQ(got, expected);
    bool brokenAfterSlash = false;
    for (const auto& line : layout.lines) brokenAfterSlash |= !line.empty() && line.back() == U'/';
    EXPECT_TRUE(brokenAfterSlash);
    EXPECT_TRUE(std::find(layout.lines.begin(), layout.lines.end(), U"") != layout.lines.end());  // the blank line
    EXPECT_FALSE(layout.cut);
}

TEST_F(MessageBoxTest, ACloseRequestEndsTheBoxUpAndLaterBoxesArePrinted) {
    static std::atomic<int> requests;
    requests = 0;  // a repeated run counts afresh
    const auto take = [](DWORD) -> BOOL {
        ++requests;
        return TRUE;
    };
    ASSERT_TRUE(SetConsoleCtrlHandler(take, TRUE));
    std::vector<std::string> children;
    BoxScript script({[&](HWND) {
        children = childProcesses();
        std::raise(SIGTERM);
    }});
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "A save failed.", "Glintmoor", MB_YESNO | MB_ICONWARNING), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Another one.", "Glintmoor", MB_OK), IDOK);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("A save failed."), std::string::npos);
    EXPECT_NE(printed.find("Another one."), std::string::npos);
    EXPECT_EQ(script.boxes(), 1);  // the second was never shown
    EXPECT_TRUE(children.empty()) << "a box started another process";
    // The handlers run on the layer's own thread, after the box has seen the request.
    for (int i = 0; i < 100000 && requests.load() == 0; ++i) Sleep(1);
    EXPECT_EQ(requests.load(), 1);
    EXPECT_TRUE(SetConsoleCtrlHandler(take, FALSE));
}

class ModalBoxInputTest : public WindowTest {};

TEST_F(ModalBoxInputTest, ABoxOfAnotherThreadTakesTheInputWhileItIsUp) {
    showAndSettle();
    // The box of a worker thread is drawn and driven through this (the display) thread, which
    // pumps its own window meanwhile; the keys meant for that window are not delivered.
    BoxScript script({[this](HWND box) {
        injectKeyPress(m_window, SDL_SCANCODE_A);
        injectKeyPress(box, SDL_SCANCODE_TAB);
        injectKeyPress(box, SDL_SCANCODE_SPACE);
    }});
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = MessageBoxW(nullptr, u"Go on?", u"Worker", MB_YESNO); });
    while (answer.load() < 0) {
        pump();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(script.boxes(), 1);
    pump();
    EXPECT_TRUE(recorded(WM_KEYDOWN).empty());
    // Once the box is gone, the window gets its keys again.
    injectKeyPress(m_window, SDL_SCANCODE_A);
    pump();
    EXPECT_EQ(recorded(WM_KEYDOWN).size(), 1u);
}

TEST_F(ModalBoxInputTest, ABoxOfAThreadTheDisplayThreadWaitsForIsShownAndAnswered) {
    showAndSettle();
    // The display thread waits (as the main thread waits for the application thread's start)
    // while that thread's box is up: the box is still made, drawn and driven.
    HANDLE answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BoxScript script({[](HWND box) { injectKeyPress(box, SDL_SCANCODE_TAB); },
                      [](HWND box) { injectClick(box, centreOf(box, IDNO)); }});
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        answer = MessageBoxW(nullptr, u"Some profiles were kept aside.", u"Worker", MB_YESNO);
        SetEvent(answered);
    });
    EXPECT_EQ(WaitForSingleObject(answered, INFINITE), WAIT_OBJECT_0);
    worker.join();
    CloseHandle(answered);
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(script.boxes(), 1);
}

// A thread shows a box while it holds a lock the display thread then waits for (an error raised
// while a picture is read, as the main thread draws that picture): the box still comes up and
// is answered, and the lock is let go. A hang guard ends the program should the box never come.
TEST_F(ModalBoxInputTest, ABoxOfAThreadHoldingALockTheDisplayThreadWaitsForIsShownAndAnswered) {
    showAndSettle();
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BoxScript script({[](HWND box) { injectKeyPress(box, SDL_SCANCODE_TAB); },
                      [](HWND box) { injectClick(box, centreOf(box, IDNO)); }});
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        EnterCriticalSection(&section);
        SetEvent(holding);
        answer = MessageBoxW(nullptr, u"A picture could not be read.", u"Worker", MB_YESNO);
        LeaveCriticalSection(&section);
    });
    std::atomic<bool> through{false};
    std::thread guard([&] {
        for (int i = 0; i < 1000 && !through; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (through) return;
        std::fputs("the display thread waited for a lock whose holder's box it never brought up\n", stderr);
        std::_Exit(1);
    });
    EXPECT_EQ(WaitForSingleObject(holding, INFINITE), WAIT_OBJECT_0);
    EnterCriticalSection(&section);
    through = true;
    LeaveCriticalSection(&section);
    guard.join();
    worker.join();
    CloseHandle(holding);
    DeleteCriticalSection(&section);
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_EQ(script.boxes(), 1);
}

}  // namespace
}  // namespace windowtest
