// The built-in "Edit" class: a text box that reports every WM_SETTEXT to its owner.
#include "os/WindowTable.h"
#include "os/WinError.h"

namespace win {

// Runs the default procedure first so the new text is stored before anyone is told. Only
// WM_SETTEXT on a window found in the table notifies anyone; the default result is returned in
// every case.
LRESULT EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_SETTEXT) return DefWindowProc(hwnd, msg, wParam, lParam);
    const LRESULT result = DefWindowProc(hwnd, msg, wParam, lParam);
    auto window = FindWindowRecord(hwnd);
    if (!window) return result;
    std::function<void(HWND)> handler;
    HWND parent;
    LONG_PTR id;
    {
        // Copies the handler, parent and id under the lock and releases it before notifying. A
        // handler can then call SetEditChangeHandler, which takes the same lock.
        std::lock_guard lock(gWindowsMutex);
        handler = window->changeHandler;
        parent = window->parent;
        id = window->id;
    }
    if (handler) handler(hwnd);
    if (parent != 0) SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), EN_CHANGE), static_cast<LPARAM>(hwnd));
    return result;
}

// An unknown handle sets the invalid-window error and changes nothing. An empty handler turns the
// callback off, because EditWndProc skips empty ones.
void SetEditChangeHandler(HWND edit, std::function<void(HWND)> handler) {
    auto window = FindWindowRecord(edit);
    if (!window) {
        SetLastInvalidWindow();
        return;
    }
    std::lock_guard lock(gWindowsMutex);
    window->changeHandler = std::move(handler);
}

}  // namespace win
