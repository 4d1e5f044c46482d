/*
 * Answers GetUserProfileDirectory from the current machine's layout, ignoring the token; it
 * reports failures through FailWith.
 */
#include "os/shell/UserProfile.h"

#include <cstring>

#include "os/files/internal/FileCommon.h"
#include "os/machine/Machine.h"
#include "os/shell/CsidlFolders.h"
#include "os/types/WinError.h"

namespace win {

BOOL GetUserProfileDirectory(HANDLE, LPSTR profileDir, LPDWORD size) {
    const Machine& machine = CurrentMachine();
    // The Windows 9x check comes first, so there even a null size fails with ERROR_MOD_NOT_FOUND.
    if (machine.Is9x()) return FailWith(ERROR_MOD_NOT_FOUND);
    if (size == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const std::string profile = LayoutOf(machine).userProfile;
    // A 10-character profile needs *size of at least 11. A size of 10, or a null buffer, fails and
    // sets *size to 11.
    if (profileDir == nullptr || *size <= profile.size()) {
        *size = static_cast<DWORD>(profile.size() + 1);
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(profileDir, profile.c_str(), profile.size() + 1);
    *size = static_cast<DWORD>(profile.size() + 1);
    return TRUE;
}

}  // namespace win
