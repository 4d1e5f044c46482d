#pragma once
// The host paths behind the machine's Windows paths: for os/ itself and its tests. Product code
// reaches files through the Windows calls, and hands a library a file through PathForLibrary.
#include <filesystem>
#include <optional>
#include <string_view>

namespace win {

// The host path of a Windows path on the current machine. Each existing component is matched
// case-insensitively (long or short name) and keeps the case it has on disk; components that do
// not exist yet keep the case given. nullopt for a malformed path or a drive other than C:.
// `missing`, when given, tells whether a component was found missing (nothing is there then).
std::optional<std::filesystem::path> HostPath(std::string_view windowsPath, bool* missing = nullptr);

// The host path of a Windows path with every component as written, found on disk or not (a
// cheap first try before HostPath's search by case). nullopt as for HostPath.
std::optional<std::filesystem::path> WrittenHostPath(std::string_view windowsPath);

}  // namespace win
