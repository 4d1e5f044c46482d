#pragma once
// Windows, window classes and per-thread message queues.
//
// Window handles are 32-bit numbers unique across the processes of a machine. Each thread that
// uses messages has its own queue; a message sent to a window of another thread waits until that
// thread handles it (which it does whenever it calls GetMessage, PeekMessage, MsgWait... or
// DoEvents). WM_SETTEXT may also be sent to a window of another process of the same user: it
// travels through that process's socket in the machine's run folder.
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>

#include "os/windows/Messages.h"
#include "os/windows/ShowCommands.h"
#include "os/types/WinTypes.h"

namespace win {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, std::uintptr_t, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using HMENU = HANDLE;
using HICON = HANDLE;
using HCURSOR = HANDLE;
using HBRUSH = HANDLE;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct RECT {
    LONG left = 0, top = 0, right = 0, bottom = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

struct WNDCLASSEX {
    UINT cbSize = sizeof(WNDCLASSEX);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = 0;
    int cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

constexpr int GWL_WNDPROC = -4;
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
constexpr int GWL_ID = -12;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;


constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = 0;
inline const HWND HWND_TOPMOST = static_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = static_cast<HWND>(-2);
// PeekMessage's filter for messages posted to the thread itself.
inline const HWND HWND_THREAD_ONLY = static_cast<HWND>(-1);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_INVALID_MESSAGE = 1002;

// Classes are process-wide; "edit" is built in.
ATOM RegisterClassEx(const WNDCLASSEX* wc);
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
// True also for a living window of another process of the machine.
BOOL IsWindow(HWND hwnd);

LONG_PTR GetWindowLong(HWND hwnd, int index);
// Width of a pointer, so that GWL_WNDPROC can hand back the procedure it replaced.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetClassName(HWND hwnd, LPSTR buffer, int size);
// Convenience forms for our own code.
std::string WindowText(HWND hwnd);
std::string WindowClassName(HWND hwnd);

HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
// `parent` 0 searches the top-level windows of this process. A null class or title matches any.
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// 0 with ERROR_INVALID_WINDOW_HANDLE for a dead or unknown window, ERROR_ACCESS_DENIED when the
// process of the window refuses us.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage that gives up, FALSE with ERROR_OPERATION_ABORTED, once `stopEvent` is set: a
// message the receiving thread has not taken yet is withdrawn; one it is handling finishes there
// without its sender (the text of WM_SETTEXT is copied for it). Only a window of another thread
// of this process can be given up on; other sends behave as SendMessage. TRUE when delivered.
BOOL SendMessageWithStop(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HANDLE stopEvent, LRESULT* result);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// 0 on WM_QUIT, -1 on error.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
// WAIT_OBJECT_0 + count when the calling thread's queue has input.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

// The kinds of input waiting (QS_POSTMESSAGE, QS_SENDMESSAGE, QS_TIMER), in both words.
DWORD GetQueueStatus(UINT flags);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Dispatches everything pending on the calling thread (sent and posted messages, due timers), and
// the events of the toolkit that owns the thread's loop when one is set.
void DoEvents();
// Dispatches what the calling thread's os/ queue holds, and nothing else.
void DispatchQueuedMessages();
// What a thread's queue shows its own thread without a lock: whether anything may wait there
// (posted, sent, a quit) and when its next timer is due, as of its last change. Idle means
// DispatchQueuedMessages would do nothing.
class QueueLook {
public:
    using Rep = std::chrono::steady_clock::rep;
    static constexpr Rep kNoTimerDue = std::numeric_limits<Rep>::max();
    bool LooksIdle() const {
        if (mayHaveWork_.load(std::memory_order_acquire)) return false;
        const Rep next = nextTimerDue_.load(std::memory_order_acquire);
        return next == kNoTimerDue || std::chrono::steady_clock::now().time_since_epoch().count() < next;
    }
    void Set(bool mayHaveWork, Rep nextTimerDue) {
        mayHaveWork_.store(mayHaveWork, std::memory_order_release);
        nextTimerDue_.store(nextTimerDue, std::memory_order_release);
    }

private:
    std::atomic<bool> mayHaveWork_{false};
    std::atomic<Rep> nextTimerDue_{kNoTimerDue};
};
// The calling thread's queue's look, null while the thread has no queue yet: a loop of a million
// steps reads it inline instead of calling DispatchQueuedMessages at each. It stays valid on its
// thread until the thread ends.
const QueueLook* ThreadQueueLook();
// Set by a toolkit (Qt) that runs the calling thread's event loop and drains the queue from it:
// DoEvents then calls `pump`, which must process the toolkit's events and the queue, and
// WaitForThreadEvents calls `wait`, which sleeps until either has input or `ms` milliseconds have
// passed. Empty: none.
void SetThreadEventPump(std::function<void()> pump, std::function<void(DWORD ms)> wait = {});
// Sleeps through the wait of the toolkit that runs the calling thread's loop; false at once,
// without sleeping, when none does.
bool WaitForThreadEvents(DWORD ms);
// Called by DoEvents on the calling thread before it dispatches anything: a caller that holds
// output back (a scan's events handed over in batches) gives it out first, so whatever runs next
// sees it. Empty: none.
void SetThreadBeforeDispatch(std::function<void()> hook);
// Readable while the calling thread's queue has input or a timer is due: lets a toolkit's event
// loop know when to call DoEvents. Owned by the queue.
int GetQueueEventFd();

// Called on the edit window's thread after every WM_SETTEXT, also when the text is unchanged.
void SetEditChangeHandler(HWND edit, std::function<void(HWND)> handler);

int GetSystemMetrics(int index);
void SetScreenSize(int width, int height);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL ReleaseCapture();

}  // namespace win
