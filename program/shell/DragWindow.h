#pragma once
#include "os/WinTypes.h"

namespace vantrell::shell {

// Lets the system move a borderless window with the mouse until the button is released.
void DragWindow(win::HWND hWnd);

}  // namespace vantrell::shell
