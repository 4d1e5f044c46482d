// Creating and destroying windows and walking the window tree.
#include <algorithm>

#include "os/windows/internal/MessageQueue.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/WindowServer.h"
#include "os/windows/internal/WindowTable.h"

namespace win {

// The order is WM_DESTROY on this window, then each child's whole subtree, then WM_NCDESTROY, then
// removal from the table. Children are copied under the lock and the lock is released, because
// CallProc and the recursion take it again.
void DestroyTree(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard lock(gWindowsMutex);
        const auto it = gWindows.find(hwnd);
        if (it == gWindows.end()) return;
        children = it->second->children;
    }
    CallProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children) DestroyTree(child);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<Window> window;
    {
        std::lock_guard lock(gWindowsMutex);
        const auto it = gWindows.find(hwnd);
        // Looked up again because a procedure may already have destroyed this window during the
        // messages above.
        if (it == gWindows.end()) return;
        window = it->second;
        gWindows.erase(it);
        std::erase(gTopLevel, hwnd);
        const auto parent = gWindows.find(window->parent);
        // The window is unlinked from its parent's child list, so GetWindow and FindWindowEx no
        // longer see it.
        if (parent != gWindows.end()) std::erase(parent->second->children, hwnd);
    }
    ForgetForegroundWindow(hwnd);
    // Timers of this window are dropped from the owning thread's queue, and SyncFds runs inside
    // the same state change.
    if (auto queue = FindQueue(window->threadId)) {
        ChangeState([&] {
            std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
            queue->SyncFds();
        });
    }
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    if (className == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return 0;
    }
    // The record is built before the handle exists and joins the table only once it is filled in.
    auto window = std::make_shared<Window>();
    {
        std::lock_guard lock(gWindowsMutex);
        EnsureBuiltInClasses();
        // Class names match regardless of case.
        const auto cls = gClasses.find(ToLower(className));
        if (cls == gClasses.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return 0;
        }
        // A non-zero parent must be a window of this process.
        if (parent != 0 && gWindows.find(parent) == gWindows.end()) {
            SetLastInvalidWindow();
            return 0;
        }
        window->className = cls->second.name;
        window->proc = cls->second.proc;
    }
    CurrentQueue();
    // Called without gWindowsMutex held, because the in-use check calls IsLocalWindow, which takes
    // that mutex.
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
    // CW_USEDEFAULT in x resets both x and y to 0. In width it sets 640×480, overriding any height
    // given.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    // For example, x=10, y=20, width=100 and height=50 give {10, 20, 110, 70}.
    window->rect = RECT{x, y, x + width, y + height};
    {
        std::lock_guard lock(gWindowsMutex);
        gWindows[hwnd] = window;
        // Children are appended in creation order, so GW_CHILD returns the oldest child.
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
    // A WM_CREATE result of -1 tears the window down with WM_DESTROY and WM_NCDESTROY, and the
    // call returns 0.
    if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyTree(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Started only after a successful creation. Further calls return at once while the server
    // already runs for the same run folder.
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

// A handle not in this process's table is probed with WM_NULL through its owner's socket. A
// refusal also ends as FALSE with an invalid-handle error.
BOOL IsWindow(HWND hwnd) {
    if (hwnd == 0) return FALSE;
    if (IsLocalWindow(hwnd)) return TRUE;
    LRESULT result = 0;
    if (RemoteSendMessage(hwnd, WM_NULL, 0, "", result)) return TRUE;
    SetLastInvalidWindow();
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return 0;
    }
    return window->parent;
}

// GW_OWNER is always 0. Sibling relations use gTopLevel for top-level windows or the parent's
// child list otherwise, and a vanished parent yields 0.
HWND GetWindow(HWND hwnd, UINT relation) {
    std::lock_guard lock(gWindowsMutex);
    const auto it = gWindows.find(hwnd);
    if (it == gWindows.end()) {
        SetLastInvalidWindow();
        return 0;
    }
    const Window& window = *it->second;
    if (relation == GW_CHILD) return window.children.empty() ? 0 : window.children.front();
    if (relation == GW_OWNER) return 0;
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
        case GW_HWNDNEXT: return pos == siblings->end() || pos + 1 == siblings->end() ? 0 : *(pos + 1);
        // The first sibling has no previous one, so the result is 0.
        case GW_HWNDPREV: return pos == siblings->begin() || pos == siblings->end() ? 0 : *(pos - 1);
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// A childAfter that is not in the list gives 0 without setting an error. Class names compare
// case-insensitively, while titles must match exactly.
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
        if (className != nullptr && ToLower(w.className) != ToLower(className)) continue;
        if (windowName != nullptr && w.title != windowName) continue;
        return *pos;
    }
    return 0;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(0, 0, className, windowName); }

// Only top-level windows are listed. They are gathered under the lock and the callback runs
// without it, so windows destroyed in between are skipped. The result is FALSE only when the
// thread had no top-level windows, even if the callback stopped early.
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

// The walk is depth-first, each child before its own children. For P with children A, B where A
// has child C, the order is A, C, B. The result is TRUE even for an unknown parent.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (proc == nullptr) return FALSE;
    std::vector<HWND> windows;
    {
        std::lock_guard lock(gWindowsMutex);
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

// Only this process's windows are known here, so the process id written is always our own.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    auto window = FindWindowRecord(hwnd);
    if (!window) {
        SetLastInvalidWindow();
        return 0;
    }
    if (processId != nullptr) *processId = GetCurrentProcessId();
    return window->threadId;
}

}  // namespace win
