/*
 * Drops any mouse capture, then sends a caption press so that the system moves the window.
 */
#include "program/shell/DragWindow.h"

#include "os/Messages.h"
#include "os/Windows.h"

namespace vantrell::shell {

void DragWindow(win::HWND hWnd) {
    win::ReleaseCapture();
    win::SendMessage(hWnd, win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
}

}  // namespace vantrell::shell
