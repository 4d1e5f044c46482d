#pragma once
// The profile folder of the machine's user (userenv).
#include "os/types/WinTypes.h"

namespace win {

// Any token stands for the machine's one user. `size` is in and out: on a buffer too small it
// receives the size needed (NUL included) and the call fails with ERROR_INSUFFICIENT_BUFFER.
// Windows 9x has no userenv: the call fails there with ERROR_MOD_NOT_FOUND.
BOOL GetUserProfileDirectory(HANDLE token, LPSTR profileDir, LPDWORD size);

}  // namespace win
