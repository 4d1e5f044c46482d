#pragma once
// Finds the calling thread's hidden OLE window, through which calls that other threads make on
// this thread's objects arrive, and drains its messages once without waiting for the thread's
// own message loop. Each thread picks its own finder (per-thread module state).
#include "os/types/WinTypes.h"

// The class of the hidden component-manager window that MatchCompMgrWindow looks for when an
// NT-family thread has no OLE window.
inline constexpr const char* kCompMgrWindowClass = "ComponentManagerWndClass";

// Chooses the finder for the calling thread from the Windows version; false when the version
// cannot be read or names no known platform (the next call asks again).
bool PickOleWindowFinder();
// The calling thread's hidden OLE window, or 0.
win::HWND LocateOleWindow();
// Removes, translates and dispatches the waiting messages of `hWnd`, or, for 0, the thread's
// messages from WM_USER to 0x7FFF; PM_NOYIELD unless `bYield`.
void DrainOleWindow(win::HWND hWnd, bool bYield);

// The finders: window-enumeration callbacks that write the accepted window into the HWND whose
// address `lParam` holds; 1 goes on, 0 stops.
win::BOOL MatchOleWindowWide(win::HWND hWnd, win::LPARAM lParam);
win::BOOL MatchOleWindowAnsi(win::HWND hWnd, win::LPARAM lParam);
win::BOOL MatchRpcWindow95(win::HWND hWnd, win::LPARAM lParam);
win::BOOL MatchCompMgrWindow(win::HWND hWnd, win::LPARAM lParam);
