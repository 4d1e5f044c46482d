// A window's procedure, text, class name, visibility and place.
#include <algorithm>
#include <cstring>

#include "os/Threads.h"
#include "os/WinError.h"
#include "os/WindowServer.h"
#include "os/WindowTable.h"

namespace win {

// Reads one field of the window's record under the windows lock. An unknown index gives 0 with
// ERROR_INVALID_PARAMETER; a field that holds 0 also gives 0 but leaves the last error as it was.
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

// Swaps one field and returns its previous value. GWL_HINSTANCE and GWL_HWNDPARENT can be read but
// not written here, and fall to the default error.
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
            // A null procedure is refused and the old one kept.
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

// Default handling keeps the text in the record; WM_CLOSE destroys the window, and every other
// message returns 0.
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
            // Copies at most wParam - 1 characters and always ends the buffer with a nul: title
            // "Hello" into a 4-byte buffer gives "Hel" and returns 3.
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
    // On the window's own thread the text goes through WM_GETTEXT, so a subclassed procedure can
    // answer it.
    if (window->threadId == GetCurrentThreadId())
        return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
    // A window of another thread: read the stored text instead of waiting for that thread.
    std::lock_guard lock(gWindowsMutex);
    // Same truncation as WM_GETTEXT: a size of 1 copies nothing and returns 0 with an empty
    // string.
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

// Asks for the length first and sizes the buffer one larger for the nul. The second call may copy
// fewer characters if the text shrank meanwhile, and the string is cut to what was copied.
std::string WindowText(HWND hwnd) {
    const int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

// Only local windows take text here, and a null text is sent as an empty string.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsLocalWindow(hwnd)) {
        SetLastInvalidWindow();
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0 ? TRUE
                                                                                                        : FALSE;
}

// An unknown window leaves an empty, nul-ended buffer and 0, with the last error set by
// WindowClassName.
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

// Every command but SW_HIDE shows the window. Returns whether it was visible before, and sends
// WM_SHOWWINDOW only when that changes, after the lock is released so the procedure may call back
// in.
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

// Visible only when the window and each ancestor up to the top are visible; a missing window on
// the way counts as hidden.
BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard lock(gWindowsMutex);
    while (hwnd != 0) {
        const auto it = gWindows.find(hwnd);
        if (it == gWindows.end() || !it->second->visible) return FALSE;
        hwnd = it->second->parent;
    }
    return TRUE;
}

// The z-order handle is ignored. A move keeps the size, and a resize keeps the new top-left: from
// (10,10,110,60), x=20 and y=30 with SWP_NOSIZE give (20,30,120,80) and send WM_MOVE only.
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
    // Messages go out after the lock is released; coordinates are packed as 16-bit words, so -1
    // arrives as 0xFFFF.
    if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    if (sized)
        SendMessage(hwnd, WM_SIZE, 0,
                    MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
    // Showing or hiding comes last, after any WM_MOVE and WM_SIZE.
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOW);
    if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// The repaint flag is ignored.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER);
}

// The record holds a rectangle relative to the parent; adding each ancestor's left and top gives
// screen coordinates. A child at (5,5,25,15) in a top-level parent at (100,50,...) gives
// (105,55,125,65).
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

// The client area is the whole window size with its origin at 0,0; no frame or caption is taken
// off.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    RECT r;
    if (rect == nullptr || !GetWindowRect(hwnd, &r)) return FALSE;
    *rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

}  // namespace win
