/*
 * Tests the message queue: posting, sending across threads, nested loops, filtered peeks, timers,
 * MsgWaitForMultipleObjects and the queue's readable descriptor. Every window uses the
 * RecorderWindow class. Its procedure appends user and timer messages to a global log under a
 * mutex, so several threads can share the log, and it answers kPing with twice its wParam. The
 * fixture registers the class on first use and clears the log and gPeer before each test. Helper
 * threads either send from outside with SendFromThread or own a window and run their own loop with
 * RunPeerWindow.
 */
#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace win;
using vantrell::test::TestMachine;

// A 30-second bound for waits that should succeed quickly, so a hang fails the test instead of
// stalling it.
constexpr DWORD kLongWait = 30000;
// Test messages sit above WM_USER, so RecorderProc logs all of them and none clashes with a system
// message.
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kNested = WM_USER + 2;
constexpr UINT kPosted = WM_USER + 3;
constexpr UINT kSentBack = WM_USER + 4;

// What the test windows received, in order, from any thread.
std::mutex gLogMutex;
std::vector<UINT> gLog;
HWND gPeer = 0;  // the window a procedure talks back to

void Record(UINT msg) {
    std::lock_guard lock(gLogMutex);
    gLog.push_back(msg);
}

std::vector<UINT> Logged() {
    std::lock_guard lock(gLogMutex);
    return gLog;
}

bool HasLogged(UINT msg) {
    std::lock_guard lock(gLogMutex);
    return std::find(gLog.begin(), gLog.end(), msg) != gLog.end();
}

LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_TIMER is logged along with user messages; every other message goes to DefWindowProc.
    if (msg >= WM_USER || msg == WM_TIMER) Record(msg);
    if (msg == kPing) return static_cast<LRESULT>(wParam * 2);
    if (msg == kNested) {
        // A nested loop, as a modal popup runs: sent messages must still be served in it.
        while (!HasLogged(kPing)) {
            // Waits up to a second for input, then dispatches whatever is queued, until another
            // thread's kPing has been logged. PostQuitMessage(3) then ends the caller's outer
            // loop.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
            MSG m;
            while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        }
        PostQuitMessage(3);
        return 0;
    }
    if (msg == kSentBack) return 77;
    // The sender blocked on kPosted receives 77, the answer to kSentBack, as its result.
    if (msg == kPosted && gPeer != 0) {
        // Talks back to the thread that is blocked sending to us.
        return SendMessage(gPeer, kSentBack, 0, 0);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        // The static flag makes registration happen once per process. Later tests reuse the class.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEX wc;
            wc.lpfnWndProc = RecorderProc;
            wc.lpszClassName = "RecorderWindow";
            ASSERT_NE(RegisterClassEx(&wc), 0);
            registered = true;
        }
        std::lock_guard lock(gLogMutex);
        gLog.clear();
        gPeer = 0;
    }
    static HWND MakeWindow() {
        return CreateWindowEx(0, "RecorderWindow", "", 0, 0, 0, 10, 10, 0, nullptr, nullptr, nullptr);
    }
    // Removes queued messages without dispatching them, so a check can start from an empty queue.
    static void DrainQueue() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {}
    }
    TestMachine machine_;
};

struct SendJob {
    HWND target = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    // When postFirst is set, kPosted is posted before the send, so a posted and a sent message
    // wait together in the target's queue.
    bool postFirst = false;
};

DWORD SendFromThread(LPVOID p) {
    auto* job = static_cast<SendJob*>(p);
    if (job->postFirst) PostMessage(job->target, kPosted, 0, 0);
    // The send's answer becomes the thread's exit code, which the test reads back.
    return static_cast<DWORD>(SendMessage(job->target, job->msg, job->wParam, 0));
}

TEST_F(Messages, SendFromAnotherThreadIsServedInsideANestedLoop) {
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, 0u);
    SendJob job{hwnd, kPing, 21};
    PostMessage(hwnd, kNested, 0, 0);
    HANDLE sender = nullptr;
    MSG msg;
    BOOL got;
    while ((got = GetMessage(&msg, 0, 0, 0)) > 0) {
        // The sender starts only once kNested has been taken, so its kPing, with wParam 21,
        // arrives while the handler's nested loop runs. That loop serves it and answers 42.
        if (msg.message == kNested) sender = CreateThread(nullptr, 0, SendFromThread, &job, 0, nullptr);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(got, FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_NE(sender, nullptr);
    ASSERT_EQ(WaitForSingleObject(sender, kLongWait), WAIT_OBJECT_0);
    DWORD result = 0;
    GetExitCodeThread(sender, &result);
    EXPECT_EQ(result, 42u);  // the sender got the handler's answer
    CloseHandle(sender);
    DestroyWindow(hwnd);
}

TEST_F(Messages, SentMessagesAreHandledBeforePostedOnes) {
    HWND hwnd = MakeWindow();
    SendJob job{hwnd, kPing, 1, true};
    HANDLE sender = CreateThread(nullptr, 0, SendFromThread, &job, 0, nullptr);
    // Wait (without pumping) until both the post and the send are waiting in this thread's queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The low word of the status holds the kinds of input queued now. The loop waits until both
    // bits are set, or until the deadline passes. One DoEvents then handles the send before the
    // post, even though the post came first.
    while ((GetQueueStatus(QS_SENDMESSAGE | QS_POSTMESSAGE) & 0xFFFF) != (QS_SENDMESSAGE | QS_POSTMESSAGE) &&
           std::chrono::steady_clock::now() < deadline)
        Sleep(1);
    DoEvents();
    EXPECT_EQ(Logged(), (std::vector<UINT>{kPing, kPosted}));
    WaitForSingleObject(sender, kLongWait);
    CloseHandle(sender);
    DestroyWindow(hwnd);
}

struct PeerWindow {
    HWND hwnd = 0;
    // Manual-reset event, set once the peer thread has created its window, so hwnd is never read
    // before it is assigned.
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ~PeerWindow() { CloseHandle(ready); }
};

DWORD RunPeerWindow(LPVOID p) {
    auto* peer = static_cast<PeerWindow*>(p);
    peer->hwnd = CreateWindowEx(0, "RecorderWindow", "", 0, 0, 0, 1, 1, 0, nullptr, nullptr, nullptr);
    SetEvent(peer->ready);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    // The thread's exit code is the wParam of the WM_QUIT that ended its loop.
    return static_cast<DWORD>(msg.wParam);
}

TEST_F(Messages, ASenderServesMessagesSentBackToItWhileItWaits) {
    HWND mine = MakeWindow();
    PeerWindow peer;
    HANDLE thread = CreateThread(nullptr, 0, RunPeerWindow, &peer, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(peer.ready, kLongWait), WAIT_OBJECT_0);
    gPeer = mine;
    // The peer's handler sends kSentBack to our window while we are blocked in this send.
    EXPECT_EQ(SendMessage(peer.hwnd, kPosted, 0, 0), 77);
    EXPECT_TRUE(HasLogged(kSentBack));

    // WM_QUIT with wParam 5 ends the peer's loop, and its exit code must become 5.
    PostThreadMessage(GetThreadId(thread), WM_QUIT, 5, 0);
    ASSERT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 5u);
    // The thread has ended: its window went with it and sending to it fails at once.
    EXPECT_FALSE(IsWindow(peer.hwnd));
    SetLastError(0);
    EXPECT_EQ(SendMessage(peer.hwnd, kPing, 1, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostThreadMessage(GetThreadId(thread), kPing, 0, 0));
    CloseHandle(thread);
    DestroyWindow(mine);
}

TEST_F(Messages, PeekFiltersAndNoRemove) {
    HWND hwnd = MakeWindow();
    PostMessage(hwnd, kPing, 1, 0);
    PostThreadMessage(GetCurrentThreadId(), kPosted, 2, 0);
    MSG msg;
    // The range filter selects the thread message even though kPing was posted earlier.
    // PM_NOREMOVE leaves it queued.
    ASSERT_TRUE(PeekMessage(&msg, 0, kPosted, kPosted, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(msg.hwnd, 0u);
    // A window filter returns only that window's messages, so the thread message, with hwnd 0, is
    // left for the unfiltered peek.
    ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kPing);
    EXPECT_FALSE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, kPosted);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
}

// Counts the callback's calls. DispatchMessage runs the callback for the timer created without a
// window.
int gTimerProcCalls = 0;
void CountTimer(HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER) ++gTimerProcCalls;
}

TEST_F(Messages, TimersArriveThroughTheQueueAndStopWhenKilled) {
    HWND hwnd = MakeWindow();
    // A timer on a window keeps the given id 9. The second KillTimer fails because the timer is
    // already gone.
    ASSERT_EQ(SetTimer(hwnd, 9, 10, nullptr), 9u);
    MSG msg;
    ASSERT_GT(GetMessage(&msg, 0, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 9u);
    DispatchMessage(&msg);
    EXPECT_TRUE(HasLogged(WM_TIMER));
    EXPECT_TRUE(KillTimer(hwnd, 9));
    EXPECT_FALSE(KillTimer(hwnd, 9));

    gTimerProcCalls = 0;
    // With no window and id 0, SetTimer hands out a new, nonzero id.
    const UINT_PTR id = SetTimer(0, 0, 10, CountTimer);
    ASSERT_NE(id, 0u);
    while (gTimerProcCalls < 3 && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    EXPECT_EQ(gTimerProcCalls, 3);
    EXPECT_TRUE(KillTimer(0, id));
    // Waits about three periods after KillTimer, then checks that no further WM_TIMER was queued.
    Sleep(30);
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
    DestroyWindow(hwnd);
}

TEST_F(Messages, MsgWaitReportsInputAfterTheHandles) {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DrainQueue();
    // The queue was just drained and the event is unset, so a 20 ms wait times out.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    PostThreadMessage(GetCurrentThreadId(), kPing, 0, 0);
    // With one handle, input waiting is reported as WAIT_OBJECT_0 + 1, the index after the last
    // handle.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kLongWait, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    DrainQueue();
    SetEvent(event);
    // A signalled handle takes precedence once the queue is drained. The event auto-resets when
    // this wait succeeds.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, kLongWait, QS_ALLINPUT), WAIT_OBJECT_0);
    CloseHandle(event);
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // A timeout of 0 makes poll return at once; a result of 1 means the descriptor is readable.
    return poll(&p, 1, 0) == 1;
}

TEST_F(Messages, QueueDescriptorIsReadableExactlyWhileInputWaits) {
    HWND hwnd = MakeWindow();
    DrainQueue();
    const int fd = GetQueueEventFd();
    ASSERT_GE(fd, 0);
    // After draining, the descriptor is not readable. A post makes it readable, and DoEvents, by
    // emptying the queue, makes it unreadable again.
    EXPECT_FALSE(Readable(fd));
    PostMessage(hwnd, kPing, 0, 0);
    EXPECT_TRUE(Readable(fd));
    DoEvents();
    EXPECT_FALSE(Readable(fd));
    EXPECT_TRUE(HasLogged(kPing));

    // A due timer makes it readable too, so a toolkit's loop wakes for it.
    SetTimer(hwnd, 1, 10, nullptr);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, static_cast<int>(kLongWait)), 1);
    KillTimer(hwnd, 1);
    DestroyWindow(hwnd);
}

}  // namespace
