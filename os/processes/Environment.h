#pragma once
// The environment that programs on the machine see: computed from the machine (its OS kind,
// folders and user), with the process's own changes on top.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/machine/Machine.h"
#include "os/types/WinTypes.h"

namespace win {

// The variables Windows sets for the machine's user, in a stable order.
std::vector<std::pair<std::string, std::string>> MachineEnvironment(const Machine& machine);

// A variable of the current machine's environment (names ignore case); nullopt when unset.
std::optional<std::string> EnvironmentValue(const std::string& name);

// The length without the NUL, or the size needed when the buffer is too small; 0 and
// ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size);
// Changes the variable for this process only; a null value removes it.
BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value);
// Replaces every %NAME% that names a set variable; others stay as written. Returns the size
// needed with the NUL (also when the buffer is too small, then nothing is written).
DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR buffer, DWORD size);

// The text with its %NAME% references expanded.
std::string ExpandEnvironmentText(const std::string& text);

}  // namespace win
