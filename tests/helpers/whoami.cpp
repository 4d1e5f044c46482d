// vantrell_whoami: prints GetModuleFileName(nullptr) of itself, or "error N".
#include <cstdio>

#include "os/processes/Processes.h"
#include "os/types/WinError.h"

int main() {
    char path[win::MAX_PATH];
    const win::DWORD length = win::GetModuleFileName(nullptr, path, win::MAX_PATH);
    if (length == 0)
        std::printf("error %u", static_cast<unsigned>(win::GetLastError()));
    else
        std::printf("%s", path);
    return 0;
}
