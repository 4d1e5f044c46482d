#include "program/modules/OS_Version.h"

#include "os/processes/SystemInfo.h"

namespace OS_Version {

namespace {

constexpr win::DWORD kPlatform9x = 1;
constexpr win::DWORD kPlatformNt = 2;
constexpr win::DWORD kPlatformCe = 3;

}  // namespace

win::LONG OSVersionCode() {
    win::OSVERSIONINFO info;
    info.dwOSVersionInfoSize = sizeof(info);
    if (!win::GetVersionEx(&info)) return 9;
    switch (info.dwPlatformId) {
        case kPlatform9x:
            if (info.dwMinorVersion < 10) return 0;
            // The 9x family keeps the version in the high word of the build field: 98 is build 1998.
            if (info.dwMinorVersion == 10) return (info.dwBuildNumber & 0xFFFF) == 1998 ? 1 : 2;
            return 4;
        case kPlatformNt:
            if (info.dwMajorVersion == 3 || info.dwMajorVersion == 4) return 5;
            if (info.dwMajorVersion == 5) return info.dwMinorVersion == 0 ? 6 : 7;
            return 0;
        case kPlatformCe:
            return 8;
        default:
            return 9;
    }
}

}  // namespace OS_Version
