#pragma once
// 8.3 short names, derived deterministically from the folder's long names.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The short name of the entry `longName` of a host folder ("Program Files" -> "PROGRA~1").
std::string ShortNameOf(const std::filesystem::path& hostFolder, std::string_view longName);

// The long name (as on disk) of the entry whose short name is `shortName`, if any.
std::optional<std::string> FindByShortName(const std::filesystem::path& hostFolder, std::string_view shortName);

}  // namespace win
