#pragma once
// 8.3 short names, derived deterministically from the folder's long names.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// The short name of the entry `longName` of a host folder ("Program Files" -> "PROGRA~1").
std::string ShortNameOf(const std::filesystem::path& hostFolder, std::string_view longName);

// The long name (as on disk) of the entry whose short name is `shortName`, if any.
std::optional<std::string> FindByShortName(const std::filesystem::path& hostFolder, std::string_view shortName);

// Every entry of a host folder with its short name, in the order ShortNameOf ranks them;
// one read of the folder, for listings.
std::vector<std::pair<std::string, std::string>> ShortNamesOfFolder(const std::filesystem::path& hostFolder);

// Every entry of a host folder in the same order, without the short names.
std::vector<std::string> SortedNamesOfFolder(const std::filesystem::path& hostFolder);

}  // namespace win
