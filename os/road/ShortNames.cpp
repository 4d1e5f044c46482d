#include "os/road/ShortNames.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "os/road/FileDescriptor.h"
#include "os/road/internal/Road.h"
#include "os/machine/Machine.h"
#include "os/types/Text.h"

namespace win {

namespace fs = std::filesystem;

namespace {

constexpr auto kValidShortChars = [] {
    std::array<bool, 256> valid{};
    for (int code = 33; code < 127; ++code) valid[code] = true;
    for (const char c : std::string_view("\"*+,/:;<=>?[\\]|.")) valid[static_cast<unsigned char>(c)] = false;
    return valid;
}();

bool IsValidShortChar(char c) { return kValidShortChars[static_cast<unsigned char>(c)]; }

// A name that is already 8.3 (upper case letters only) is its own short name.
bool IsAlreadyShort(std::string_view name) {
    const auto dot = name.find('.');
    const auto base = name.substr(0, dot);
    const auto ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (ext.find('.') != std::string_view::npos) return false;
    for (const char c : name) {
        if (c == '.') continue;
        if (!IsValidShortChar(c) || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

// What a short name keeps of a long one: the first six characters of its stem that a short name
// may hold ("_" when none), the first three of its extension, upper case.
struct ShortParts {
    char stem[6];
    std::size_t stemLength = 0;
    char ext[3];
    std::size_t extLength = 0;

    // The parts packed in one number, seven bits a character: names sharing it share a rank count.
    std::uint64_t Key() const {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < 6; ++i) key = key << 7 | (i < stemLength ? static_cast<unsigned char>(stem[i]) : 0u);
        for (std::size_t i = 0; i < 3; ++i) key = key << 7 | (i < extLength ? static_cast<unsigned char>(ext[i]) : 0u);
        return key;
    }
};

ShortParts PartsOf(std::string_view name) {
    const auto lastDot = name.rfind('.');
    std::string_view base = name;
    std::string_view extension;
    if (lastDot != std::string_view::npos && lastDot != 0) {
        base = name.substr(0, lastDot);
        extension = name.substr(lastDot + 1);
    }
    ShortParts parts;
    for (const char c : base) {
        if (parts.stemLength == 6) break;
        if (IsValidShortChar(c)) parts.stem[parts.stemLength++] = ToUpperAscii(c);
    }
    if (parts.stemLength == 0) parts.stem[parts.stemLength++] = '_';
    for (const char c : extension) {
        if (parts.extLength == 3) break;
        if (IsValidShortChar(c)) parts.ext[parts.extLength++] = ToUpperAscii(c);
    }
    return parts;
}

// In the order listings give names: without regard to case, then (names differing in case only)
// by their bytes, so every listing ranks them alike. One pass over the two names: bytes alike need
// no change of case, and a sort of a large folder makes millions of these comparisons.
bool ListedBefore(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    int bytes = 0;  // the first difference of bytes that is one of case only
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const auto ua = static_cast<unsigned char>(ToUpperAscii(a[i]));
        const auto ub = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (ua != ub) return ua < ub;
        if (bytes == 0) bytes = static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return bytes < 0;
}

}  // namespace

// Read with readdir itself: a directory_iterator builds a full path object for every entry, which
// cost more than the listing in folders of many files.
FolderNames::FolderNames(const fs::path& hostFolder, std::size_t limit, const LeftOut& leftOut, bool foldersOnly,
                         bool sorted)
    : FolderNames(FileDescriptor(OpenMachineFolder(CurrentMachine(), hostFolder)).Get(), limit, leftOut, foldersOnly,
                  sorted) {}

FolderNames::FolderNames(int heldFolder, std::size_t limit, const LeftOut& leftOut, bool foldersOnly, bool sorted) {
    FolderEntries dir(OpenHeldFolderToList(heldFolder));
    if (!dir.Open()) return;
    static_assert(sizeof(dirent::d_name) + 2 <= kBlock, "a name must fit in one block");
    static_assert(sizeof(dirent::d_name) <= 256, "a name's length must fit in its length byte");
    const bool limited = limit != kAll;
    // A limited listing places its names as it reads them and, at a quarter over the limit, keeps
    // the first: it holds little more than it hands out.
    const std::size_t room = limited ? limit + limit / 4 + 1 : 0;
    if (limited) starts_.reserve(room);
    while (const dirent* entry = dir.Next()) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (foldersOnly && entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        if (leftOut && leftOut(name)) continue;
        const std::uint32_t start = Append(name, entry->d_type);
        if (start == kFull) break;
        if (!limited) continue;
        starts_.push_back(start);
        if (starts_.size() == room) KeepFirst(limit);
    }
    if (!limited) {
        std::size_t count = 0;
        for (std::size_t block = 0; block < blocks_.size(); ++block)
            for (std::uint32_t at = 0; at < used_[block]; at += static_cast<unsigned char>(blocks_[block][at]) + 2u) ++count;
        starts_.reserve(count);
        for (std::size_t block = 0; block < blocks_.size(); ++block)
            for (std::uint32_t at = 0; at < used_[block]; at += static_cast<unsigned char>(blocks_[block][at]) + 2u)
                starts_.push_back(static_cast<std::uint32_t>(block << kBlockBits) | at);
    } else if (starts_.size() > limit) {
        KeepFirst(limit);
    }
    if (sorted || limited) SortStarts();
}

// Each name is sorted by a key of its first sixteen bytes in upper case, and only names alike there
// are compared whole: a sort of a large folder makes a hundred thousand comparisons, most of them
// then one of two numbers. Names shorter than the key end in zeros, which sorts a name before the
// longer names it begins, as ListedBefore does.
namespace {

// Eight bytes of a name as one number that orders as their upper case does, the first byte
// highest: the ASCII letters of all eight are raised at once, every other byte left as it is.
std::uint64_t UpperKeyOf(const unsigned char* bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
    const std::uint64_t low = word & (0x7F * kOnes);
    // Each byte's high bit: set where its low seven bits are 'a' or above, and 'z' or above 'z'.
    const std::uint64_t fromA = low + (0x80 - 'a') * kOnes;
    const std::uint64_t aboveZ = low + (0x7F - 'z') * kOnes;
    const std::uint64_t lower = fromA & ~aboveZ & ~word & (0x80 * kOnes);
    return word ^ (lower >> 2);
}

}  // namespace

namespace {

// Merges the two ordered halves of [first, last) in place with the help of a buffer that may hold
// far fewer places than either half: halves too long for it are cut at a place both agree on and the
// cut parts turned round, as many times as it takes.
template <typename Less>
void MergeInPlace(std::uint32_t* first, std::uint32_t* middle, std::uint32_t* last, const Less& less,
                  std::uint32_t* buffer, std::size_t room) {
    const auto left = static_cast<std::size_t>(middle - first);
    const auto right = static_cast<std::size_t>(last - middle);
    if (left == 0 || right == 0 || !less(*middle, *(middle - 1))) return;
    if (left <= room) {
        std::copy(first, middle, buffer);
        std::uint32_t* a = buffer;
        std::uint32_t* const aEnd = buffer + left;
        std::uint32_t* b = middle;
        std::uint32_t* out = first;
        while (a != aEnd && b != last) *out++ = less(*b, *a) ? *b++ : *a++;
        std::copy(a, aEnd, out);
        return;
    }
    if (right <= room) {
        std::copy(middle, last, buffer);
        std::uint32_t* a = middle;
        std::uint32_t* b = buffer + right;
        std::uint32_t* out = last;
        while (a != first && b != buffer) *--out = less(*(b - 1), *(a - 1)) ? *--a : *--b;
        std::copy_backward(buffer, b, out);
        return;
    }
    std::uint32_t* leftCut;
    std::uint32_t* rightCut;
    if (left > right) {
        leftCut = first + left / 2;
        rightCut = std::lower_bound(middle, last, *leftCut, less);
    } else {
        rightCut = middle + right / 2;
        leftCut = std::upper_bound(first, middle, *rightCut, less);
    }
    std::uint32_t* const turned = std::rotate(leftCut, middle, rightCut);
    MergeInPlace(first, leftCut, turned, less, buffer, room);
    MergeInPlace(turned, rightCut, last, less, buffer, room);
}

}  // namespace

// Keyed a run of names at a time, the runs then merged by their names in place: keys for a whole
// large folder, or a merge's copy of half of it, would cost more memory than its names. A folder of
// up to a run's names, as most are, is keyed whole.
void FolderNames::SortStarts() {
    struct Keyed {
        std::uint64_t high;
        std::uint64_t low;
        std::uint32_t start;
    };
    constexpr std::size_t kRun = 8192;
    const std::size_t count = starts_.size();
    {
        std::vector<Keyed> keyed;
        keyed.reserve(std::min(count, kRun));
        for (std::size_t first = 0; first < count; first += kRun) {
            const std::size_t last = std::min(count, first + kRun);
            keyed.clear();
            for (std::size_t i = first; i < last; ++i) {
                const std::string_view name = At(starts_[i]);
                unsigned char bytes[16] = {};
                std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), sizeof bytes));
                keyed.push_back({UpperKeyOf(bytes), UpperKeyOf(bytes + 8), starts_[i]});
            }
            std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
                if (a.high != b.high) return a.high < b.high;
                if (a.low != b.low) return a.low < b.low;
                return ListedBefore(At(a.start), At(b.start));
            });
            for (std::size_t i = first; i < last; ++i) starts_[i] = keyed[i - first].start;
        }
    }
    if (count <= kRun) return;
    const auto before = [this](std::uint32_t a, std::uint32_t b) { return ListedBefore(At(a), At(b)); };
    std::vector<std::uint32_t> buffer(kRun);
    std::uint32_t* const all = starts_.data();
    for (std::size_t width = kRun; width < count; width *= 2)
        for (std::size_t first = 0; first + width < count; first += 2 * width)
            MergeInPlace(all + first, all + first + width, all + std::min(count, first + 2 * width), before,
                         buffer.data(), buffer.size());
}

std::uint32_t FolderNames::Append(std::string_view name, unsigned char type) {
    if (blocks_.empty() || used_.back() + name.size() + 2 > kBlock) {
        // Places are 32-bit: a folder whose names alone pass 4 GB is listed in part.
        if (blocks_.size() == (std::size_t{1} << (32 - kBlockBits))) return kFull;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
        used_.push_back(0);
    }
    const std::uint32_t offset = used_.back();
    char* at = blocks_.back().get() + offset;
    at[0] = static_cast<char>(name.size());
    std::memcpy(at + 1, name.data(), name.size());
    at[1 + name.size()] = static_cast<char>(type);
    used_.back() += static_cast<std::uint32_t>(name.size() + 2);
    return static_cast<std::uint32_t>((blocks_.size() - 1) << kBlockBits) | offset;
}

void FolderNames::KeepFirst(std::size_t limit) {
    const auto before = [this](std::uint32_t a, std::uint32_t b) { return ListedBefore(At(a), At(b)); };
    if (starts_.size() > limit) std::nth_element(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(limit), starts_.end(), before);
    starts_.resize(std::min(starts_.size(), limit));
    // The names kept move down over those dropped, taken in the order they lie: a name only ever
    // moves to a place at or before its own, so none is overwritten before it has moved, and no
    // second copy of them is made.
    std::sort(starts_.begin(), starts_.end());
    std::size_t block = 0;
    std::uint32_t used = 0;
    for (std::uint32_t& start : starts_) {
        const std::string_view name = At(start);
        const auto size = static_cast<std::uint32_t>(name.size() + 2);
        if (used + size > kBlock) {
            used_[block++] = used;
            used = 0;
        }
        std::memmove(blocks_[block].get() + used, name.data() - 1, size);
        start = static_cast<std::uint32_t>(block << kBlockBits) | used;
        used += size;
    }
    const std::size_t blocks = starts_.empty() ? 0 : block + 1;
    if (blocks > 0) used_[block] = used;
    blocks_.resize(blocks);
    used_.resize(blocks);
}

std::uint32_t ShortNameRanks::Next(std::string_view name) {
    std::uint32_t rank = 0;
    if (!IsAlreadyShort(name)) rank = ++seen_[PartsOf(name).Key()];
    if (!previous_.empty() && EqualsNoCase(previous_, name)) rank = previousRank_;
    previous_.assign(name);
    previousRank_ = rank;
    return rank;
}

std::string ShortNameWithRank(std::string_view longName, std::uint32_t rank) {
    if (rank == 0) return std::string(longName);
    const ShortParts parts = PartsOf(longName);
    const std::string tail = "~" + std::to_string(rank);
    std::string shortName(parts.stem, std::min(parts.stemLength, tail.size() < 8 ? 8 - tail.size() : 0));
    shortName += tail;
    if (parts.extLength > 0) shortName.append(".").append(parts.ext, parts.extLength);
    return shortName;
}

std::string ShortNameOf(const fs::path& hostFolder, std::string_view longName) {
    if (IsAlreadyShort(longName)) return std::string(longName);
    const FolderNames names(hostFolder);
    ShortNameRanks ranks;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t rank = ranks.Next(names[i]);
        if (EqualsNoCase(names[i], longName)) return ShortNameWithRank(longName, rank);
    }
    // Not in the folder: ranked after every name there.
    return ShortNameWithRank(longName, ranks.Next(longName));
}

bool IsShortForm(std::string_view name) {
    const auto dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    const auto tilde = base.rfind('~');
    if (tilde == std::string_view::npos || tilde + 1 == base.size() || ext.size() > 3) return false;
    // A rank past seven digits leaves no room for the stem.
    if (base.size() > 8 && tilde != 0) return false;
    const auto valid = [](std::string_view part) { return std::all_of(part.begin(), part.end(), IsValidShortChar); };
    const std::string_view digits = base.substr(tilde + 1);
    return valid(base.substr(0, tilde)) && valid(ext) &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> FindByShortName(const fs::path& hostFolder, std::string_view shortName) {
    const FileDescriptor held(OpenMachineFolder(CurrentMachine(), hostFolder));
    return FindByShortName(held.Get(), shortName);
}

std::optional<std::string> FindByShortName(int heldFolder, std::string_view shortName) {
    const FolderNames names(heldFolder);
    ShortNameRanks ranks;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(ShortNameWithRank(names[i], ranks.Next(names[i])), shortName)) return std::string(names[i]);
    return std::nullopt;
}

}  // namespace win
