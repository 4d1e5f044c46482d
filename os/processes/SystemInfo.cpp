/*
 * Reports the Windows version and the Windows, system and temporary folders of the current
 * machine, as the Windows calls do. The version comes from a fixed table picked by the machine's
 * OS kind. The folders come from the machine's layout. The temp folder comes from the environment
 * first. Two atomic test switches make the folder calls answer as a system that cannot tell them.
 */
#include "os/processes/SystemInfo.h"

#include <atomic>
#include <cstring>
#include <string>

#include "os/processes/Environment.h"
#include "os/files/internal/FileCommon.h"
#include "os/machine/Machine.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/WinError.h"

namespace win {

namespace {

struct VersionOfKind {
    OsKind kind;
    DWORD major, minor, build, platform;
    const char* csd;
};
// The 9x family puts the build number in the low word and the version in the high word.
constexpr VersionOfKind kVersions[] = {
    {OsKind::Xp, 5, 1, 2600, VER_PLATFORM_WIN32_NT, "Service Pack 2"},
    {OsKind::Win2000, 5, 0, 2195, VER_PLATFORM_WIN32_NT, "Service Pack 4"},
    {OsKind::Nt4, 4, 0, 1381, VER_PLATFORM_WIN32_NT, "Service Pack 6"},
    {OsKind::Win98, 4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS, " "},
    {OsKind::Me, 4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS, " "},
};

// Atomic because a test may set them while other threads call GetWindowsDirectory or
// GetSystemDirectory.
std::atomic<bool> gWindowsFolderUnknown{false};
std::atomic<bool> gSystemFolderUnknown{false};

}  // namespace

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (info == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    // The size field tells which record layout the caller passed; any other value, larger ones
    // included, is refused.
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    const OsKind os = CurrentMachine().Os();
    for (const auto& v : kVersions) {
        if (v.kind != os) continue;
        info->dwMajorVersion = v.major;
        info->dwMinorVersion = v.minor;
        // For Windows 98, 4<<24 | 10<<16 | 1998 gives 0x040A07CE.
        info->dwBuildNumber = v.platform == VER_PLATFORM_WIN32_WINDOWS ? (v.major << 24 | v.minor << 16 | v.build) : v.build;
        info->dwPlatformId = v.platform;
        std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
        // The zeroed field and the size-1 limit keep the text NUL-terminated, even when it is cut.
        std::strncpy(info->szCSDVersion, v.csd, sizeof(info->szCSDVersion) - 1);
        return TRUE;
    }
    // The machine's OS kind has no row in the table, so there is no version to give.
    return FailWith(ERROR_INVALID_FUNCTION);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    if (gWindowsFolderUnknown) return 0;
    return CopyToBuffer(LayoutOf(CurrentMachine()).windows, buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    if (gSystemFolderUnknown) return 0;
    return CopyToBuffer(LayoutOf(CurrentMachine()).system, buffer, size);
}

void SetSystemFoldersUnknownForTesting(bool windowsFolder, bool systemFolder) {
    gWindowsFolderUnknown = windowsFolder;
    gSystemFolderUnknown = systemFolder;
}

DWORD GetTempPath(DWORD size, LPSTR buffer) {
    std::string path;
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
        if (auto value = EnvironmentValue(name); value && !value->empty()) {
            path = *value;
            break;
        }
    }
    if (path.empty()) path = LayoutOf(CurrentMachine()).windows;
    if (path.back() != '\\') path += '\\';
    return CopyToBuffer(path, buffer, size);
}

}  // namespace win
