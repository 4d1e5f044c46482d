#include "program/shell/DragWindow.h"

#include "os/windows/Messages.h"
#include "os/windows/Windows.h"

namespace vantrell::shell {

void DragWindow(win::HWND hWnd) {
    win::ReleaseCapture();
    win::SendMessage(hWnd, win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
}

}  // namespace vantrell::shell
