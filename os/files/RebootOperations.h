#pragma once
// What a restart of the machine carries out: the NT family's pending list (MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT) and, on Windows 9x, the "[Rename]" section of WinInit.ini.
#include <string>
#include <vector>

#include "os/machine/Machine.h"
#include "os/types/WinTypes.h"

namespace win {

struct RebootOperationResult {
    std::string source;  // Windows path
    std::string target;  // Windows path; empty for a delete
    bool done = false;
    DWORD error = 0;     // why it was not done
};

// Carries the operations out in the order they were recorded, then empties the list and the
// section (WinInit.ini is rewritten through a temporary file). Operations that fail are reported
// and dropped, as a restart does. Throws std::runtime_error when WinInit.ini cannot be rewritten.
std::vector<RebootOperationResult> ApplyPendingRebootOperations(const Machine& machine);

// Whether a delete of `windowsPath`, or of something below it, waits for the next restart of the
// current machine: what Windows keeps in the session manager's pending list (NT family) and in
// WinInit.ini's "[Rename]" section (Windows 9x). Long and short names alike; nothing is done.
bool IsDeletePendingUntilReboot(const std::string& windowsPath);

}  // namespace win
