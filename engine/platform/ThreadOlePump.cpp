/*
 * Finds the hidden window through which COM delivers cross-apartment calls to the current thread,
 * and drains its messages so such calls run while this thread waits. A finder is chosen once per
 * thread from the OS version and kept in thread-local state, together with a shared name buffer.
 * When the finder finds nothing, LocateOleWindow tries one fallback and switches to it for good if
 * it succeeds. DrainOleWindow then removes and dispatches every message pending for that window.
 */
#include "engine/platform/ThreadOlePump.h"

#include <cstring>
#include <string>

#include "os/com/ComApartment.h"
#include "os/windows/Messages.h"
#include "os/processes/SystemInfo.h"
#include "os/processes/Threads.h"
#include "os/windows/Windows.h"

using namespace win;

namespace {

// The buffer holds 255 characters plus a terminating zero.
constexpr int kBufferSize = 255;

struct PumpState {
    bool bInitialised = false;
    bool bWin95Fallback = false;
    bool bNTFallback = false;
    WNDENUMPROC finder = nullptr;
    char buffer[kBufferSize + 1] = {};
};

thread_local PumpState tPump;

// The class name, then the title, of a window, read into the thread's buffer.
const char* ReadClass(HWND hWnd) {
    std::memset(tPump.buffer, 0, sizeof tPump.buffer);
    GetClassName(hWnd, tPump.buffer, kBufferSize);
    return tPump.buffer;
}

const char* ReadTitle(HWND hWnd) {
    std::memset(tPump.buffer, 0, sizeof tPump.buffer);
    GetWindowText(hWnd, tPump.buffer, kBufferSize);
    return tPump.buffer;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

HWND Enumerate(WNDENUMPROC finder) {
    HWND found = 0;
    EnumThreadWindows(GetCurrentThreadId(), finder, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// Our windows have ANSI names only, so the "wide" finders read the same names.
BOOL MatchOleWindowWide(HWND hWnd, LPARAM lParam) {
    // The window is recorded as soon as its class matches. If no title matches, the last window of
    // that class enumerated is returned; a matching title stops the enumeration.
    if (std::strcmp(ReadClass(hWnd), kOleWindowClass) != 0) return 1;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    const char* title = ReadTitle(hWnd);
    return (*title != '\0' && std::strcmp(title, kOleWindowTitle) == 0) ? 0 : 1;
}

BOOL MatchOleWindowAnsi(HWND hWnd, LPARAM lParam) {
    const char* name = ReadClass(hWnd);
    // Matches the class by prefix here, where the wide finder needs an exact match.
    if (*name == '\0' || !StartsWith(name, kOleWindowClass)) return 1;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return std::strcmp(ReadTitle(hWnd), kOleWindowTitle) == 0 ? 0 : 1;
}

BOOL MatchRpcWindow95(HWND hWnd, LPARAM lParam) {
    if (!StartsWith(ReadClass(hWnd), "WIN95 RPC Wmsg")) return 1;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return 0;
}

BOOL MatchCompMgrWindow(HWND hWnd, LPARAM lParam) {
    if (std::strcmp(ReadClass(hWnd), kCompMgrWindowClass) != 0) return 1;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return 0;
}

// Returns false for an unrecognised platform and leaves bInitialised unset, so each later
// LocateOleWindow tries again and returns 0.
bool PickOleWindowFinder() {
    OSVERSIONINFO info;
    info.dwOSVersionInfoSize = 148;
    if (!GetVersionEx(&info)) return false;
    if (info.dwPlatformId & 2) {
        tPump.finder = MatchOleWindowWide;
        tPump.bNTFallback = true;
    } else if (info.dwPlatformId & 1) {
        if (info.dwMinorVersion == 0) {
            tPump.finder = MatchRpcWindow95;
            tPump.bWin95Fallback = true;
        } else {
            tPump.finder = MatchOleWindowAnsi;
        }
    } else {
        return false;
    }
    tPump.bInitialised = true;
    return true;
}

HWND LocateOleWindow() {
    if (!tPump.bInitialised && !PickOleWindowFinder()) return 0;
    // The buffer is cleared before and after the search, so no window name stays in it between
    // calls.
    std::memset(tPump.buffer, 0, sizeof tPump.buffer);
    HWND found = Enumerate(tPump.finder);
    if (found == 0) {
        if (tPump.bWin95Fallback) {
            found = Enumerate(MatchOleWindowAnsi);
            if (found != 0) {
                tPump.bWin95Fallback = false;
                tPump.finder = MatchOleWindowAnsi;
            }
        } else if (tPump.bNTFallback) {
            found = Enumerate(MatchCompMgrWindow);
            if (found != 0) {
                tPump.bNTFallback = false;
                tPump.finder = MatchCompMgrWindow;
            }
        }
    }
    std::memset(tPump.buffer, 0, sizeof tPump.buffer);
    return found;
}

void DrainOleWindow(HWND hWnd, bool bYield) {
    const UINT flags = PM_REMOVE | (bYield ? 0 : PM_NOYIELD);
    // With no window, messages of every window of the thread from WM_USER up to the upper bound
    // are drained. With a window, all of its messages are drained.
    const UINT first = hWnd != 0 ? 0 : WM_USER;
    const UINT last = hWnd != 0 ? 0 : 0x7FFF;
    MSG msg;
    while (PeekMessage(&msg, hWnd, first, last, flags)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}
