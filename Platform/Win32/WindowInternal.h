// Shared state of the windowing area: window and class records, the per-thread message queues,
// the display (SDL) thread, and hooks for tests. Only the windowing sources and their tests
// include this header.
#pragma once

#include "Win32/Utf.h"
#include "Win32/Window.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace win32::window {

// One line on the error stream, for calls the layer cannot honour.
void logLine(const std::string& text);

// Narrow (ANSI) and wide (UTF-16) text of the calls to UTF-8, through the layer's codec; null
// reads as empty.
inline std::string toUtf8(const char* text) { return utf::narrowToUtf8(text ? text : ""); }
inline std::string toUtf8(const char16_t* text) { return utf::wideToUtf8(text); }
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

DWORD currentThreadId();

// ---------------------------------------------------------------------------------------------
// Classes and windows. The records are guarded by windowLock(); window procedures are never
// called with it held.

struct WindowClass {
    std::string name;  // UTF-8
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
};

// How a display window covers the display: not at all, by the window manager's full-screen
// state, or by its own place and size (where no manager carries that state out).
enum class Cover { none, byState, byPlace };

// What the layer last asked the display to show of a window (display thread).
struct DisplayAsked {
    bool shown = false;
    Cover cover = Cover::none;
    bool framed = false;
    bool placed = false;  // `client` was asked for
    RECT client{};  // the client area, on the screen
};

// What the display shows of a window (display thread): its client area on the screen and the
// window manager's states.
struct DisplayShown {
    RECT client{};
    bool fullScreen = false;  // in the manager's full-screen state
    bool maximized = false;
    bool hidden = false;  // not shown, or minimised
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    WNDPROC proc = nullptr;
    bool unicode = false;
    DWORD threadId = 0;
    std::string title;  // UTF-8
    DWORD style = 0;  // without the state bits (visible, minimized, maximized)
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    RECT rect{};  // outer rectangle in screen coordinates
    RECT normalRect{};  // outer rectangle when restored
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool destroyed = false;
    bool paintPending = false;
    bool eraseRequested = false;
    RECT updateRect{};  // client coordinates
    bool trackLeave = false;
    LONG reportedWidth = -1;  // client size given with the last WM_SIZE
    LONG reportedHeight = -1;
    // Covering the whole display for a full-screen device: the client area is the display, and
    // placements asked for meanwhile go to `uncoveredRect`, where the window returns afterwards.
    bool coversDisplay = false;
    RECT uncoveredRect{};
    SDL_Window* sdl = nullptr;  // touched on the display thread only
    // Display thread: the surface the last picture was shown on (null: none, or it failed), and
    // what that picture left around it (see presentPixels); how often it was shown again.
    SDL_Surface* shownSurface = nullptr;
    SDL_Rect shownWhole{};
    SDL_Rect shownArea{};
    unsigned shownAgain = 0;
    // The window still holds the last picture shown on it: not once the display gave SDL's window
    // another size, whose surface the picture went with (written on the display thread).
    std::atomic<bool> pictureHeld{false};
    // Display thread: a minimise asked of the display that it has not reported yet (a window
    // manager carries it out later), and when it stopped being wanted: SDL's milliseconds + 1,
    // so that the first millisecond of the run counts too (0: still wanted).
    bool minimizeUnseen = false;
    Uint64 minimizeWithdrawnAt = 0;
    // A change of the record that the display has not been asked for yet. The display thread asks
    // for the record as it is at its next look at the display, so that the steps of one change
    // (a placement, a style, full screen) reach the display together, never one by one.
    std::atomic<bool> syncDue{false};
    // Display thread: what the display was last asked to show (see syncDueWindows), what it
    // showed at the last look, and that it is to be looked at again (it reported something).
    DisplayAsked asked;
    DisplayShown seen;
    bool lookDue = false;
    // Display thread: the display has shown the window covering it since it was last asked to
    // (reports before that are of the window it was on the way).
    bool coverSeen = false;
    // Display thread: SDL's pointer position in the window is out of date (the window moved or
    // changed size under the pointer since SDL last saw it move).
    bool pointerStale = true;
    // Display thread: when to look whether a window covering the display covers it as it is now
    // after the display changed size (0: not to look), and that its full-screen state is to be
    // asked again for the display as it is now.
    Uint64 coverCheckAt = 0;
    bool coverAgain = false;

    // A window of another process found through its class socket.
    bool remote = false;
    std::string socketPath;
    std::uint64_t remoteHandle = 0;
    DWORD remoteProcess = 0;
    DWORD remoteThread = 0;
};

std::mutex& windowLock();

// Every window (local and remote) and class of the process, under windowLock().
struct WindowTable {
    std::map<std::uintptr_t, std::shared_ptr<Window>> windows;  // handles grow, so this is creation order
    std::uintptr_t nextHandle = 0x20010;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    HWND active = nullptr;  // active window of the program (it also has the keyboard focus)
};
WindowTable& windowTable();

// A window of this process, or null (ERROR_ACCESS_DENIED for a window of another process).
std::shared_ptr<Window> localWindow(HWND handle);
// Runs a change of a window on its own thread; answers false when that thread is gone.
bool onOwnerThread(const std::shared_ptr<Window>& w, const std::function<void()>& work);
// ShowWindow on the window's own thread.
BOOL showOnOwner(const std::shared_ptr<Window>& w, int command);

// The class name of an A or W call as UTF-8 (empty for an atom), and the atom (0 for a name).
std::string classKey(LPCSTR name);
std::string classKey(LPCWSTR name);
ATOM atomOf(const void* name);

// The record of a window (local or remote), or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> lookupWindow(HWND handle);
// Local top-level windows in creation order.
std::vector<std::shared_ptr<Window>> localWindows();
std::vector<std::shared_ptr<Window>> localWindowsLocked();  // the caller holds windowLock()
// The class registered under a name or atom (className may be MAKEINTATOM), or null.
std::shared_ptr<WindowClass> lookupClass(const std::string& name, ATOM atom);
// Adds a record for a window of another process and answers its local handle.
HWND addRemoteWindow(const std::string& socketPath, std::uint64_t remoteHandle, DWORD process, DWORD thread);

// Frame sizes that AdjustWindowRectEx adds; the client area is what remains of the outer rectangle
// (the whole of it while the window covers the display).
RECT frameOf(DWORD style, DWORD exStyle);
RECT clientRectOnScreen(const Window& window);  // locked by the caller

// Creates a window of a class that is not registered (the layer's own, such as its dialogs'):
// FindWindow never finds it and no other process reaches it.
HWND createWindowOfClass(const std::shared_ptr<WindowClass>& windowClass, DWORD exStyle, const std::string& title,
                         DWORD style, int x, int y, int cx, int cy, LPVOID param);

// Calls a window's procedure on the calling thread.
LRESULT callWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers a notification: a direct call on the window's own thread, posted from elsewhere.
void notify(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
// WM_SIZE with the window's state and client size.
void sendSize(const std::shared_ptr<Window>& window);
// On the window's own thread: the window starts or stops covering the display (see
// win32::coverDisplay).
void coverDisplayOnOwner(const std::shared_ptr<Window>& window, bool cover);

// ---------------------------------------------------------------------------------------------
// Message queues

// Creates the calling thread's queue if it has none yet.
void ensureQueue();
// Posts to the queue of a thread; false when it has none. Input messages (from the keyboard and
// mouse) come after the posted ones and update the key state as they are taken.
bool postToThread(DWORD threadId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input = false);
// Runs `work` on the given thread, the way SendMessage reaches another thread: queued there and
// waited for, handling messages sent to the caller meanwhile. Runs at once on that thread itself.
// False when the thread has no queue (then `work` does not run).
bool runOnThread(DWORD threadId, const std::function<void()>& work);
// The same with a limit: when the thread has not taken `work` within `milliseconds` (it is held
// elsewhere), the work is withdrawn and never runs; false then. Work it has taken is waited for.
bool runOnThreadWithin(DWORD threadId, const std::function<void()>& work, DWORD milliseconds);
// SendMessage to a window of this process through runOnThreadWithin: false, with nothing
// delivered, when the window's thread did not take the message in time or the window is gone.
bool sendMessageWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD milliseconds, LRESULT& result);
// Runs what other threads have sent to the calling thread.
void handleSentMessages();
// Queues `work` for the given thread without waiting.
bool postWorkToThread(DWORD threadId, std::function<void()> work);
// The same for display work (SDL calls for a window): the display thread runs it when it takes
// its messages and also in any wait of its own (KernelInternal.h), so it never waits for the
// display thread to pump.
bool runDisplayWork(DWORD threadId, const std::function<void()>& work);
bool postDisplayWork(DWORD threadId, std::function<void()> work);
// Runs the display work handed to the calling thread (the display thread, while it waits).
void runDisplayWorkSentHere();
// Drops the messages queued for a destroyed window.
void discardMessagesFor(HWND window, DWORD threadId);
// Wakes a thread blocked in GetMessage (a window of it needs painting, say).
void wakeThread(DWORD threadId);
// Waits at most `milliseconds` for something the calling thread could take with this filter
// (or for work sent to it, or a wake); the display thread looks at the display again meanwhile
// only through PeekMessage.
void waitForMessage(HWND filter, DWORD milliseconds);

// Modal boxes: while one is up, keyboard and pointer input reaches only the boxes' windows. The
// input of a box of another thread than the display thread is read in the display thread's
// waits too.
void modalBoxShown(HWND box);
void modalBoxGone(HWND box);
bool inputBlocked(HWND window);

// ---------------------------------------------------------------------------------------------
// Display: SDL video on the first thread that uses windowing.

// Starts SDL video once; the calling thread becomes the display thread. False when no display
// can be opened (windows then exist without an SDL window).
bool ensureDisplay();
bool displayAvailable();
DWORD displayThreadId();
bool onDisplayThread();
// Runs `work` on the display thread (at once when already there); false when there is none.
bool runOnDisplayThread(const std::function<void()>& work);
// Reads SDL events and turns them into messages; display thread only.
void pumpDisplay();

// Display thread: the window surface's picture sent to the display again, where the display
// lost it (the window was uncovered or mapped again); a still frame is not presented anew.
void showPictureAgain(Window& window);

// SDL window of a record: created, changed and destroyed on the display thread.
void createSdlWindow(Window& window);
void destroySdlWindow(Window& window);
// A change of a window's record (position, size, visibility, title, style, full screen) for the
// display: asked of it at the display thread's next look at the display (any thread).
void syncSdlWindow(const std::shared_ptr<Window>& window);
// Display thread: asks the display for the changes of every window whose record changed.
void syncDueWindows();

// ---------------------------------------------------------------------------------------------
// The desktop (WindowDesktop.cpp): what the layer learns of the display and its window manager
// beyond SDL's answers, on an X display through a connection of its own.

// Display thread, once SDL video is up: opens that connection (X displays only) and asks the
// window manager for the frame it draws around framed windows.
void openDesktop();
// The display's bounds as they are now (SDL keeps those it started with), a fixed default
// without a display.
RECT displayBounds();
// Screen size from the display (a fixed default without one).
void screenSize(int* width, int* height);
// The part of the screen windows may take: the screen less the desktop's panels.
RECT workArea();
// Display thread: takes the desktop's reports; true when the display's bounds or usable area
// changed since the last call, `resized` telling which.
bool desktopChanged(bool* resized);
// Display thread: a window manager runs that carries out the full-screen state (it covers the
// display with the window that asks for it).
bool managerCoversDisplay();
// The frame (left, top, right, bottom) the window manager draws around framed windows, once
// learnt (from the manager's answer at the start, or a framed window). Any thread.
std::optional<RECT> managerFrame();
// Learns the manager's frame around framed windows; framed windows keep their client areas and
// take it into their outer rectangles. An empty frame teaches nothing. True when the frame is new.
// The caller holds windowLock().
bool learnManagerFrame(const RECT& frame);
// Display thread: the frame around a display window as the display shows it now (the manager's
// own word, else its frame window's place); empty without one.
RECT frameAroundNow(SDL_Window* window);
// Display thread: where the pointer is now in a display window's client area, as the display
// says (a stand-in pointer of the tests' is on the screen: less `clientOrigin`); false where it
// cannot say.
bool pointerInWindow(SDL_Window* window, POINT clientOrigin, POINT* at);
// Display thread: the display's reports taken by desktopChanged since the last call named one of
// the program's windows (it moved, changed size or state): they are to be looked at.
bool windowsReported();

// The display's side of the program's windows, on the display thread: what the layer asks of it
// and what it reads back. On an X display the layer asks the window manager itself, over its own
// connection: a window's place is its client area's, wherever the manager puts its frame (the
// window's gravity is static), so a placement needs nothing of the frame. Elsewhere (another
// video driver, the tests' offscreen display) SDL's calls stand in.
class DisplayWindows {
public:
    virtual ~DisplayWindows() = default;
    // A new window, before it first shows.
    virtual void prepare(SDL_Window* window) = 0;
    // The client area to `client` (on the screen, with its size) in one request; a window of a
    // fixed size keeps that size.
    virtual void place(SDL_Window* window, const RECT& client, bool fixedSize) = 0;
    // The window manager's full-screen state asked for, or given up.
    virtual void askFullScreen(SDL_Window* window, bool on) = 0;
    // The window manager's frame around the window, or none.
    virtual void setFramed(SDL_Window* window, bool framed) = 0;
    // What the display shows of the window now; false where it cannot say.
    virtual bool look(SDL_Window* window, DisplayShown* shown) = 0;
};
DisplayWindows& displayWindows();

// X errors: one that a request of the program's causes (a window the window manager destroyed
// meanwhile, one not viewable) is logged and the program goes on, on every connection the
// process has (SDL's too); a connection lost ends the program with a line saying so. Installed
// as the display opens; any thread may call it again.
void installXErrorHandlers();

// ---------------------------------------------------------------------------------------------
// Keyboard, mouse, activation

struct KeyMapping {
    BYTE virtualKey;
    BYTE scanCode;
    bool extended;
};
// Virtual key and scan code of a key of a US keyboard; virtualKey 0 when the key has none.
KeyMapping mapScancode(SDL_Scancode scancode, bool numLock);
// The left or right variant of a generic Shift, Control or Alt key; other keys unchanged.
BYTE sidedKeyOf(const KeyMapping& key);

// Key states: the queue-synchronous one (per thread, updated as key messages are taken from the
// queue) and the asynchronous one (updated as events arrive).
void updateKeyState(UINT message, WPARAM wParam, LPARAM lParam);
void setAsyncKey(BYTE virtualKey, bool down);
void setAsyncToggle(BYTE virtualKey, bool on);
bool asyncKeyDown(BYTE virtualKey);
// Every key and button up again, in both states (the calling thread's own): a test starts with
// none held, whatever the test before it pressed.
void forgetKeysForTest();

// Moves activation and focus to a window (null: the program loses it), sending WM_ACTIVATEAPP,
// WM_ACTIVATE, WM_SETFOCUS and WM_KILLFOCUS as the change requires.
void activateWindow(HWND window);
void forgetWindowInput(HWND window);  // capture, focus and activation of a destroyed window

// Pointer position on the screen as last seen.
POINT pointerPosition();
void setPointerPosition(POINT screen);
// The pointer entered or left a window's client area; leaving posts WM_MOUSELEAVE when asked for.
void pointerEntered(HWND window);
void pointerLeft(HWND window);
// Frees SDL cursors whose handles were destroyed (display thread).
void releaseRetiredCursors();
// Applies the remembered screen-saver setting to the display (display thread).
void applyScreenSaverSetting();

// ---------------------------------------------------------------------------------------------
// Hooks for tests

// Queues an SDL event as if the display had produced it; the next PeekMessage on the display
// thread turns it into messages. Window events name the window by handle.
bool injectEvent(SDL_Event event);
Uint32 sdlWindowId(HWND window);  // 0 without an SDL window
unsigned picturesShownAgain(HWND window);  // showPictureAgain's count for a window
// A window manager standing in for the display's (which the offscreen display lacks): the frame
// it draws around framed windows (none in full screen) and whether it carries out the
// full-screen state. Null: none again.
struct TestWindowManager {
    RECT frame{};
    bool coversDisplay = false;
};
void setWindowManagerForTest(const TestWindowManager* manager);
// The frame the layer knows the window manager to draw around framed windows (null: none known),
// as if the manager had answered the layer's question with it; set with the manager above, and
// learnt anew from a window the manager framed otherwise.
void setManagerFrameForTest(const RECT* frame);
// A display of the test's own in place of SDL's calls (null: SDL's again).
void setDisplayWindowsForTest(DisplayWindows* display);
// Where the display says the pointer is (screen coordinates); null: it cannot say (as the
// offscreen display cannot).
void setPointerOnDisplayForTest(const POINT* screen);
// The display reports a change of its size or usable area (set through setDisplaySizeForTest):
// the display thread takes it at its next look at the display.
void reportDisplayChangeForTest();
// The display reports something of the program's windows that SDL does not (a window manager's
// property changed): the display thread looks at them at its next look at the display.
void reportWindowsForTest();

// The picture of a cursor: size, hot spot and A8R8G8B8 pixels with rows from the top.
bool cursorImage(HCURSOR cursor, int* width, int* height, POINT* hotSpot, std::vector<std::uint32_t>* argb);

// The socket path a class listens on, or empty.
std::string classSocketPath(const std::string& className);
// Finds a window of a class through its socket only (as another process would).
HWND findWindowThroughSocket(const std::string& className, const char* title);
// Shortens how long a request to another process may wait for its connection and answers
// (normally a second, five for a window procedure's answer); 0 restores them.
void setPeerTimeoutForTest(int milliseconds);
// Largest WM_COPYDATA payload accepted across processes.
constexpr std::uint32_t k_maxCopyDataBytes = 1u << 20;

// Socket listener of a class: started by RegisterClassEx, stopped by UnregisterClass.
void startClassListener(const std::string& className);
void stopClassListener(const std::string& className);
// Sends WM_COPYDATA to a window of another process and answers its procedure's result.
LRESULT sendRemote(const Window& window, UINT message, WPARAM wParam, LPARAM lParam);
// Brings a window of another process to the foreground.
bool raiseRemote(const Window& window);

}  // namespace win32::window
