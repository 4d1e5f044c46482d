#pragma once
// modFileFolder: what the removal of a threat's file needs of the system besides deleting it: a
// delete at the next start of Windows 9x, the target of a shortcut, and unregistering a server.
#include <string>

#include "os/types/WinTypes.h"

namespace modFileFolder {

// Windows 9x: adds "NUL=" (a file) or "DIRNUL=" (a folder) and the short path under the
// "[Rename]" section of WinInit.ini in the Windows folder ("WinDir"), creating the file or the
// section when missing. The caller's `sFileName` becomes the short path (empty when the path has
// none). Failures are logged as "DestroyOnReboot" and leave WinInit.ini as it was.
void DestroyOnReboot(std::string& sFileName);

// The path a shortcut file points to, read through the script host's shell object.
std::string GetShortcutTarget(const std::string& sFileName);

// Starts the machine's "<system folder>\regsvr32.exe /s FILE" (or "/s /u FILE") and returns at
// once. Raises run-time error 53 when the tool is missing or cannot be started.
void RegisterComServer(win::LONG hWnd, const std::string& sFileName, bool bRegister);

}  // namespace modFileFolder
