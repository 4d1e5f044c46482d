/*
 * Holds the process's window table, which every window function reads and changes under
 * gWindowsMutex. gWindows maps handles to shared records, gTopLevel keeps top-level windows in
 * creation order, and gClasses maps lower-case class names to their class. Records are
 * shared_ptrs, so a caller keeps a window's data after it leaves the table.
 */
#include "os/windows/internal/WindowTable.h"

#include "os/types/WinError.h"
#include "os/windows/WindowServer.h"

namespace win {

std::mutex gWindowsMutex;
std::unordered_map<HWND, std::shared_ptr<Window>> gWindows;
std::vector<HWND> gTopLevel;  // creation order
std::map<std::string, WindowClass> gClasses;  // by lower-case name

// Returns a shared_ptr copy, so the record stays usable after the lock is released or the entry is
// erased.
std::shared_ptr<Window> FindWindowRecord(HWND hwnd) {
    std::lock_guard lock(gWindowsMutex);
    const auto it = gWindows.find(hwnd);
    return it == gWindows.end() ? nullptr : it->second;
}

// Removes every window of the thread in one pass, without sending any message. erase returns the
// next iterator, which keeps the loop valid.
void DropThreadWindows(DWORD threadId) {
    std::lock_guard lock(gWindowsMutex);
    for (auto it = gWindows.begin(); it != gWindows.end();) {
        if (it->second->threadId == threadId) {
            std::erase(gTopLevel, it->first);
            it = gWindows.erase(it);
        } else {
            ++it;
        }
    }
}

// The procedure is read under the lock but called outside it. That lets a window procedure call
// functions that take gWindowsMutex, which is not recursive. An unknown handle yields 0, and a
// null procedure falls back to DefWindowProc.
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

// Walks the parent chain upward, and stops with false at a handle missing from the table.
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

void SetLastInvalidWindow() { SetLastError(ERROR_INVALID_WINDOW_HANDLE); }

bool IsLocalWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

}  // namespace win
