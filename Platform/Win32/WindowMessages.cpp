// Per-thread message queues: posting, sending within and across threads, retrieval with its
// priorities (sent, posted, input, quit, paint), queue status and painting.
#include "Win32/KernelInternal.h"
#include "Win32/WindowInternal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <unordered_map>

namespace win32::window {

namespace {

// Keeps one queue per thread, created when that thread first needs it, and routes messages and
// work between threads through them. Posting appends to the target's queue and wakes it. Sending
// to another thread queues a work item and blocks until it is answered, while the sender keeps
// running what others send to it. Retrieval runs sent work first, then looks for posted messages,
// input, a pending quit and last a window that needs painting. Each queue has its own lock, and
// work is run with that lock released, so it may itself post or send.
struct ThreadQueue;

// Work sent to a thread: a cross-thread SendMessage or a window change made from elsewhere.
struct SentItem {
    std::function<void()> work;
    std::shared_ptr<ThreadQueue> waiter;  // null for work that nobody waits for
    bool done = false;  // guarded by the waiter's lock
    bool display = false;  // display work: the display thread also runs it while it waits
};

struct ThreadQueue {
    DWORD threadId = 0;
    // Guards the lists and flags below; threadId is set before the queue is shared and does not
    // change after that.
    std::mutex lock;
    // Signals both new arrivals and the completion of work this thread sent elsewhere, so every
    // waiter rechecks its own condition.
    std::condition_variable wake;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<std::shared_ptr<SentItem>> sent;
    bool quit = false;
    int quitCode = 0;
    // Set by wakeThread for changes that leave nothing in the lists, such as a window that now
    // needs painting.
    bool woken = false;
    UINT newKinds = 0;  // kinds added since the status was last read
    // Set once when the thread ends. Another thread may still hold the queue by then, so adders
    // check this under the lock.
    bool closed = false;
    DWORD lastMessageTime = 0;
};

struct Queues {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> byThread;
};

Queues& queues() {
    // Allocated once and never destroyed, so threads that end late in process shutdown can still
    // remove their queues in the QueueHolder destructor.
    static Queues* instance = new Queues;
    return *instance;
}

void finish(const std::shared_ptr<SentItem>& item) {
    if (!item->waiter) return;
    {
        std::lock_guard guard(item->waiter->lock);
        // Set under the waiter's lock so the change cannot fall between the waiter's check of the
        // flag and its sleep, which would lose the notification.
        item->done = true;
    }
    item->waiter->wake.notify_all();
}

// The calling thread's queue; when the thread ends, work still sent to it is answered unrun.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (!queue) return;
        {
            std::lock_guard guard(queues().lock);
            // Taking the queue out of the map first stops new lookups; closing it next turns away
            // threads that had already looked it up.
            queues().byThread.erase(queue->threadId);
        }
        std::deque<std::shared_ptr<SentItem>> pending;
        {
            std::lock_guard guard(queue->lock);
            queue->closed = true;
            pending.swap(queue->sent);
        }
        // Finished after the queue's lock is released, because finish takes the waiter's lock and
        // two queue locks are not held together.
        for (const auto& item : pending) finish(item);
    }
};

thread_local QueueHolder t_queue;

ThreadQueue& currentQueue() {
    if (!t_queue.queue) {
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = currentThreadId();
        std::lock_guard guard(queues().lock);
        queues().byThread[q->threadId] = q;
        t_queue.queue = q;
    }
    return *t_queue.queue;
}

std::shared_ptr<ThreadQueue> queueOf(DWORD threadId) {
    std::lock_guard guard(queues().lock);
    auto it = queues().byThread.find(threadId);
    return it == queues().byThread.end() ? nullptr : it->second;
}

DWORD nowMs() {
    using namespace std::chrono;
    // Cut to 32 bits, so the value wraps to 0 after about 49.7 days of the steady clock.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

UINT kindOf(const MSG& m, bool input) {
    if (!input) return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) return QS_KEY;
    if (m.message == WM_MOUSEMOVE) return QS_MOUSEMOVE;
    // Everything else in the input list counts as a button message, so a new sort of input would
    // need its own case here.
    return QS_MOUSEBUTTON;
}

bool matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    // The filter -1 accepts only messages without a window, null accepts all, and any other handle
    // must be equal to the message's own.
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (filter && m.hwnd != filter) {
        return false;
    }
    // A range of 0 to 0 means no limit. With 0x100 to 0x108, a key press (0x100) passes and a
    // mouse move (0x200) does not.
    return (lo == 0 && hi == 0) || (m.message >= lo && m.message <= hi);
}

// Runs the work sent to this thread, oldest first (only the display work when `displayOnly`).
void runSent(ThreadQueue& q, bool displayOnly = false) {
    // The search starts afresh on each pass, because work runs unlocked and may add items or take
    // some out through a nested call. Items that arrive meanwhile are run as well.
    for (;;) {
        std::shared_ptr<SentItem> item;
        {
            std::lock_guard guard(q.lock);
            auto it = displayOnly ? std::find_if(q.sent.begin(), q.sent.end(), [](const auto& i) { return i->display; })
                                  : q.sent.begin();
            if (it == q.sent.end()) return;
            item = *it;
            q.sent.erase(it);
        }
        struct Finisher {
            const std::shared_ptr<SentItem>& item;
            // Without an answer on this path the sending thread would wait forever.
            ~Finisher() { finish(item); }  // also when the work throws
        } finisher{item};
        item->work();
    }
}

// The window of this thread that waits to be painted, if any.
HWND paintableWindow(HWND filter) {
    if (filter == reinterpret_cast<HWND>(-1)) return nullptr;  // thread messages only
    const DWORD self = currentThreadId();
    std::lock_guard guard(windowLock());
    for (const auto& w : localWindowsLocked()) {
        // The thread check keeps painting with the owner: a window of another thread is not
        // reported here even when the filter names it.
        if (w->threadId != self || !w->paintPending || !w->visible || w->minimized) continue;
        if (filter && filter != w->handle) continue;
        return w->handle;
    }
    return nullptr;
}

// Sent work runs even when nothing matches the filter. Without PM_REMOVE a message stays queued
// and the key state is left alone.
BOOL peek(MSG* out, HWND filter, UINT lo, UINT hi, UINT flags) {
    ThreadQueue& q = currentQueue();
    runSent(q);
    if (onDisplayThread()) {
        pumpDisplay();
        // Run again so that work sent during the pump is handled before the lists are examined.
        runSent(q);
    }
    MSG found{};
    bool isInput = false;
    bool have = false;
    {
        std::lock_guard guard(q.lock);
        // Any look at the queue counts as reading its status, so GetQueueStatus afterwards reports
        // as new only what arrived since.
        q.newKinds = 0;
        // The order of the two lists is the priority: a matching posted message wins over input
        // that arrived earlier.
        for (std::deque<MSG>* list : {&q.posted, &q.input}) {
            auto it =
                std::find_if(list->begin(), list->end(), [&](const MSG& m) { return matches(m, filter, lo, hi); });
            if (it == list->end()) continue;
            found = *it;
            isInput = list == &q.input;
            if (flags & PM_REMOVE) list->erase(it);
            have = true;
            break;
        }
        // Reached only when no listed message matches. The window and range filters do not apply
        // to quit, and removing it clears the flag, so it is delivered once.
        if (!have && q.quit) {
            found = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, nowMs(), pointerPosition()};
            if (flags & PM_REMOVE) q.quit = false;
            have = true;
        }
        if (have) q.lastMessageTime = found.time;
    }
    if (!have) {
        // WM_PAINT is made up on demand and is in no list, so the range is tested by hand: 0x100
        // to 0x108 leaves out 0x0F.
        if (!((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi))) return FALSE;
        HWND painted = paintableWindow(filter);
        if (!painted) return FALSE;
        found = MSG{painted, WM_PAINT, 0, 0, nowMs(), pointerPosition()};  // stays until validated
    } else if (isInput && (flags & PM_REMOVE)) {
        // Only removed input changes the key state, so peeking repeatedly at one key press does
        // not count it repeatedly.
        updateKeyState(found.message, found.wParam, found.lParam);
        // The window under the pointer chooses the cursor before it sees the move.
        if (found.message == WM_MOUSEMOVE && !GetCapture()) {
            callWindowProc(found.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(found.hwnd),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
    }
    if (out) *out = found;
    return TRUE;
}

// Returns -1 for bad arguments, 0 when the message taken is WM_QUIT and 1 for any other.
BOOL getMessage(MSG* out, HWND filter, UINT lo, UINT hi) {
    if (!out || (filter && filter != reinterpret_cast<HWND>(-1) && !IsWindow(filter))) {
        SetLastError(out ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadQueue& q = currentQueue();
    for (;;) {
        if (peek(out, filter, lo, hi, PM_REMOVE)) return out->message == WM_QUIT ? 0 : 1;
        // The display thread looks at the display again soon; other threads sleep until woken.
        // Only what this call could take ends the sleep: messages outside the filter stay queued
        // without waking it.
        std::unique_lock lk(q.lock);
        const auto matching = [&](const std::deque<MSG>& list) {
            return std::any_of(list.begin(), list.end(), [&](const MSG& m) { return matches(m, filter, lo, hi); });
        };
        // The condition is tested under the lock before sleeping, so a message posted just after
        // the peek is not missed. On timeout the loop simply peeks again.
        q.wake.wait_for(lk, std::chrono::milliseconds(onDisplayThread() ? 5 : 100), [&] {
            return q.woken || q.quit || !q.sent.empty() || matching(q.posted) || matching(q.input);
        });
        // Cleared before the next peek, which finds the painting the wake was for; left set, it
        // would keep this loop from sleeping.
        q.woken = false;
    }
}

LRESULT dispatch(const MSG* msg) {
    // Thread messages have no window and so no procedure to receive them; they are dropped with 0.
    if (!msg || !msg->hwnd) return 0;
    return callWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        SetLastError(1159u);  // ERROR_MESSAGE_SYNC_ONLY: the data would not outlive the call
        return FALSE;
    }
    if (!window) return postToThread(currentThreadId(), nullptr, message, wParam, lParam) ? TRUE : FALSE;
    auto w = lookupWindow(window);
    if (!w) return FALSE;
    if (w->remote) {
        logLine("messages are posted only to windows of this process");
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!postToThread(w->threadId, window, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL postThread(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!postToThread(threadId, nullptr, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

// Takes one of three routes: a remote window goes through sendRemote, a window of this thread is
// called directly, and one of another thread has the call run there.
LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = lookupWindow(window);
    if (!w) return 0;
    if (w->remote) return sendRemote(*w, message, wParam, lParam);
    if (w->threadId == currentThreadId()) return callWindowProc(window, message, wParam, lParam);
    LRESULT result = 0;
    // The lambda may refer to locals because runOnThread returns only once the work is over. If
    // the thread ends first, the result stays 0.
    if (!runOnThread(w->threadId, [&] { result = callWindowProc(window, message, wParam, lParam); })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return result;
}

bool unionInto(RECT& into, const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return false;
    // An empty target is replaced rather than merged, since its zeros would stretch the union to
    // the origin. Adding {30,5,40,15} to {10,10,20,20} gives {10,5,40,20}.
    if (into.right <= into.left || into.bottom <= into.top) {
        into = r;
    } else {
        into = RECT{std::min(into.left, r.left), std::min(into.top, r.top), std::max(into.right, r.right),
                    std::max(into.bottom, r.bottom)};
    }
    return true;
}

// The queue of a thread; the calling thread's own is created when missing.
std::shared_ptr<ThreadQueue> targetQueue(DWORD threadId) {
    // Another thread's queue is not created from here, so posting to a thread that has none yet
    // fails.
    if (threadId != currentThreadId()) return queueOf(threadId);
    currentQueue();
    return t_queue.queue;
}

}  // namespace

void ensureQueue() { currentQueue(); }

void handleSentMessages() { runSent(currentQueue()); }

bool postToThread(DWORD threadId, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input) {
    auto q = targetQueue(threadId);
    if (!q) return false;
    {
        std::lock_guard guard(q->lock);
        if (q->closed) return false;
        MSG m{window, message, wParam, lParam, nowMs(), pointerPosition()};
        (input ? q->input : q->posted).push_back(m);
        q->newKinds |= kindOf(m, input);
    }
    q->wake.notify_all();
    return true;
}

namespace {

// Takes a sent item back out of a queue the thread has not run it from yet; false when it is
// taken already (running or done).
bool withdraw(ThreadQueue& target, const std::shared_ptr<SentItem>& item) {
    // Removal under the target's lock settles the race with runSent: either the item is withdrawn
    // here or the target has it, not both.
    std::lock_guard guard(target.lock);
    const auto it = std::find(target.sent.begin(), target.sent.end(), item);
    if (it == target.sent.end()) return false;
    target.sent.erase(it);
    return true;
}

// `withinMs`: INFINITE, or how long the other thread has to take the work before it is withdrawn.
bool sendWork(DWORD threadId, const std::function<void()>& work, bool display, DWORD withinMs = INFINITE) {
    // Run directly, since a thread that waited for itself would have nobody else to answer it.
    if (threadId == currentThreadId()) {
        work();
        return true;
    }
    auto target = queueOf(threadId);
    if (!target) return false;
    ThreadQueue& self = currentQueue();
    auto item = std::make_shared<SentItem>();
    // Holding a reference is enough: this function returns only when the item is done, withdrawn
    // or was not queued, so the caller's function outlives its use.
    item->work = [&work] { work(); };
    item->waiter = t_queue.queue;
    item->display = display;
    {
        std::lock_guard guard(target->lock);
        if (target->closed) return false;
        target->sent.push_back(item);
        target->newKinds |= QS_SENDMESSAGE;
    }
    target->wake.notify_all();
    if (display) win32::wakeWaitService();
    // Wait for the answer, handling what other threads send to this one meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    for (;;) {
        {
            std::unique_lock lk(self.lock);
            const auto answeredOrSent = [&] { return item->done || !self.sent.empty(); };
            if (withinMs == INFINITE) {
                self.wake.wait(lk, answeredOrSent);
            } else if (!self.wake.wait_until(lk, deadline, answeredOrSent)) {
                // Released before withdraw takes the target's lock; two threads sending to each
                // other could otherwise block on each other's locks.
                lk.unlock();
                if (withdraw(*target, item)) return false;
                // The limit covers only the wait to be taken. With 200 ms, work taken at 150 ms
                // that runs for a second is still waited for to its end.
                withinMs = INFINITE;  // taken meanwhile: it runs now, so its end is waited for
                continue;
            }
            if (item->done) return true;
        }
        // Lets two threads that send to each other at once both proceed, as each runs the other's
        // item while it waits.
        runSent(self);
    }
}

// Returns without waiting, so the work must own what it uses. Even when posted to the calling
// thread it is queued, not run here, and it is dropped if the thread ends first.
bool postWork(DWORD threadId, std::function<void()> work, bool display) {
    auto target = targetQueue(threadId);
    if (!target) return false;
    auto item = std::make_shared<SentItem>();
    item->work = std::move(work);
    item->display = display;
    {
        std::lock_guard guard(target->lock);
        if (target->closed) return false;
        target->sent.push_back(item);
        target->newKinds |= QS_SENDMESSAGE;
    }
    target->wake.notify_all();
    if (display) win32::wakeWaitService();
    return true;
}

}  // namespace

bool runOnThread(DWORD threadId, const std::function<void()>& work) { return sendWork(threadId, work, false); }
bool runOnThreadWithin(DWORD threadId, const std::function<void()>& work, DWORD milliseconds) {
    return sendWork(threadId, work, false, milliseconds);
}

// False means the message was not delivered and result is untouched: the window is unknown or
// remote, its thread has no open queue, or the time ran out before the thread took it.
bool sendMessageWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD milliseconds, LRESULT& result) {
    const auto w = lookupWindow(window);
    if (!w || w->remote) return false;
    return runOnThreadWithin(
        w->threadId, [&] { result = callWindowProc(window, message, wParam, lParam); }, milliseconds);
}
bool runDisplayWork(DWORD threadId, const std::function<void()>& work) { return sendWork(threadId, work, true); }
bool postWorkToThread(DWORD threadId, std::function<void()> work) { return postWork(threadId, std::move(work), false); }
bool postDisplayWork(DWORD threadId, std::function<void()> work) { return postWork(threadId, std::move(work), true); }
// Other sent items keep their place and order for the next full run.
void runDisplayWorkSentHere() { runSent(currentQueue(), true); }

// Drops posted messages and input for the window; work already sent to the thread is not touched.
void discardMessagesFor(HWND window, DWORD threadId) {
    auto q = queueOf(threadId);
    if (!q) return;
    std::lock_guard guard(q->lock);
    for (std::deque<MSG>* list : {&q->posted, &q->input}) {
        list->erase(std::remove_if(list->begin(), list->end(), [&](const MSG& m) { return m.hwnd == window; }),
                    list->end());
    }
}

// Takes nothing from the queue and does not say why it returned, so the caller has to look for
// itself afterwards.
void waitForMessage(HWND filter, DWORD milliseconds) {
    ThreadQueue& q = currentQueue();
    std::unique_lock lk(q.lock);
    const auto matching = [&](const std::deque<MSG>& list) {
        return std::any_of(list.begin(), list.end(), [&](const MSG& m) { return matches(m, filter, 0, 0); });
    };
    q.wake.wait_for(lk, std::chrono::milliseconds(milliseconds),
                    [&] { return q.woken || q.quit || !q.sent.empty() || matching(q.posted) || matching(q.input); });
    q.woken = false;
}

void wakeThread(DWORD threadId) {
    auto q = queueOf(threadId);
    if (!q) return;
    {
        std::lock_guard guard(q->lock);
        // The flag keeps the wake when the thread is not waiting yet; a notification alone would
        // be lost.
        q->woken = true;
    }
    q->wake.notify_all();
}

}  // namespace win32::window

using namespace win32::window;

BOOL PeekMessageA(LPMSG msg, HWND window, UINT lo, UINT hi, UINT flags) { return peek(msg, window, lo, hi, flags); }
BOOL GetMessageA(LPMSG msg, HWND window, UINT lo, UINT hi) { return getMessage(msg, window, lo, hi); }
LRESULT DispatchMessageA(const MSG* msg) { return dispatch(msg); }
BOOL PostMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return post(w, m, wp, lp); }
BOOL PostThreadMessageA(DWORD t, UINT m, WPARAM wp, LPARAM lp) { return postThread(t, m, wp, lp); }
LRESULT SendMessageA(HWND w, UINT m, WPARAM wp, LPARAM lp) { return send(w, m, wp, lp); }

// Quit is a flag and not a queued message, so messages already waiting are delivered first. A
// second call before it is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    ThreadQueue& q = currentQueue();
    {
        std::lock_guard guard(q.lock);
        q.quit = true;
        q.quitCode = exitCode;
        q.newKinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    q.wake.notify_all();
}

// The low word holds kinds added since the last read, the high word kinds present now. With one
// posted message and flags 0x0008, the first call gives 0x00080008 and the next 0x00080000.
DWORD GetQueueStatus(UINT flags) {
    ThreadQueue& q = currentQueue();
    if (onDisplayThread()) pumpDisplay();
    UINT present = paintableWindow(nullptr) ? QS_PAINT : 0;
    UINT added;
    {
        std::lock_guard guard(q.lock);
        for (const MSG& m : q.posted) present |= kindOf(m, false);
        for (const MSG& m : q.input) present |= kindOf(m, true);
        if (!q.sent.empty()) present |= QS_SENDMESSAGE;
        if (q.quit) present |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        // Painting is not recorded in newKinds, so a waiting paint is reported as new on every
        // call.
        added = q.newKinds | (present & QS_PAINT);
        q.newKinds = 0;
    }
    return static_cast<DWORD>(MAKELONG(added & flags, present & flags));
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    std::vector<std::shared_ptr<Window>> targets;
    if (window) {
        auto w = lookupWindow(window);
        if (!w || w->remote) return FALSE;
        targets.push_back(w);
    } else {
        targets = localWindows();
    }
    for (const auto& w : targets) {
        DWORD owner;
        {
            std::lock_guard guard(windowLock());
            const RECT c = clientRectOnScreen(*w);
            // The update area is kept in client coordinates, starting at 0,0. In a 640 by 480
            // client area, {600,400,700,500} is cut to {600,400,640,480}.
            RECT area{0, 0, c.right - c.left, c.bottom - c.top};
            if (rect) {
                area = RECT{std::max(area.left, rect->left), std::max(area.top, rect->top),
                            std::min(area.right, rect->right), std::min(area.bottom, rect->bottom)};
            }
            // An area that is empty after clipping adds nothing, so the window is neither marked
            // nor its thread woken.
            if (!unionInto(w->updateRect, area)) continue;
            w->paintPending = true;
            // Once asked for, erasing stays requested until the window is validated, even if later
            // calls do not ask for it.
            w->eraseRequested = w->eraseRequested || erase;
            owner = w->threadId;
        }
        // Called with the window lock released. The wake is needed because a pending paint is not
        // among the conditions that end the owner's sleep.
        wakeThread(owner);
    }
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
    // A null window does the opposite of validating: every local window is marked for painting
    // with its background erased.
    if (!window) return InvalidateRect(nullptr, nullptr, TRUE);
    auto w = lookupWindow(window);
    if (!w || w->remote) return FALSE;
    std::lock_guard guard(windowLock());
    const RECT& u = w->updateRect;
    // Only a rectangle covering the whole update area clears it. With {0,0,100,100} pending,
    // validating {0,0,100,50} changes nothing and WM_PAINT keeps coming.
    if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) {
        w->paintPending = false;
        w->eraseRequested = false;
        w->updateRect = RECT{};
    }
    return TRUE;
}
