/*
 * Keeps the process-wide table of window classes that CreateWindowEx looks up by lower-case name.
 * The built-in "edit" class is added lazily on first use, and it can never be unregistered.
 */
#include "os/windows/internal/WindowTable.h"
#include "os/types/WinError.h"

namespace win {

// The "edit" entry is inserted only when missing, so calling this before every lookup or
// registration is cheap. It also never replaces a class procedure already stored under that key.
void EnsureBuiltInClasses() {
    // Called with gWindowsMutex held.
    if (gClasses.find("edit") == gClasses.end()) gClasses["edit"] = WindowClass{"Edit", EditWndProc};
}

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || *wc->lpszClassName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(gWindowsMutex);
    EnsureBuiltInClasses();
    // Names are keyed lower-case, so "MyClass" and "MYCLASS" count as duplicates. The stored
    // WindowClass keeps the caller's spelling.
    const std::string key = ToLower(wc->lpszClassName);
    if (gClasses.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    gClasses[key] = WindowClass{wc->lpszClassName, wc->lpfnWndProc};
    // The atom is derived from the table size after insertion: with only "edit" present, the first
    // registration makes the size 2 and returns 0xC002.
    return static_cast<ATOM>(0xC000 + gClasses.size());
}

ATOM RegisterClass(const WNDCLASS* wc) {
    if (wc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only four fields are copied. Every other WNDCLASSEX field keeps its default.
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
    const std::string key = ToLower(className);
    // "edit" is refused before erasing, so the built-in class survives any unregister call.
    if (key == "edit" || gClasses.erase(key) == 0) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
