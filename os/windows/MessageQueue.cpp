/*
 * Implements per-thread message queues. A thread's queue is made on its first CurrentQueue call
 * and kept in gQueues by thread id. It is dropped when the thread ends or calls
 * ReleaseThreadWindows, which fails any senders still waiting and removes the thread's windows.
 * Posting appends to the target queue inside ChangeState. PeekOn serves sent messages first, then
 * looks for a matching posted message, then a pending WM_QUIT, then a due timer. SyncFds mirrors
 * the queue's state onto an eventfd and a timerfd under one epoll descriptor, so an outside loop
 * can poll for input. DoEvents and DispatchQueuedMessages read a thread-local pointer to skip all
 * locking when the queue looks idle.
 */
#include "os/windows/internal/MessageQueue.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/WindowServer.h"
#include "os/windows/internal/WindowTable.h"

namespace win {

// Both descriptors are added to the epoll set, so the one descriptor that PollFd returns becomes
// readable for queued work or for a timer coming due.
MessageQueue::MessageQueue(DWORD thread) : threadId(thread) {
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

MessageQueue::~MessageQueue() {
    for (int fd : {pollFd_, eventFd_, timerFd_})
        if (fd >= 0) close(fd);
}

// A timer counts as due when its time is at or before now.
bool MessageQueue::TimerDue(Clock::time_point now) const {
    return std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.due <= now; });
}

// Each caller in this file runs it under WaitLock or inside ChangeState, so the queue's fields are
// stable while it runs.
void MessageQueue::SyncFds() {
    const bool work = HasWork();
    Clock::rep next = QueueLook::kNoTimerDue;
    // The earliest timer's tick count, or kNoTimerDue when there are none, is published in look
    // along with the work flag.
    for (const Timer& t : timers) next = std::min(next, t.due.time_since_epoch().count());
    look.Set(work, next);
    // The eventfd is written or read only when the state changes, so its counter is 0 or 1 and one
    // read clears it.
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
    timerArmed_ = !timers.empty();
    itimerspec due{};
    if (!timers.empty()) {
        auto next = std::min_element(timers.begin(), timers.end(),
                                     [](const Timer& a, const Timer& b) { return a.due < b.due; })
                        ->due;
        // A timer that is already overdue is set 1 ns ahead, so the fd fires at once.
        const auto wait = std::max<std::chrono::nanoseconds>(next - Clock::now(), std::chrono::nanoseconds(1));
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The wait is added to a fresh CLOCK_MONOTONIC reading, so the absolute time is on the
        // timerfd's own clock. For example, 5 s 900000000 ns plus 200 ms gives tv_sec 6 and
        // tv_nsec 100000000.
        const auto at = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) + wait;
        due.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count());
        due.it_value.tv_nsec = static_cast<long>((at - std::chrono::seconds(due.it_value.tv_sec)).count());
    }
    // With no timers, the all-zero value disarms the timerfd.
    timerfd_settime(timerFd_, timers.empty() ? 0 : TFD_TIMER_ABSTIME, &due, nullptr);
}

namespace {

// gQueuesMutex guards gQueues, which maps thread ids to their queues.
std::mutex gQueuesMutex;
std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> gQueues;

void DropThreadQueue(DWORD threadId);

// Removes the thread's queue when the thread ends; its pending senders are released.
struct QueueOwner {
    DWORD threadId = 0;
    ~QueueOwner() {
        if (threadId != 0) DropThreadQueue(threadId);
    }
};
// Its destructor runs when the thread exits and drops the queue if one was registered.
thread_local QueueOwner tQueueOwner;
// The calling thread's queue while it is in gQueues; only its own thread removes it.
// Read at every yield: a fixed place in the thread's storage, found without a call.
[[gnu::tls_model("initial-exec")]] thread_local MessageQueue* tOwnQueue = nullptr;

}  // namespace

// Returns null for a thread that never called CurrentQueue or whose queue was already dropped.
std::shared_ptr<MessageQueue> FindQueue(DWORD threadId) {
    std::lock_guard lock(gQueuesMutex);
    const auto it = gQueues.find(threadId);
    return it == gQueues.end() ? nullptr : it->second;
}

// Creating the queue registers the thread in tQueueOwner, so the queue ends with the thread. Every
// call refreshes tOwnQueue.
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

namespace {

// The queue leaves the map before its senders are failed, so no later lookup can reach the closed
// queue. The failing and the window removal run outside gQueuesMutex.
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
    ChangeState([&] {
        queue->closed = true;
        for (auto& sent : queue->sent) {
            sent->done = true;
            sent->failed = true;
        }
        queue->sent.clear();
    });
    // The thread's windows end with it.
    DropThreadWindows(threadId);
}

// A range of 0 to 0 means no message filter. Window 0 matches any window, HWND_THREAD_ONLY matches
// only thread messages (hwnd 0), and any other filter matches that window or its descendants.
bool Matches(HWND filter, UINT min, UINT max, HWND hwnd, UINT message) {
    if (!(min == 0 && max == 0) && (message < min || message > max)) return false;
    if (filter == 0) return true;
    if (filter == HWND_THREAD_ONLY) return hwnd == 0;
    std::lock_guard lock(gWindowsMutex);
    return IsSelfOrDescendant(hwnd, filter);
}

// Returns TRUE and fills out with the first message found. Without PM_REMOVE the message stays
// queued.
BOOL PeekOn(const std::shared_ptr<MessageQueue>& queue, MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
    ServeSentMessages(queue);
    const bool remove = (flags & PM_REMOVE) != 0;
    std::vector<MSG> posted;
    {
        std::lock_guard lock(WaitLock());
        // A snapshot is taken so the matching can run without holding the wait lock.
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
        // WM_QUIT is reported only when no posted message matched. Its wParam is the exit code,
        // and a peek without PM_REMOVE leaves the quit flag set.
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
        if (timer.due > now || !Matches(filter, min, max, timer.hwnd, WM_TIMER)) continue;
        std::lock_guard lock(WaitLock());
        if (out != nullptr)
            *out = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), GetTickCount(), {}};
        // Taking a timer's message re-arms it to now plus its interval; a peek without removing
        // leaves it due. The message's lParam carries the timer's proc.
        if (remove) {
            for (Timer& t : queue->timers)
                if (t.hwnd == timer.hwnd && t.id == timer.id) t.due = now + std::chrono::milliseconds(t.interval);
        }
        queue->SyncFds();
        return TRUE;
    }
    {
        std::lock_guard lock(WaitLock());
        // Synced even when nothing is found, so the descriptors reflect the messages served above.
        queue->SyncFds();
    }
    return FALSE;
}

// Waits until the queue has input (or `milliseconds` pass); serves sent messages meanwhile.
void WaitForInput(const std::shared_ptr<MessageQueue>& queue, DWORD milliseconds) {
    // The queue itself is the kernel object waited on, and it is signalled while it has input.
    std::vector<std::shared_ptr<KernelObject>> objects{queue};
    WaitForKernelObjects(objects, FALSE, milliseconds);
}

}  // namespace

// Handles every message sent to the calling thread's queue; true when any was handled.
bool ServeSentMessages(const std::shared_ptr<MessageQueue>& queue) {
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            // Each message is taken under the lock, and the window procedure is called outside it,
            // so the procedure may post or send in turn.
            std::lock_guard lock(WaitLock());
            if (queue->sent.empty()) {
                queue->SyncFds();
                return any;
            }
            sent = queue->sent.front();
            queue->sent.pop_front();
            queue->SyncFds();
        }
        // For a window that is gone, the sender gets result 0 with failed set.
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

// Drops the queue before the thread exits. Clearing threadId keeps the thread-exit destructor from
// doing it again; a later CurrentQueue makes a new queue and registers it.
void ReleaseThreadWindows() {
    if (tQueueOwner.threadId == 0) return;
    DropThreadQueue(tQueueOwner.threadId);
    tQueueOwner.threadId = 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Window 0 posts a thread message to the calling thread.
    if (hwnd == 0) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    auto window = FindWindowRecord(hwnd);
    auto queue = window ? FindQueue(window->threadId) : nullptr;
    // The window is unknown, or its thread has no queue.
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
    // The calling thread gets its own queue made if needed; any other thread must already have
    // one.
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

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    return PeekOn(CurrentQueue(), msg, hwnd, filterMin, filterMax, removeFlags);
}

// Returns -1 for a null msg, and FALSE only when WM_QUIT is taken.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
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

// Makes no character messages; it only reports whether the message was a key-down.
BOOL TranslateMessage(const MSG* msg) { return msg != nullptr && msg->message == WM_KEYDOWN ? TRUE : FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) return 0;
    // A timer message with a proc calls that proc with the current tick instead of the window
    // procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // A thread message has no window to go to and returns 0.
    if (msg->hwnd == 0) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Sets a flag rather than posting a message, so PeekOn reports it only after the posted messages.
void PostQuitMessage(int exitCode) {
    auto queue = CurrentQueue();
    ChangeState([&] {
        queue->quit = true;
        queue->quitCode = exitCode;
        queue->SyncFds();
    });
}

// The wake mask is ignored. A handle that cannot be found fails the whole call before any wait
// starts.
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
    // For example, with two handles and waitAll set, each round checks both at once, then waits up
    // to 10 ms for input, which returns WAIT_OBJECT_0 + 2. Timeouts are therefore seen about 10 ms
    // late at most.
    if (waitAll && count > 0) {
        // All handles, or any input: wait for each in turn would miss the input, so poll both.
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (WaitForKernelObjects(objects, TRUE, 0) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
            std::vector<std::shared_ptr<KernelObject>> q{queue};
            const DWORD slice = 10;
            if (WaitForKernelObjects(q, FALSE, slice) == WAIT_OBJECT_0) return WAIT_OBJECT_0 + count;
            if (milliseconds != INFINITE && Clock::now() >= deadline) return WAIT_TIMEOUT;
        }
    }
    // The queue is the last object, so index count means input.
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
    // Both halves hold the same bits. For example, a due timer with flags QS_TIMER gives QS_TIMER
    // | QS_TIMER << 16.
    return status | (status << 16);
}

namespace {
// Per-thread hooks that let another event loop take over message handling; they are set by
// SetThreadEventPump and SetThreadBeforeDispatch.
thread_local std::function<void()> tEventPump;
[[gnu::tls_model("initial-exec")]] thread_local bool tHasEventPump = false;  // read at every yield
thread_local std::function<void(DWORD)> tEventWait;
thread_local std::function<void()> tBeforeDispatch;

void BeforeDispatch() {
    if (tBeforeDispatch) tBeforeDispatch();
}
}  // namespace

// A null pump clears tHasEventPump, so DoEvents goes back to dispatching the queue itself.
void SetThreadEventPump(std::function<void()> pump, std::function<void(DWORD ms)> wait) {
    tEventPump = std::move(pump);
    tHasEventPump = static_cast<bool>(tEventPump);
    tEventWait = std::move(wait);
}

// False when no wait hook is set; the caller must then wait by itself.
bool WaitForThreadEvents(DWORD ms) {
    if (!tEventWait) return false;
    tEventWait(ms);
    return true;
}

void SetThreadBeforeDispatch(std::function<void()> hook) { tBeforeDispatch = std::move(hook); }

void DoEvents() {
    // A scan yields between every two probes: with nothing to handle that must cost no lock.
    if (!tHasEventPump) {
        if (const MessageQueue* own = tOwnQueue; own != nullptr && own->LooksIdle()) return;
        DispatchQueuedMessages();
        return;
    }
    // With a pump installed, the before-dispatch hook runs first and then the pump does the
    // dispatching.
    BeforeDispatch();
    tEventPump();
}

void DispatchQueuedMessages() {
    // A scan yields between every two probes: with nothing to handle that must cost no lock.
    if (const MessageQueue* own = tOwnQueue; own != nullptr && own->LooksIdle()) return;
    BeforeDispatch();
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

// Null until the thread has called CurrentQueue; afterwards it points into the thread's own queue.
const QueueLook* ThreadQueueLook() {
    const MessageQueue* own = tOwnQueue;
    return own != nullptr ? &own->look : nullptr;
}

// Makes the queue if needed and returns its epoll descriptor, which is readable while there is
// work or a timer comes due.
int GetQueueEventFd() { return CurrentQueue()->PollFd(); }

}  // namespace win
