#pragma once
// Windows paths of the machine and the host paths behind them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// "c:/windows//system32\" -> "C:\windows\system32": one separator, drive letter upper case,
// "." and ".." folded (never above the drive's root), no trailing separator but on the root.
// Returns nullopt for a text that is not an absolute path on a drive.
std::optional<std::string> NormalizeWindowsPath(std::string_view windowsPath);

// The host path of a Windows path on the current machine. Each existing component is matched
// case-insensitively (long or short name) and keeps the case it has on disk; components that do
// not exist yet keep the case given. nullopt for a malformed path or a drive other than C:.
// `missing`, when given, tells whether a component was found missing (nothing is there then).
std::optional<std::filesystem::path> HostPath(std::string_view windowsPath, bool* missing = nullptr);

// The host path of a Windows path with every component as written, found on disk or not (a
// cheap first try before HostPath's search by case). nullopt as for HostPath.
std::optional<std::filesystem::path> WrittenHostPath(std::string_view windowsPath);

// The Windows path of a host path inside the current machine's drive C:, nullopt outside it.
std::optional<std::string> WindowsPath(const std::filesystem::path& hostPath);

// A name that Windows could not hold: one of \ / : * ? " < > | or a control code 1-31.
bool IsForbiddenName(std::string_view name);

// Looks a name up in a host folder without regard to case; also matches 8.3 short names.
// Returns the name as it is on disk.
std::optional<std::string> FindEntryNoCase(const std::filesystem::path& hostFolder, std::string_view name);

}  // namespace win
