#pragma once
// What the file services share beside the road they reach the machine's files by: temporaries,
// the last error, times and the caller's buffers.
#include <fcntl.h>
#include <sys/types.h>

#include <ctime>
#include <string>

#include "os/road/internal/Road.h"
#include "os/types/WinTypes.h"

namespace win {

// Claims a new temporary ".NAME.tmp-PID-N" in the open folder `folder` beside `name` (O_EXCL, never
// a link), opened with `access` (for writing unless told) with `mode` and the umask; -1 with errno set.
int CreateTempAt(int folder, const std::string& name, std::string& tempName, mode_t mode, int access = O_WRONLY);

// Sets the last error and gives FALSE, the usual way out of a failed call.
BOOL FailWith(DWORD error);

FILETIME FileTimeFromUnix(const struct timespec& time);

// Copies `text` into a caller's buffer of `size` characters, as Windows does: the length without
// the NUL when it fits, else the size needed with the NUL (and nothing written).
DWORD CopyToBuffer(const std::string& text, LPSTR buffer, DWORD size);

}  // namespace win
