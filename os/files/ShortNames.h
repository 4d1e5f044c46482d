#pragma once
// 8.3 short names, derived deterministically from the folder's long names.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace win {

// The entries of a host folder ("." and ".." left out), sorted without regard to case: the order
// short names are ranked in and listings hand names out in. Held in one block of text, so a
// folder of many files costs little more than its names.
class FolderNames {
public:
    FolderNames() = default;
    // Reads the folder once; no names when it cannot be read.
    explicit FolderNames(const std::filesystem::path& hostFolder);

    std::size_t size() const { return starts_.size(); }
    // The name; its data() is followed by a NUL.
    std::string_view operator[](std::size_t index) const;

private:
    std::string_view At(std::uint32_t start) const;

    std::string text_;                   // the names, each after a byte of its length and before a NUL
    std::vector<std::uint32_t> starts_;  // where each name starts in text_, in sorted order
};

// Ranks the names of a folder, taken in FolderNames' order, for their short names: a name's rank
// is one more than the number of earlier names sharing its short prefix and extension (two names
// differing only in case share one rank).
class ShortNameRanks {
public:
    // The rank of the next name; 0 for a name that is its own short name.
    std::uint32_t Next(std::string_view name);

private:
    std::unordered_map<std::uint64_t, std::uint32_t> seen_;  // short prefix and extension -> names so far
    std::string previous_;
    std::uint32_t previousRank_ = 0;
};

// The short name of `longName` ranked `rank` by ShortNameRanks ("Program Files", 1 -> "PROGRA~1").
std::string ShortNameWithRank(std::string_view longName, std::uint32_t rank);

// The short name of the entry `longName` of a host folder ("Program Files" -> "PROGRA~1").
std::string ShortNameOf(const std::filesystem::path& hostFolder, std::string_view longName);

// The long name (as on disk) of the entry whose short name is `shortName`, if any.
std::optional<std::string> FindByShortName(const std::filesystem::path& hostFolder, std::string_view shortName);

}  // namespace win
