// The screen, the cursor and the foreground window.
#include <algorithm>
#include <mutex>

#include "os/WinError.h"
#include "os/WindowServer.h"
#include "os/WindowTable.h"

namespace win {

namespace {

// Guards the screen size, the cursor and the foreground window below; each function here holds it
// for its whole read or write.
std::mutex gMiscMutex;
int gScreenWidth = 1024;
int gScreenHeight = 768;
POINT gCursor;
HWND gForeground = 0;

}  // namespace

// Clears the foreground only when it is this window, so a foreground window set by a later call is
// kept.
void ForgetForegroundWindow(HWND hwnd) {
    std::lock_guard lock(gMiscMutex);
    if (gForeground == hwnd) gForeground = 0;
}

int GetSystemMetrics(int index) {
    std::lock_guard lock(gMiscMutex);
    switch (index) {
        case SM_CXSCREEN: return gScreenWidth;
        case SM_CYSCREEN: return gScreenHeight;
        case SM_CXFULLSCREEN: return gScreenWidth;
        // The full-screen height takes the 19-pixel caption and a further 30 off the screen
        // height: 768 gives 719.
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
    // Keeps the cursor on screen: at 1024 by 768, SetCursorPos(2000, -5) stores (1023, 0).
    gCursor = POINT{std::clamp(x, 0, gScreenWidth - 1), std::clamp(y, 0, gScreenHeight - 1)};
    return TRUE;
}

// Only a window of this process can become the foreground one.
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

BOOL ReleaseCapture() { return TRUE; }

}  // namespace win
