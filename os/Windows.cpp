/*
 * Runs a Win32-style window system inside the process: window records keyed by handle, and one
 * message queue per thread, made on first use. Each MessageQueue holds posted messages, sent
 * messages, a quit flag and timers under the wait lock. Changes go through ChangeState and then
 * SyncFds, which keeps an eventfd and a timerfd, joined in one epoll descriptor, in step with the
 * queue. A send to another thread is queued as a SentMessage that the receiver handles in PeekOn,
 * while the sender serves sends to itself as it waits. When a thread exits, its queue and windows
 * are dropped and its waiting senders are released.
 */
#include "os/Windows.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "os/KernelObject.h"
#include "os/Threads.h"
#include "os/WinError.h"
#include "os/WindowServer.h"

namespace win {

namespace {

using Clock = std::chrono::steady_clock;

// A registered class: its name as given, which GetClassName reports, and the procedure each new
// window starts with.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
};

// One window's record, shared by pointer between the table and callers; its changeable fields are
// written under gWindowsMutex.
struct Window {
    HWND hwnd = 0;
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    HWND parent = 0;
    // Child handles in creation order; GetWindow, FindWindowEx and EnumChildWindows walk them.
    std::vector<HWND> children;
    // The creating thread; a message sent from any other thread goes through this thread's queue.
    DWORD threadId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    bool visible = false;
    RECT rect;  // relative to the parent
    // Called by the edit procedure after each WM_SETTEXT it handles.
    std::function<void(HWND)> changeHandler;
};

// A message sent across threads, waited on as a kernel object that is signalled once the receiver
// has set done.
struct SentMessage : KernelObject {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // The text of a WM_SETTEXT whose sender may give up before it is handled.
    std::string ownText;
    // Guarded by the wait lock.
    LRESULT result = 0;
    bool done = false;
    // Set when the receiving window was gone or its thread's queue was dropped; the sender then
    // returns 0 with ERROR_INVALID_WINDOW_HANDLE.
    bool failed = false;
    bool IsSignaled() override { return done; }
};

// A timer is identified by window and id together. Due is the next time PeekOn reports it, and
// interval, in milliseconds, is how far each removal pushes it.
struct Timer {
    HWND hwnd = 0;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

// Everything but the file descriptors is guarded by the wait lock.
class MessageQueue : public KernelObject {
public:
    // The eventfd is readable while the queue has work, and the timerfd becomes readable when the
    // earliest timer is due. Both sit in one epoll set, so a single descriptor shows either.
    explicit MessageQueue(DWORD thread) : threadId(thread) {
        eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        pollFd_ = epoll_create1(EPOLL_CLOEXEC);
        for (int fd : {eventFd_, timerFd_}) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = fd;
            epoll_ctl(pollFd_, EPOLL_CTL_ADD, fd, &ev);
        }
    }
    ~MessageQueue() override {
        for (int fd : {pollFd_, eventFd_, timerFd_})
            if (fd >= 0) close(fd);
    }

    // Posted messages, sent messages or a quit request; timers are checked apart, since they
    // become due with time alone.
    bool HasWork() const { return !posted.empty() || !sent.empty() || quit; }
    bool TimerDue(Clock::time_point now) const {
        return std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.due <= now; });
    }
    bool IsSignaled() override { return HasWork() || TimerDue(Clock::now()); }
    // True while any timer exists, since a timer becomes due with no change to the queue.
    bool NeedsPolling() const override { return !timers.empty(); }

    // Brings the descriptors in line with the queue; called with the wait lock held after changes.
    void SyncFds() {
        const bool work = HasWork();
        Clock::rep next = kNoTimerDue;
        for (const Timer& t : timers) next = std::min(next, t.due.time_since_epoch().count());
        // The atomics publish the state for LooksIdle, which the owning thread reads without the
        // wait lock.
        mayHaveWork_.store(work, std::memory_order_release);
        nextTimerDue_.store(next, std::memory_order_release);
        // fdSignaled_ keeps the eventfd counter at 0 or 1: one write when work appears, one read
        // (which resets it to 0) when it is gone, and none while the state stays the same.
        if (work != fdSignaled_) {
            if (work) {
                const std::uint64_t one = 1;
                [[maybe_unused]] auto n = write(eventFd_, &one, sizeof one);
            } else {
                std::uint64_t value = 0;
                [[maybe_unused]] auto n = read(eventFd_, &value, sizeof value);
            }
            fdSignaled_ = work;
        }
        // A queue without timers pumped in a loop would disarm the timer again on every pump.
        if (timers.empty() && !timerArmed_) return;
        // timerArmed_ starts true, so the first call with no timers still disarms the descriptor
        // once.
        timerArmed_ = !timers.empty();
        itimerspec due{};
        if (!timers.empty()) {
            auto next = std::min_element(timers.begin(), timers.end(),
                                         [](const Timer& a, const Timer& b) { return a.due < b.due; })
                            ->due;
            // At least 1 ns: a zero it_value would disarm the timerfd, so a timer already overdue
            // is armed to fire at once.
            const auto wait = std::max<std::chrono::nanoseconds>(next - Clock::now(), std::chrono::nanoseconds(1));
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // The wait is measured on the steady clock but armed as an absolute CLOCK_MONOTONIC
            // time, so the two clocks' epochs need not agree.
            const auto at = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) + wait;
            due.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count());
            due.it_value.tv_nsec = static_cast<long>((at - std::chrono::seconds(due.it_value.tv_sec)).count());
        }
        // With no timers, the zeroed value and flags of 0 disarm it.
        timerfd_settime(timerFd_, timers.empty() ? 0 : TFD_TIMER_ABSTIME, &due, nullptr);
    }

    int PollFd() const { return pollFd_; }

    // Read without the wait lock by the owning thread: nothing posted, sent or quitting and no
    // timer due, as of the last change.
    bool LooksIdle() const {
        if (mayHaveWork_.load(std::memory_order_acquire)) return false;
        const Clock::rep next = nextTimerDue_.load(std::memory_order_acquire);
        // Idle when no work was flagged and the earliest due time, as last stored, is still ahead.
        return next == kNoTimerDue || Clock::now().time_since_epoch().count() < next;
    }

    // The fields below are guarded by the wait lock; threadId is fixed at construction.
    const DWORD threadId;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    // Set by PostQuitMessage. It is a flag, not a posted message, so PeekOn returns it only after
    // every matching posted message.
    bool quit = false;
    int quitCode = 0;
    // Set when the thread's queue is dropped. QueueSent checks it inside ChangeState, so a message
    // is not left waiting on a closed queue.
    bool closed = false;

private:
    int eventFd_ = -1;
    int timerFd_ = -1;
    bool timerArmed_ = true;
    int pollFd_ = -1;
    bool fdSignaled_ = false;
    static constexpr Clock::rep kNoTimerDue = std::numeric_limits<Clock::rep>::max();
    std::atomic<bool> mayHaveWork_{false};
    std::atomic<Clock::rep> nextTimerDue_{kNoTimerDue};
};

// Signalled while a queue holds a message sent to it, so a sender can serve its own while it waits.
struct IncomingSent : KernelObject {
    // Signalled while the queue holds sent messages; the senders' wait loops wake on it and serve
    // them.
    explicit IncomingSent(std::shared_ptr<MessageQueue> q) : queue(std::move(q)) {}
    bool IsSignaled() override { return !queue->sent.empty(); }
    std::shared_ptr<MessageQueue> queue;
};

// Queues by thread id; a queue is added by CurrentQueue and removed by DropThreadQueue.
std::mutex gQueuesMutex;
std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> gQueues;

std::mutex gWindowsMutex;
// Every window of this process by handle; gTopLevel and each children list keep ordered lists of
// the same handles.
std::unordered_map<HWND, std::shared_ptr<Window>> gWindows;
std::vector<HWND> gTopLevel;  // creation order
// Keyed by lower-case name, so lookups ignore case; WindowClass keeps the name as registered.
std::map<std::string, WindowClass> gClasses;  // by lower-case name

std::mutex gMiscMutex;
// The screen size used by GetSystemMetrics and to clamp the cursor; 1024 by 768 until
// SetScreenSize.
int gScreenWidth = 1024;
int gScreenHeight = 768;
POINT gCursor;
HWND gForeground = 0;

LRESULT EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Byte-wise lower case; the cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Adds the edit class on first use, so RegisterClassEx refuses a user class named edit in any
// case, and CreateWindowEx finds it without registration.
void EnsureBuiltInClasses() {
    // Called with gWindowsMutex held.
    if (gClasses.find("edit") == gClasses.end()) gClasses["edit"] = WindowClass{"Edit", EditWndProc};
}

void DropThreadQueue(DWORD threadId);

// Removes the thread's queue when the thread ends; its pending senders are released.
struct QueueOwner {
    DWORD threadId = 0;
    ~QueueOwner() {
        if (threadId != 0) DropThreadQueue(threadId);
    }
};
thread_local QueueOwner tQueueOwner;
// The calling thread's queue while it is in gQueues; only its own thread removes it.
thread_local MessageQueue* tOwnQueue = nullptr;

std::shared_ptr<MessageQueue> FindQueue(DWORD threadId) {
    std::lock_guard lock(gQueuesMutex);
    const auto it = gQueues.find(threadId);
    return it == gQueues.end() ? nullptr : it->second;
}

// Creates the caller's queue on first use; each call refreshes tOwnQueue for DoEvents.
std::shared_ptr<MessageQueue> CurrentQueue() {
    const DWORD id = GetCurrentThreadId();
    std::lock_guard lock(gQueuesMutex);
    auto& slot = gQueues[id];
    if (!slot) {
        slot = std::make_shared<MessageQueue>(id);
        tQueueOwner.threadId = id;
    }
    tOwnQueue = slot.get();
    return slot;
}

std::shared_ptr<Window> FindWindowRecord(HWND hwnd) {
    std::lock_guard lock(gWindowsMutex);
    const auto it = gWindows.find(hwnd);
    return it == gWindows.end() ? nullptr : it->second;
}

// Removing the queue from gQueues first means FindQueue no longer returns it; a sender that got it
// before then meets closed in QueueSent.
void DropThreadQueue(DWORD threadId) {
    std::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(gQueuesMutex);
        const auto it = gQueues.find(threadId);
        if (it == gQueues.end()) return;
        queue = it->second;
        gQueues.erase(it);
        if (tOwnQueue == queue.get()) tOwnQueue = nullptr;
    }
    // Pending senders are woken as failed, so each of their SendMessage calls returns 0 with
    // ERROR_INVALID_WINDOW_HANDLE.
    ChangeState([&] {
        queue->closed = true;
        for (auto& sent : queue->sent) {
            sent->done = true;
            sent->failed = true;
        }
        queue->sent.clear();
    });
    // The thread's windows end with it.
    std::lock_guard lock(gWindowsMutex);
    // The windows are dropped from the table without WM_DESTROY or WM_NCDESTROY.
    for (auto it = gWindows.begin(); it != gWindows.end();) {
        if (it->second->threadId == threadId) {
            std::erase(gTopLevel, it->first);
            it = gWindows.erase(it);
        } else {
            ++it;
        }
    }
}

// The procedure is read under the lock but called outside it, since a procedure may call functions
// that take gWindowsMutex again; a window with no procedure gets DefWindowProc.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto window = FindWindowRecord(hwnd);
    if (!window) return 0;
    WNDPROC proc;
    {
        std::lock_guard lock(gWindowsMutex);
        proc = window->proc;
    }
    return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// Handles every message sent to the calling thread's queue; true when any was handled.
bool ServeSentMessages(const std::shared_ptr<MessageQueue>& queue) {
    // Takes one message at a time, oldest first, under the wait lock and runs it outside that
    // lock, so a handler may send or post in turn. Messages sent while it runs are served in the
    // same call.
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(WaitLock());
            if (queue->sent.empty()) {
                queue->SyncFds();
                return any;
            }
            sent = queue->sent.front();
            queue->sent.pop_front();
            queue->SyncFds();
        }
        // A message whose window was destroyed after it was queued is answered as failed instead
        // of run.
        const bool alive = FindWindowRecord(sent->hwnd) != nullptr;
        const LRESULT result = alive ? CallProc(sent->hwnd, sent->msg, sent->wParam, sent->lParam) : 0;
        ChangeState([&] {
            sent->result = result;
            sent->failed = !alive;
            sent->done = true;
        });
        any = true;
    }
}

// Walks up parent links; a handle missing from the table ends the walk with false.
bool IsSelfOrDescendant(HWND hwnd, HWND ancestor) {
    // Called with gWindowsMutex held.
    while (hwnd != 0) {
        if (hwnd == ancestor) return true;
        const auto it = gWindows.find(hwnd);
        if (it == gWindows.end()) return false;
        hwnd = it->second->parent;
    }
    return false;
}

// A min and max of 0 mean no range. A filter of 0 takes every message, HWND_THREAD_ONLY takes only
// thread messages, and a window handle takes that window and its descendants: a filter on a parent
// matches a message for its child.
bool Matches(HWND filter, UINT min, UINT max, HWND hwnd, UINT message) {
    if (!(min == 0 && max == 0) && (message < min || message > max)) return false;
    if (filter == 0) return true;
    if (filter == HWND_THREAD_ONLY) return hwnd == 0;
    std::lock_guard lock(gWindowsMutex);
    return IsSelfOrDescendant(hwnd, filter);
}

BOOL PeekOn(const std::shared_ptr<MessageQueue>& queue, MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
    // The search order is: sent messages are handled first, then the oldest matching posted
    // message, then the quit flag, then a due timer.
    ServeSentMessages(queue);
    const bool remove = (flags & PM_REMOVE) != 0;
    std::vector<MSG> posted;
    {
        std::lock_guard lock(WaitLock());
        posted.assign(queue->posted.begin(), queue->posted.end());
    }
    // The filter may look at windows: match outside the wait lock, then take the message by position.
    for (std::size_t i = 0; i < posted.size(); ++i) {
        if (!Matches(filter, min, max, posted[i].hwnd, posted[i].message)) continue;
        std::lock_guard lock(WaitLock());
        // Only this thread removes posted messages, so positions before i are unchanged.
        if (out != nullptr) *out = queue->posted[i];
        if (remove) queue->posted.erase(queue->posted.begin() + static_cast<std::ptrdiff_t>(i));
        queue->SyncFds();
        return TRUE;
    }
    {
        std::lock_guard lock(WaitLock());
        // The quit flag is tested against the range only, never against the window filter. It is
        // reported with hwnd 0 and the quit code in wParam.
        if (queue->quit && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
            if (out != nullptr) *out = MSG{0, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, GetTickCount(), {}};
            if (remove) queue->quit = false;
            queue->SyncFds();
            return TRUE;
        }
    }
    std::vector<Timer> timers;
    {
        std::lock_guard lock(WaitLock());
        timers = queue->timers;
    }
    const auto now = Clock::now();
    for (const Timer& timer : timers) {
        // A due timer comes out as WM_TIMER, with the id in wParam and its procedure in lParam for
        // DispatchMessage.
        if (timer.due > now || !Matches(filter, min, max, timer.hwnd, WM_TIMER)) continue;
        std::lock_guard lock(WaitLock());
        if (out != nullptr)
            *out = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), GetTickCount(), {}};
        // Removing reschedules the timer one interval from now rather than erasing it, so a timer
        // never has more than one WM_TIMER pending. Peeking without PM_REMOVE leaves it due.
        if (remove) {
            for (Timer& t : queue->timers)
                if (t.hwnd == timer.hwnd && t.id == timer.id) t.due = now + std::chrono::milliseconds(t.interval);
        }
        queue->SyncFds();
        return TRUE;
    }
    {
        // Re-synced even when nothing matched, so the descriptors reflect the sent messages served
        // at the top.
        std::lock_guard lock(WaitLock());
        queue->SyncFds();
    }
    return FALSE;
}

// Waits until the queue has input (or `milliseconds` pass); serves sent messages meanwhile.
void WaitForInput(const std::shared_ptr<MessageQueue>& queue, DWORD milliseconds) {
    // Sent messages signal the queue as well, so the caller's next PeekOn serves them.
    std::vector<std::shared_ptr<KernelObject>> objects{queue};
    WaitForKernelObjects(objects, FALSE, milliseconds);
}

LRESULT EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_SETTEXT) return DefWindowProc(hwnd, msg, wParam, lParam);
    // The text is stored first, then the change handler runs, then the parent gets WM_COMMAND with
    // the control id in the low word, EN_CHANGE in the high word and the edit's handle in lParam.
    // A top-level edit notifies only its handler.
    const LRESULT result = DefWindowProc(hwnd, msg, wParam, lParam);
    auto window = FindWindowRecord(hwnd);
    if (!window) return result;
    std::function<void(HWND)> handler;
    HWND parent;
    LONG_PTR id;
    {
        std::lock_guard lock(gWindowsMutex);
        handler = window->changeHandler;
        parent = window->parent;
        id = window->id;
    }
    // Both run outside the lock, so they may read the new text.
    if (handler) handler(hwnd);
    if (parent != 0) SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), EN_CHANGE), static_cast<LPARAM>(hwnd));
    return result;
}

// Destroys depth-first: the window gets WM_DESTROY before its children are destroyed and
// WM_NCDESTROY after them, all while it is still in the table.
void DestroyTree(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(gWindowsMutex);
        const auto it = gWindows.find(hwnd);
        if (it == gWindows.end()) return;
        // A copy, since destroying the children edits this list.
        children = it->second->children;
    }
    CallProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children) DestroyTree(child);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<Window> window;
    {
        std::lock_guard lock(gWindowsMutex);
        const auto it = gWindows.find(hwnd);
        // A procedure that destroyed the window during those messages leaves nothing more to do.
        if (it == gWindows.end()) return;
        window = it->second;
        gWindows.erase(it);
        std::erase(gTopLevel, hwnd);
        const auto parent = gWindows.find(window->parent);
        if (parent != gWindows.end()) std::erase(parent->second->children, hwnd);
    }
    {
        std::lock_guard lock(gMiscMutex);
        if (gForeground == hwnd) gForeground = 0;
    }
    // Its timers go too, so no WM_TIMER is reported for a handle that no longer exists.
    if (auto queue = FindQueue(window->threadId)) {
        ChangeState([&] {
            std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
            queue->SyncFds();
        });
    }
}

void SetLastInvalidWindow() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

}  // namespace

bool IsLocalWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

void ReleaseThreadWindows() {
    // Only a thread that created a queue has anything to drop; clearing threadId makes the
    // thread-exit destructor do nothing.
    if (tQueueOwner.threadId == 0) return;
    DropThreadQueue(tQueueOwner.threadId);
    tQueueOwner.threadId = 0;
}

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || *wc->lpszClassName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(gWindowsMutex);
    EnsureBuiltInClasses();
    const std::string key = Lower(wc->lpszClassName);
    // Names clash regardless of case: with "Main" registered, "MAIN" fails with
    // ERROR_CLASS_ALREADY_EXISTS.
    if (gClasses.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    gClasses[key] = WindowClass{wc->lpszClassName, wc->lpfnWndProc};
    // The atom is 0xC000 plus the number of classes, counting edit: the first class registered
    // gives 0xC002.
    return static_cast<ATOM>(0xC000 + gClasses.size());
}

ATOM RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Copies the WNDCLASS fields across; RegisterClassEx reads only the name and the procedure.
    WNDCLASSEX ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.hInstance = wc->hInstance;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassEx(&ex);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    if (className == nullptr) return FALSE;
    std::lock_guard lock(gWindowsMutex);
    const std::string key = Lower(className);
    // The built-in edit class cannot be removed.
    if (key == "edit" || gClasses.erase(key) == 0) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    if (className == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return 0;
    }
    auto window = std::make_shared<Window>();
    {
        std::lock_guard lock(gWindowsMutex);
        // The class and parent are checked before a handle is taken, so a failure here costs no
        // handle.
        EnsureBuiltInClasses();
        const auto cls = gClasses.find(Lower(className));
        if (cls == gClasses.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return 0;
        }
        if (parent != 0 && gWindows.find(parent) == gWindows.end()) {
            SetLastInvalidWindow();
            return 0;
        }
        window->className = cls->second.name;
        window->proc = cls->second.proc;
    }
    // Makes sure the creating thread has a queue before the window exists, so a send or post from
    // another thread finds one.
    CurrentQueue();
    // The predicate skips numbers already held by a window of this process.
    const HWND hwnd = AllocateWindowHandle([](HWND h) { return IsLocalWindow(h); });
    if (hwnd == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    window->hwnd = hwnd;
    window->title = windowName != nullptr ? windowName : "";
    window->parent = parent;
    window->threadId = GetCurrentThreadId();
    window->style = style;
    window->exStyle = exStyle;
    window->id = reinterpret_cast<LONG_PTR>(menuOrId);
    window->instance = instance;
    window->visible = (style & WS_VISIBLE) != 0;
    // CW_USEDEFAULT in x puts the window at 0,0 and ignores y; in width it gives 640 by 480,
    // whatever height says.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    window->rect = RECT{x, y, x + width, y + height};
    {
        std::lock_guard lock(gWindowsMutex);
        // The window is in the table before WM_CREATE, so its procedure can already use the
        // handle.
        gWindows[hwnd] = window;
        if (parent != 0)
            gWindows[parent]->children.push_back(hwnd);
        else
            gTopLevel.push_back(hwnd);
    }
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A WM_CREATE result of -1 destroys the window, with WM_DESTROY and WM_NCDESTROY, and fails
    // the creation.
    if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyTree(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Opens the window socket so other processes can send text to this window.
    StartWindowServer();
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    if (!IsLocalWindow(hwnd)) {
        SetLastInvalidWindow();
        return FALSE;
    }
    DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    // Local windows are looked up directly. Any other handle is probed with WM_NULL over the
    // window socket, which fails when no living process owns it.
    if (hwnd == 0) return FALSE;
    if (IsLocalWindow(hwnd)) return TRUE;
    LRESULT result = 0;
    if (RemoteSendMessage(hwnd, WM_NULL, 0, "", result)) return TRUE;
    SetLastInvalidWindow();
    return FALSE;
}

// Returns the field under the windows lock; an unknown index sets ERROR_INVALID_PARAMETER and
// returns 0.
LONG_PTR GetWindowLong(HWND hwnd, int index) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return 0;
    }
    std::lock_guard lock(gWindowsMutex);
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
        case GWL_HWNDPARENT: return static_cast<LONG_PTR>(window->parent);
        case GWL_STYLE: return static_cast<LONG_PTR>(window->style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->exStyle);
        case GWL_USERDATA: return window->userData;
        case GWL_ID: return window->id;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Returns the old value of the field it replaces; only the procedure, styles, user data and id can
// be written.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return 0;
    }
    std::lock_guard lock(gWindowsMutex);
    LONG_PTR old = 0;
    switch (index) {
        case GWL_WNDPROC:
            if (value == 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = reinterpret_cast<LONG_PTR>(window->proc);
            window->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWL_STYLE: old = window->style; window->style = static_cast<DWORD>(value); return old;
        case GWL_EXSTYLE: old = window->exStyle; window->exStyle = static_cast<DWORD>(value); return old;
        case GWL_USERDATA: old = window->userData; window->userData = value; return old;
        case GWL_ID: old = window->id; window->id = value; return old;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto window = FindWindowRecord(hwnd);
    if (!window) return 0;
    switch (msg) {
        case WM_SETTEXT: {
            std::lock_guard lock(gWindowsMutex);
            window->title = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        }
        case WM_GETTEXT: {
            if (wParam == 0 || lParam == 0) return 0;
            std::lock_guard lock(gWindowsMutex);
            // Truncates to wParam - 1 characters plus a nul: "Hello" into 4 bytes gives "Hel" and
            // 3.
            const std::size_t n = std::min<std::size_t>(window->title.size(), wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), window->title.data(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lock(gWindowsMutex);
            return static_cast<LRESULT>(window->title.size());
        }
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        default: return 0;
    }
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        buffer[0] = '\0';
        SetLastInvalidWindow();
        return 0;
    }
    // On the window's own thread, a subclassed procedure gets to answer WM_GETTEXT.
    if (window->threadId == GetCurrentThreadId())
        return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
    // A window of another thread: read the stored text instead of waiting for that thread.
    std::lock_guard lock(gWindowsMutex);
    const std::size_t n = std::min<std::size_t>(window->title.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, window->title.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int GetWindowTextLength(HWND hwnd) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return 0;
    }
    if (window->threadId == GetCurrentThreadId()) return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::lock_guard lock(gWindowsMutex);
    return static_cast<int>(window->title.size());
}

// Sizes the buffer from the length plus one for the nul, then cuts the string to what was copied.
std::string WindowText(HWND hwnd) {
    const int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

// A null text is sent as an empty string; windows of other processes are refused here.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsLocalWindow(hwnd)) {
        SetLastInvalidWindow();
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0 ? TRUE
                                                                                                        : FALSE;
}

// Copies at most size - 1 characters and a nul; an unknown window gives an empty string.
int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    const std::string name = WindowClassName(hwnd);
    if (name.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::string WindowClassName(HWND hwnd) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return {};
    }
    return window->className;
}

// Returns 0 both for a top-level window and, with ERROR_INVALID_WINDOW_HANDLE, for an unknown one.
HWND GetParent(HWND hwnd) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return 0;
    }
    return window->parent;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    std::lock_guard lock(gWindowsMutex);
    const auto it = gWindows.find(hwnd);
    if (it == gWindows.end()) {
        SetLastInvalidWindow();
        return 0;
    }
    const Window& window = *it->second;
    // GW_CHILD gives the first child created; GW_OWNER is always 0, since no owner is recorded.
    if (relation == GW_CHILD) return window.children.empty() ? 0 : window.children.front();
    if (relation == GW_OWNER) return 0;
    // Siblings are the top-level list or the parent's children, both in creation order; a parent
    // missing from the table gives 0.
    const std::vector<HWND>* siblings = &gTopLevel;
    if (window.parent != 0) {
        const auto parent = gWindows.find(window.parent);
        if (parent == gWindows.end()) return 0;
        siblings = &parent->second->children;
    }
    const auto pos = std::find(siblings->begin(), siblings->end(), hwnd);
    switch (relation) {
        case GW_HWNDFIRST: return siblings->front();
        case GW_HWNDLAST: return siblings->back();
        // NEXT and PREV give 0 at the ends of the list.
        case GW_HWNDNEXT: return pos == siblings->end() || pos + 1 == siblings->end() ? 0 : *(pos + 1);
        case GW_HWNDPREV: return pos == siblings->begin() || pos == siblings->end() ? 0 : *(pos - 1);
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Searches one level only: top-level windows for parent 0, otherwise that parent's children,
// starting after childAfter. A childAfter not in the list gives 0. Class names compare without
// case, titles compare exactly, and a null filter matches any window.
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    std::lock_guard lock(gWindowsMutex);
    const std::vector<HWND>* list = &gTopLevel;
    if (parent != 0) {
        const auto it = gWindows.find(parent);
        if (it == gWindows.end()) {
            SetLastInvalidWindow();
            return 0;
        }
        list = &it->second->children;
    }
    auto pos = list->begin();
    if (childAfter != 0) {
        pos = std::find(list->begin(), list->end(), childAfter);
        if (pos == list->end()) return 0;
        ++pos;
    }
    for (; pos != list->end(); ++pos) {
        const Window& w = *gWindows.at(*pos);
        if (className != nullptr && Lower(w.className) != Lower(className)) continue;
        if (windowName != nullptr && w.title != windowName) continue;
        return *pos;
    }
    return 0;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(0, 0, className, windowName); }

// Lists only the thread's top-level windows. The list is taken under the lock, and each window is
// checked again before the callback, which may destroy windows. A FALSE from the callback stops
// the walk. Returns FALSE when the thread had none.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr) return FALSE;
    std::vector<HWND> windows;
    {
        std::lock_guard lock(gWindowsMutex);
        for (HWND hwnd : gTopLevel)
            if (gWindows.at(hwnd)->threadId == threadId) windows.push_back(hwnd);
    }
    for (HWND hwnd : windows)
        if (IsLocalWindow(hwnd) && !proc(hwnd, lParam)) break;
    return windows.empty() ? FALSE : TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr) return FALSE;
    std::vector<HWND> windows;
    {
        std::lock_guard lock(gWindowsMutex);
        // Depth-first, each child before its own children: parent P with children A (which has A1)
        // and B gives A, A1, B.
        const std::function<void(HWND)> walk = [&](HWND hwnd) {
            const auto it = gWindows.find(hwnd);
            if (it == gWindows.end()) return;
            for (HWND child : it->second->children) {
                windows.push_back(child);
                walk(child);
            }
        };
        walk(parent);
    }
    for (HWND hwnd : windows)
        if (IsLocalWindow(hwnd) && !proc(hwnd, lParam)) break;
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return 0;
    }
    // Only this process's windows are found here, so the process id is always the caller's.
    if (processId != nullptr) *processId = GetCurrentProcessId();
    return window->threadId;
}

// Any command but SW_HIDE shows the window. The return is the old visibility, and WM_SHOWWINDOW
// goes out only on a change.
BOOL ShowWindow(HWND hwnd, int command) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return FALSE;
    }
    const bool show = command != SW_HIDE;
    bool was;
    {
        std::lock_guard lock(gWindowsMutex);
        was = window->visible;
        window->visible = show;
    }
    if (was != show) SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    return was ? TRUE : FALSE;
}

// A window counts as visible only when it and every ancestor are visible.
BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard lock(gWindowsMutex);
    while (hwnd != 0) {
        const auto it = gWindows.find(hwnd);
        if (it == gWindows.end() || !it->second->visible) return FALSE;
        hwnd = it->second->parent;
    }
    return TRUE;
}

// The insert-after handle is ignored. WM_MOVE and WM_SIZE are sent after the lock is released, and
// only for real changes.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return FALSE;
    }
    bool moved = false, sized = false;
    RECT r;
    {
        std::lock_guard lock(gWindowsMutex);
        r = window->rect;
        if ((flags & SWP_NOMOVE) == 0 && (r.left != x || r.top != y)) {
            const LONG w = r.right - r.left, h = r.bottom - r.top;
            r = RECT{x, y, x + w, y + h};
            moved = true;
        }
        if ((flags & SWP_NOSIZE) == 0 && (r.right - r.left != cx || r.bottom - r.top != cy)) {
            r.right = r.left + cx;
            r.bottom = r.top + cy;
            sized = true;
        }
        window->rect = r;
    }
    if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    if (sized)
        SendMessage(hwnd, WM_SIZE, 0,
                    MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOW);
    if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER);
}

// Adds each ancestor's offset to the parent-relative rectangle to get screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) return FALSE;
    std::lock_guard lock(gWindowsMutex);
    const auto it = gWindows.find(hwnd);
    if (it == gWindows.end()) {
        SetLastInvalidWindow();
        return FALSE;
    }
    RECT r = it->second->rect;
    for (HWND p = it->second->parent; p != 0;) {
        const auto parent = gWindows.find(p);
        if (parent == gWindows.end()) break;
        r.left += parent->second->rect.left;
        r.right += parent->second->rect.left;
        r.top += parent->second->rect.top;
        r.bottom += parent->second->rect.top;
        p = parent->second->parent;
    }
    *rect = r;
    return TRUE;
}

// The window size, with the origin at 0,0.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    RECT r;
    if (rect == nullptr || !GetWindowRect(hwnd, &r)) return FALSE;
    *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

// hwnd 0 posts a thread message to the caller. A window whose thread's queue is gone makes the
// post fail with ERROR_INVALID_WINDOW_HANDLE.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == 0) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    auto window = FindWindowRecord(hwnd);
    auto queue = window ? FindQueue(window->threadId) : nullptr;
    if (!queue) {
        SetLastInvalidWindow();
        return FALSE;
    }
    ChangeState([&] {
        queue->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
        queue->SyncFds();
    });
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Posting to the calling thread creates its queue; any other thread must already have one, or
    // the call fails with ERROR_INVALID_THREAD_ID.
    auto queue = threadId == GetCurrentThreadId() ? CurrentQueue() : FindQueue(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    ChangeState([&] {
        queue->posted.push_back(MSG{0, msg, wParam, lParam, GetTickCount(), {}});
        queue->SyncFds();
    });
    return TRUE;
}

namespace {

// Queues a sent message on the receiving thread; null (last error set) when its queue is closed.
// With `copyText`, a WM_SETTEXT carries its own copy of the text.
std::shared_ptr<SentMessage> QueueSent(const std::shared_ptr<MessageQueue>& target, HWND hwnd, UINT msg,
                                       WPARAM wParam, LPARAM lParam, bool copyText) {
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->msg = msg;
    sent->wParam = wParam;
    sent->lParam = lParam;
    // The copy lives in the SentMessage, which the receiver holds, so the text outlasts a sender
    // that stops waiting.
    if (copyText && msg == WM_SETTEXT && lParam != 0) {
        sent->ownText = reinterpret_cast<const char*>(lParam);
        sent->lParam = reinterpret_cast<LPARAM>(sent->ownText.c_str());
    }
    bool closed = false;
    // The check and the push run inside ChangeState, as DropThreadQueue's close does. A queue
    // closed first refuses the message, and one closed afterwards marks it failed.
    ChangeState([&] {
        closed = target->closed;
        if (!closed) {
            target->sent.push_back(sent);
            target->SyncFds();
        }
    });
    if (closed) {
        SetLastInvalidWindow();
        return nullptr;
    }
    return sent;
}

}  // namespace

// There are three paths. A window of another process gets only WM_SETTEXT text or a WM_NULL probe
// over the socket. A window of this thread has its procedure called directly. A window of another
// thread gets the message through its queue while this thread waits.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        LRESULT result = 0;
        // Only text travels between processes: a pointer means nothing there.
        if (hwnd != 0 && (msg == WM_SETTEXT || msg == WM_NULL)) {
            const char* text = msg == WM_SETTEXT && lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            if (RemoteSendMessage(hwnd, msg, wParam, text, result)) return result;
            return 0;
        }
        SetLastInvalidWindow();
        return 0;
    }
    if (window->threadId == GetCurrentThreadId()) return CallProc(hwnd, msg, wParam, lParam);
    auto target = FindQueue(window->threadId);
    if (!target) {
        SetLastInvalidWindow();
        return 0;
    }
    auto sent = QueueSent(target, hwnd, msg, wParam, lParam, false);
    if (!sent) return 0;
    // While waiting, serve what other threads send to this one, or two threads sending to each
    // other would wait for ever.
    auto own = CurrentQueue();
    // The message is first in the list, so WAIT_OBJECT_0 means it is done; any other wake is an
    // incoming send, served before waiting again.
    std::vector<std::shared_ptr<KernelObject>> objects{sent, std::make_shared<IncomingSent>(own)};
    for (;;) {
        if (WaitForKernelObjects(objects, FALSE, INFINITE) == WAIT_OBJECT_0) break;
        ServeSentMessages(own);
    }
    // result and failed are guarded by the wait lock.
    std::lock_guard lock(WaitLock());
    if (sent->failed) {
        SetLastInvalidWindow();
        return 0;
    }
    return sent->result;
}

// Without a stop event, for an unknown window or on the window's own thread, this is a plain
// SendMessage after a quick test of the stop event. Only a cross-thread send can be abandoned
// midway.
BOOL SendMessageWithStop(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HANDLE stopEvent, LRESULT* result) {
    LRESULT ignored = 0;
    if (result == nullptr) result = &ignored;
    *result = 0;
    auto stop = stopEvent != nullptr ? LookupHandle(stopEvent) : nullptr;
    auto window = FindWindowRecord(hwnd);
    if (stop == nullptr || !window || window->threadId == GetCurrentThreadId()) {
        if (stop != nullptr && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        if (window) {
            *result = SendMessage(hwnd, msg, wParam, lParam);
            return TRUE;
        }
        // For a handle not in this process, the last error is cleared first, so any error the
        // remote send sets shows as failure.
        SetLastError(ERROR_SUCCESS);
        *result = SendMessage(hwnd, msg, wParam, lParam);
        return GetLastError() == ERROR_SUCCESS ? TRUE : FALSE;
    }
    auto target = FindQueue(window->threadId);
    if (!target) {
        SetLastInvalidWindow();
        return FALSE;
    }
    // The receiver may still be reading the text after this sender has given up.
    auto sent = QueueSent(target, hwnd, msg, wParam, lParam, true);
    if (!sent) return FALSE;
    auto own = CurrentQueue();
    std::vector<std::shared_ptr<KernelObject>> objects{sent, stop, std::make_shared<IncomingSent>(own)};
    for (;;) {
        const DWORD waited = WaitForKernelObjects(objects, FALSE, INFINITE);
        // Index 0 is the message, 1 is the stop event, and 2 is incoming sends.
        if (waited == WAIT_OBJECT_0) break;
        if (waited == WAIT_OBJECT_0 + 1) {
            // Taken back when the receiver has not begun with it; otherwise left to finish alone.
            ChangeState([&] {
                // Erasing finds nothing when the receiver has already taken the message; the
                // SentMessage then stays alive through the receiver's pointer.
                std::erase(target->sent, sent);
                target->SyncFds();
            });
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        ServeSentMessages(own);
    }
    std::lock_guard lock(WaitLock());
    if (sent->failed) {
        SetLastInvalidWindow();
        return FALSE;
    }
    *result = sent->result;
    return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Works on the caller's queue, creating it if needed.
    return PeekOn(CurrentQueue(), msg, hwnd, filterMin, filterMax, removeFlags);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // Returns -1 for a null MSG, FALSE for WM_QUIT and TRUE for anything else.
        return -1;
    }
    auto queue = CurrentQueue();
    for (;;) {
        if (PeekOn(queue, msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        bool pending;
        {
            std::lock_guard lock(WaitLock());
            pending = queue->IsSignaled();
        }
        // Input that the filter leaves waiting must not turn this into a busy loop.
        WaitForInput(queue, pending ? 10 : INFINITE);
    }
}

// Nothing is translated; the result only says whether the message was WM_KEYDOWN.
BOOL TranslateMessage(const MSG* msg) { return msg != nullptr && msg->message == WM_KEYDOWN ? TRUE : FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) return 0;
    // A WM_TIMER carrying a procedure in lParam calls that procedure with the current tick count,
    // instead of the window procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Thread messages have no window to go to and return 0.
    if (msg->hwnd == 0) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Sets a flag on the caller's queue rather than posting; a second call before the flag is read
// only replaces the exit code.
void PostQuitMessage(int exitCode) {
    auto queue = CurrentQueue();
    ChangeState([&] {
        queue->quit = true;
        queue->quitCode = exitCode;
        queue->SyncFds();
    });
}

// The wake mask is ignored, so any input counts. An unknown handle fails the whole call with
// ERROR_INVALID_HANDLE.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD) {
    auto queue = CurrentQueue();
    std::vector<std::shared_ptr<KernelObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandle(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    if (waitAll && count > 0) {
        // All handles, or any input: wait for each in turn would miss the input, so poll both.
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Checks all handles without blocking, then waits up to 10 ms for input; input returns
            // WAIT_OBJECT_0 + count.
            if (WaitForKernelObjects(objects, TRUE, 0) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
            std::vector<std::shared_ptr<KernelObject>> q{queue};
            const DWORD slice = 10;
            if (WaitForKernelObjects(q, FALSE, slice) == WAIT_OBJECT_0) return WAIT_OBJECT_0 + count;
            if (milliseconds != INFINITE && Clock::now() >= deadline) return WAIT_TIMEOUT;
        }
    }
    // The queue is the last object, so a result of WAIT_OBJECT_0 + count means input arrived.
    objects.push_back(queue);
    return WaitForKernelObjects(objects, FALSE, milliseconds);
}

DWORD GetQueueStatus(UINT flags) {
    auto queue = CurrentQueue();
    std::lock_guard lock(WaitLock());
    DWORD status = 0;
    // A pending quit counts as a posted message.
    if (!queue->posted.empty() || queue->quit) status |= QS_POSTMESSAGE;
    if (!queue->sent.empty()) status |= QS_SENDMESSAGE;
    if (queue->TimerDue(Clock::now())) status |= QS_TIMER;
    status &= flags;
    // The high word repeats the masked bits of the low word.
    return status | (status << 16);
}

// A window timer lives on the queue of the window's thread and fails with
// ERROR_INVALID_WINDOW_HANDLE when that thread has no queue; a thread timer lives on the caller's
// queue.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<MessageQueue> queue;
    if (hwnd != 0) {
        auto window = FindWindowRecord(hwnd);
        queue = window ? FindQueue(window->threadId) : nullptr;
        if (!queue) {
            SetLastInvalidWindow();
            return 0;
        }
    } else {
        queue = CurrentQueue();
    }
    // The floor is 10 ms: SetTimer(h, 1, 0, nullptr) fires every 10 ms.
    elapse = std::max<UINT>(elapse, 10);
    UINT_PTR result = id;
    ChangeState([&] {
        if (hwnd == 0) {
            // Thread timers get an identifier of their own.
            static UINT_PTR next = 0x7000;
            // A thread timer keeps its id only when one with that id exists. Otherwise it draws a
            // fresh id, from 0x7001 up, from a counter shared by every thread.
            result = id != 0 && std::any_of(queue->timers.begin(), queue->timers.end(),
                                            [&](const Timer& t) { return t.hwnd == 0 && t.id == id; })
                         ? id
                         : ++next;
        }
        const auto due = Clock::now() + std::chrono::milliseconds(elapse);
        // Setting an existing timer again replaces its interval and procedure and restarts its
        // count.
        for (Timer& t : queue->timers) {
            if (t.hwnd == hwnd && t.id == result) {
                t.interval = elapse;
                t.proc = proc;
                t.due = due;
                queue->SyncFds();
                return;
            }
        }
        queue->timers.push_back(Timer{hwnd, result, elapse, proc, due});
        queue->SyncFds();
    });
    // A window timer given id 0 returns 1, so the result is not mistaken for failure.
    return hwnd == 0 ? result : (result == 0 ? 1 : result);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<MessageQueue> queue;
    if (hwnd != 0) {
        auto window = FindWindowRecord(hwnd);
        queue = window ? FindQueue(window->threadId) : nullptr;
    } else {
        queue = CurrentQueue();
    }
    if (!queue) {
        SetLastInvalidWindow();
        return FALSE;
    }
    bool found = false;
    ChangeState([&] {
        const auto before = queue->timers.size();
        // Only a timer with both this window and this id is removed; returns FALSE when none
        // matched.
        std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        found = queue->timers.size() != before;
        // A WM_TIMER of a killed timer is never delivered: timers are not queued as messages.
        queue->SyncFds();
    });
    return found ? TRUE : FALSE;
}

// Handles everything already waiting on the caller's queue without blocking: sent messages, posted
// messages and due timers are dispatched until PeekOn finds none.
void DoEvents() {
    // A scan yields between every two probes: with nothing to handle that must cost no lock.
    if (const MessageQueue* own = tOwnQueue; own != nullptr && own->LooksIdle()) return;
    auto queue = CurrentQueue();
    MSG msg;
    // Timers re-armed while dispatching are due again only after their interval, so this ends.
    while (PeekOn(queue, &msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the thread's own loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The epoll descriptor turns readable when the queue has work or a timer is due, so an outside
// event loop can watch the queue.
int GetQueueEventFd() { return CurrentQueue()->PollFd(); }

// Any window can hold a handler, but only EditWndProc calls it, after each WM_SETTEXT.
void SetEditChangeHandler(HWND edit, std::function<void(HWND)> handler) {
    auto window = FindWindowRecord(edit);
    if (!window) {
        SetLastInvalidWindow();
        return;
    }
    std::lock_guard lock(gWindowsMutex);
    window->changeHandler = std::move(handler);
}

// Values for the fixed metrics; indexes not listed give 0.
int GetSystemMetrics(int index) {
    std::lock_guard lock(gMiscMutex);
    switch (index) {
        case SM_CXSCREEN: return gScreenWidth;
        case SM_CYSCREEN: return gScreenHeight;
        case SM_CXFULLSCREEN: return gScreenWidth;
        // Screen height less the 19-pixel caption and 30 more: 768 gives 719.
        case SM_CYFULLSCREEN: return gScreenHeight - 19 - 30;
        case SM_CYCAPTION: return 19;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        default: return 0;
    }
}

void SetScreenSize(int width, int height) {
    std::lock_guard lock(gMiscMutex);
    gScreenWidth = width;
    gScreenHeight = height;
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    std::lock_guard lock(gMiscMutex);
    *point = gCursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    std::lock_guard lock(gMiscMutex);
    // Clamped to the screen: at 1024 by 768, (-3, 900) becomes (0, 767).
    gCursor = POINT{std::clamp(x, 0, gScreenWidth - 1), std::clamp(y, 0, gScreenHeight - 1)};
    return TRUE;
}

// The foreground can be set only to a window of this process; DestroyTree clears it when that
// window goes.
BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsLocalWindow(hwnd)) {
        SetLastInvalidWindow();
        return FALSE;
    }
    std::lock_guard lock(gMiscMutex);
    gForeground = hwnd;
    return TRUE;
}

HWND GetForegroundWindow() {
    std::lock_guard lock(gMiscMutex);
    return gForeground;
}

// Always succeeds; nothing here records a capture.
BOOL ReleaseCapture() { return TRUE; }

}  // namespace win
