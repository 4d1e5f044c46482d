#pragma once
// The Windows version and the system folders of the current machine.
#include "os/types/WinTypes.h"

namespace win {

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
using OSVERSIONINFOA = OSVERSIONINFO;
static_assert(sizeof(OSVERSIONINFO) == 148, "callers pass the record's size, 148");

// Fails with ERROR_INSUFFICIENT_BUFFER when dwOSVersionInfoSize is not the record's size.
BOOL GetVersionEx(OSVERSIONINFO* info);

// The usual buffer rule: the length without the NUL, or the size needed when it does not fit.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
// TMP, else TEMP, else the user's profile, else the Windows folder; always with a trailing
// backslash.
DWORD GetTempPath(DWORD size, LPSTR buffer);

// Tests: GetWindowsDirectory, GetSystemDirectory or both answer as a system that cannot tell the
// folder: 0, the buffer left as it was. A machine always knows them, so only a test can ask this.
void SetSystemFoldersUnknownForTesting(bool windowsFolder, bool systemFolder);

}  // namespace win
