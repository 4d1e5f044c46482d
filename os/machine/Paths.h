#pragma once
// Windows paths of the machine and the host paths behind them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win {

class Machine;

// "c:/windows//system32\" -> "C:\windows\system32": one separator, drive letter upper case,
// "." and ".." folded (never above the drive's root), no trailing separator but on the root.
// Returns nullopt for a text that is not an absolute path on a drive.
std::optional<std::string> NormalizeWindowsPath(std::string_view windowsPath);

// The Windows path of a host path inside the current machine's drive C:, nullopt outside it.
std::optional<std::string> WindowsPath(const std::filesystem::path& hostPath);

// The same inside drive C: of `machine`.
std::optional<std::string> WindowsPath(const Machine& machine, const std::filesystem::path& hostPath);

// A name that Windows could not hold: one of \ / : * ? " < > | or a control code 1-31.
bool IsForbiddenName(std::string_view name);

}  // namespace win
