#pragma once
// 8.3 short names, derived deterministically from the folder's long names.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace win {

// The entries of a host folder ("." and ".." left out), sorted without regard to case: the order
// short names are ranked in and listings hand names out in. Held in blocks of text of a fixed size,
// filled as the folder is read: a folder of many files costs little more than its names, and never
// a second copy of them while it is read.
class FolderNames {
public:
    FolderNames() = default;
    static constexpr std::size_t kAll = SIZE_MAX;
    // Names `leftOut` holds are not kept, nor counted against a limit: for a reader that ranks no
    // short names, which are ranked over every name of the folder.
    using LeftOut = std::function<bool(std::string_view)>;
    // Reads the folder once; no names when it cannot be read. With a `limit`, only the first that
    // many names in sorted order, and never many more held while the folder is read.
    // With `foldersOnly`, an entry the read says is neither a folder nor a link is not kept either
    // (a file system that does not say keeps it). Without `sorted` (and without a limit), the names
    // stay in the order the read gave them: for a reader that only gathers them.
    // The machine folder is reached from drive C: without a link: a folder through one has no names.
    explicit FolderNames(const std::filesystem::path& hostFolder, std::size_t limit = kAll,
                         const LeftOut& leftOut = nullptr, bool foldersOnly = false, bool sorted = true);
    // The same of the folder held open as `heldFolder` (reached without a link).
    explicit FolderNames(int heldFolder, std::size_t limit = kAll, const LeftOut& leftOut = nullptr,
                         bool foldersOnly = false, bool sorted = true);

    std::size_t size() const { return starts_.size(); }
    std::string_view operator[](std::size_t index) const { return At(starts_[index]); }
    // The entry's type as the folder's read gave it (DT_REG, DT_DIR, DT_LNK...; DT_UNKNOWN where
    // the file system does not say).
    unsigned char Type(std::size_t index) const { return TypeAt(starts_[index]); }

private:
    static constexpr unsigned kBlockBits = 16;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
    static constexpr std::uint32_t kFull = UINT32_MAX;
    std::string_view At(std::uint32_t start) const {
        const char* at = blocks_[start >> kBlockBits].get() + (start & ((1u << kBlockBits) - 1));
        return std::string_view(at + 1, static_cast<unsigned char>(*at));
    }
    unsigned char TypeAt(std::uint32_t start) const {
        const char* at = blocks_[start >> kBlockBits].get() + (start & ((1u << kBlockBits) - 1));
        return static_cast<unsigned char>(at[1 + static_cast<unsigned char>(*at)]);
    }

    // Stores a name and its type; its place, or kFull when no more names can be placed.
    std::uint32_t Append(std::string_view name, unsigned char type);
    // Puts `starts_` in the order of their names.
    void SortStarts();
    // Keeps the first `limit` names of `starts_` in sorted order, and their text alone.
    void KeepFirst(std::size_t limit);

    // The names, each after a byte of its length and before a byte of its type; a name never spans
    // two blocks.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::uint32_t> used_;    // the bytes used of each block
    std::vector<std::uint32_t> starts_;  // block << kBlockBits | offset of each name, in sorted order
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

// Whether `name` has the form of a short name ShortNameWithRank gives, without regard to case: a
// stem, "~", digits and an extension of at most three characters, at most eight characters before
// the extension (more only for a rank that leaves no room for a stem). No other name can stand
// for another entry's long name.
bool IsShortForm(std::string_view name);

// The long name (as on disk) of the entry whose short name is `shortName`, if any.
std::optional<std::string> FindByShortName(const std::filesystem::path& hostFolder, std::string_view shortName);
// The same in the folder held open as `heldFolder` (reached without a link).
std::optional<std::string> FindByShortName(int heldFolder, std::string_view shortName);

}  // namespace win
