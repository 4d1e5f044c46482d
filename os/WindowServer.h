#pragma once
// Window handles unique across the processes of a machine, and the per-process socket that lets
// another process of the same user send WM_SETTEXT to one of our windows.
#include <functional>
#include <string>

#include "os/WinTypes.h"

namespace win {

// A fresh handle: numbers come in blocks reserved through a counter in the machine's run folder,
// and each block records the process that owns it. `inUse` skips numbers still held in this process.
HWND AllocateWindowHandle(const std::function<bool(HWND)>& inUse);
// Listens on "wnd-<pid>.sock" in the current machine's run folder (no-op without a machine).
void StartWindowServer();
// Further narrows who may send to our windows: called with the peer's process id; nullptr
// accepts every process of the same user.
void SetWindowServerPeerCheck(std::function<bool(long pid)> check);
// Sends WM_SETTEXT (or WM_NULL, to test a handle) to a window of another process and waits for
// its handler. False at once when the handle belongs to no living process or window
// (ERROR_INVALID_WINDOW_HANDLE), or when that process refuses us (ERROR_ACCESS_DENIED).
bool RemoteSendMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::string& text, LRESULT& result);
// A window of this process.
bool IsLocalWindow(HWND hwnd);
// Drops the calling thread's queue and windows; a thread made by CreateThread does this before
// its handle is signalled, so waiters see its windows gone.
void ReleaseThreadWindows();

}  // namespace win
