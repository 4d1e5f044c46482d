// os_setattributes MACHINE PATH ATTRIBUTES: sets a file's attributes from another process of the
// machine. Exit code 0 when set, 2 when SetFileAttributes failed, 1 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "os/files/FileAttributes.h"
#include "os/machine/Machine.h"
#include "os/types/WinError.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: os_setattributes MACHINE PATH ATTRIBUTES\n");
        return 1;
    }
    try {
        win::UseMachine(argv[1]);
        const auto attributes = static_cast<win::DWORD>(std::strtoul(argv[3], nullptr, 0));
        if (!win::SetFileAttributes(argv[2], attributes)) {
            std::fprintf(stderr, "SetFileAttributes failed: %u\n", win::GetLastError());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
