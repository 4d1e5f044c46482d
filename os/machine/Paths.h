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

// The host file of a Windows path, for a library that opens files itself by name (Qt's image
// readers, libzip, the dynamic loader). Everything else reaches the machine's files through the
// Windows calls. Found as the machine finds it: without regard to case, a missing part kept as
// given; nullopt for a malformed path or a drive other than C:.
std::optional<std::filesystem::path> PathForLibrary(std::string_view windowsPath);

// The Windows path of a host path inside the current machine's drive C:, nullopt outside it.
std::optional<std::string> WindowsPath(const std::filesystem::path& hostPath);

// The same inside drive C: of `machine`.
std::optional<std::string> WindowsPath(const Machine& machine, const std::filesystem::path& hostPath);

// A name that Windows could not hold: one of \ / : * ? " < > | or a control code 1-31.
bool IsForbiddenName(std::string_view name);

// Looks a name up in a host folder without regard to case; also matches 8.3 short names.
// Returns the name as it is on disk. The folder is reached from drive C: without a link and looked
// in as held open: a folder through a link is never listed (nothing is found in it).
std::optional<std::string> FindEntryNoCase(const std::filesystem::path& hostFolder, std::string_view name);

// The same in the folder held open as `heldFolder` (reached without a link), whose host path is
// `hostFolder`: the one the walks from drive C: look in, folder by folder.
std::optional<std::string> FindEntryNoCase(int heldFolder, const std::filesystem::path& hostFolder,
                                           std::string_view name);

}  // namespace win
