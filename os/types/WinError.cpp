/*
 * Keeps the last error code per thread, starting at ERROR_SUCCESS.
 */
#include "os/types/WinError.h"

namespace win {

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

}  // namespace win
