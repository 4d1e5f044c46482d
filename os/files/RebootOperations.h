#pragma once
// What a restart of the machine carries out: the NT family's pending list (MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT) and, on Windows 9x, the "[Rename]" section of WinInit.ini.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Why a delete the restart would carry out must not be done, given the Windows path of what it
// would delete, by the names it has on disk, and whether that is a folder; nothing when it may.
using RebootDeleteRefusal = std::function<std::optional<std::string>(const std::string& windowsPath, bool folder)>;

// A WinInit.ini "[Rename]" comment, read by this restart alone, that names by its long name, exactly
// as it stood on disk, the file or folder the "NUL=" or "DIRNUL=" line right after it deletes: the
// line holds its short name, a rank among the names sharing its stem, which names the next of them
// once an earlier one is gone. It belongs to that line only when the line's short path is the long
// name's short form; the restart then deletes that exact name or nothing.
inline constexpr std::string_view kWinInitLongName = ";LongName=";

// Carries the operations out in the order they were recorded, taking each off the list, or out of
// the section (WinInit.ini is rewritten through a temporary file), as soon as it is done: a restart
// cut short and run again does only what was left. A delete recorded by the name on disk (the
// pending list's kPendingExactName, the product's own long name in WinInit.ini) takes that exact
// name or nothing. Operations that fail are reported and dropped, as a restart does; so is a delete
// `refusal` refuses (ERROR_ACCESS_DENIED). Throws std::runtime_error when WinInit.ini cannot be
// rewritten.
std::vector<RebootOperationResult> ApplyPendingRebootOperations(const Machine& machine,
                                                                const RebootDeleteRefusal& refusal = nullptr);

// Whether a delete of `windowsPath`, or of something below it, waits for the next restart of the
// current machine: what Windows keeps in the session manager's pending list (NT family) and in
// WinInit.ini's "[Rename]" section (Windows 9x). Long and short names alike; nothing is done.
bool IsDeletePendingUntilReboot(const std::string& windowsPath);

}  // namespace win
