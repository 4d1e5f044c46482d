// os_sendtext MACHINE HWND TEXT: sends WM_SETTEXT to a window of another process of the machine.
// Exit code 0 when the window's handler ran and returned nonzero, 2 when the send failed, 3 when
// the window's process refused us, 1 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "os/machine/Machine.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: os_sendtext MACHINE HWND TEXT\n");
        return 1;
    }
    try {
        win::UseMachine(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const auto hwnd = static_cast<win::HWND>(std::strtoul(argv[2], nullptr, 10));
    const auto result = win::SendMessage(hwnd, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(argv[3]));
    if (result == 0) {
        const auto error = win::GetLastError();
        std::fprintf(stderr, "send failed: %u\n", error);
        return error == win::ERROR_ACCESS_DENIED ? 3 : 2;
    }
    return 0;
}
