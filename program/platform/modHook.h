#pragma once
// The main movie's player window hook: it keeps the user away from the player's own context
// menu by turning a right click and the context-menu key into a message that does nothing.
#include "os/windows/Windows.h"

namespace vantrell::platform {

// The main movie's player window as the last search found it; 0 when it found none.
extern win::HWND hFlashWnd;

// The first direct child of `form` whose class name contains "macromediaflashplayer" (any
// case), stored in hFlashWnd.
win::HWND FindFlashWindow(win::HWND form);
// bOn: replaces the window procedure and keeps the one replaced. A hook already in place is left
// as it is (installing twice would lose the player's own procedure). Off: puts the kept one back.
void HookFlashWindow(win::HWND hWnd, bool bOn);
win::LRESULT FlashWndProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam);
// Whether the hook is in place.
bool FlashHookInstalled();

}  // namespace vantrell::platform
