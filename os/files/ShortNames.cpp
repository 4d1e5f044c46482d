/*
 * Derives 8.3 short names from a folder's long names alone. FolderNames reads the folder once and
 * sorts it without regard to case. ShortNameRanks walks that order, counting names by their first
 * six stem characters and extension, and ShortNameWithRank turns a name and its rank into
 * "STEM~N.EXT". ShortNameOf and FindByShortName rebuild the ranking on each call, so a short name
 * depends on the names sorted before it.
 */
#include "os/files/ShortNames.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "os/types/Text.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// Printable ASCII except the listed marks; the dot is excluded too, as it only separates stem and
// extension.
bool IsValidShortChar(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code <= 32 || code >= 127) return false;
    return std::string_view("\"*+,/:;<=>?[\\]|.").find(c) == std::string_view::npos;
}

// A name that is already 8.3 (upper case letters only) is its own short name.
bool IsAlreadyShort(std::string_view name) {
    const auto dot = name.find('.');
    const auto base = name.substr(0, dot);
    const auto ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // A stem of one to eight characters and an extension of up to three, split at the first dot; a
    // second dot or any lower case letter makes the name need a short form.
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (ext.find('.') != std::string_view::npos) return false;
    for (const char c : name) {
        if (c == '.') continue;
        if (!IsValidShortChar(c) || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

void StemAndExtension(std::string_view name, std::string& stem, std::string& ext) {
    const auto lastDot = name.rfind('.');
    std::string_view base = name;
    std::string_view extension;
    // A leading dot starts no extension, so ".profile" is all stem; "my.file.txt" gives stem
    // "MYFILE" and extension "TXT", invalid characters dropped.
    if (lastDot != std::string_view::npos && lastDot != 0) {
        base = name.substr(0, lastDot);
        extension = name.substr(lastDot + 1);
    }
    stem.clear();
    ext.clear();
    for (const char c : base)
        if (IsValidShortChar(c)) stem += ToUpperAscii(c);
    for (const char c : extension) {
        if (ext.size() == 3) break;
        if (IsValidShortChar(c)) ext += ToUpperAscii(c);
    }
}

std::string PrefixKey(std::string_view name) {
    std::string stem, ext;
    StemAndExtension(name, stem, ext);
    if (stem.empty()) stem = "_";
    // Names sharing this key compete for the same "~N": "Program Files" and "Programs" both give
    // "PROGRA.".
    return stem.substr(0, 6) + "." + ext;
}

}  // namespace

// Read with readdir itself: a directory_iterator builds a full path object for every entry, which
// cost more than the listing in folders of many files.
FolderNames::FolderNames(const fs::path& hostFolder) {
    DIR* dir = ::opendir(hostFolder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const std::size_t length = std::strlen(name);
        // Offsets are 32-bit: a folder whose names alone pass 4 GB is listed in part.
        if (text_.size() + length + 1 > 0xFFFFFFFFu) break;
        starts_.push_back(static_cast<std::uint32_t>(text_.size()));
        text_.append(name, length + 1);
    }
    ::closedir(dir);
    // Names differing in case only come in byte order, so every listing ranks them alike.
    std::sort(starts_.begin(), starts_.end(), [this](std::uint32_t a, std::uint32_t b) {
        const std::string_view left(text_.data() + a), right(text_.data() + b);
        const int order = CompareNoCase(left, right);
        return order != 0 ? order < 0 : left < right;
    });
    text_.shrink_to_fit();
    starts_.shrink_to_fit();
}

std::string_view FolderNames::operator[](std::size_t index) const { return std::string_view(text_.data() + starts_[index]); }

std::uint32_t ShortNameRanks::Next(std::string_view name) {
    std::uint32_t rank = 0;
    if (!IsAlreadyShort(name)) rank = ++seen_[PrefixKey(name)];
    // A name differing from the one before only in case takes its rank, though its key's counter
    // was still raised.
    if (!previous_.empty() && EqualsNoCase(previous_, name)) rank = previousRank_;
    previous_.assign(name);
    previousRank_ = rank;
    return rank;
}

std::string ShortNameWithRank(std::string_view longName, std::uint32_t rank) {
    if (rank == 0) return std::string(longName);
    std::string stem, ext;
    StemAndExtension(longName, stem, ext);
    if (stem.empty()) stem = "_";
    const std::string tail = "~" + std::to_string(rank);
    // The tail takes room from the stem: rank 1 leaves six characters ("PROGRA~1"), rank 10 five
    // ("PROGR~10").
    std::string shortName = stem.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) shortName += "." + ext;
    return shortName;
}

std::string ShortNameOf(const fs::path& hostFolder, std::string_view longName) {
    if (IsAlreadyShort(longName)) return std::string(longName);
    const FolderNames names(hostFolder);
    ShortNameRanks ranks;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t rank = ranks.Next(names[i]);
        // Every name before the match passes through Next, since each may raise the count of its
        // key.
        if (EqualsNoCase(names[i], longName)) return ShortNameWithRank(longName, rank);
    }
    // Not in the folder: ranked after every name there.
    return ShortNameWithRank(longName, ranks.Next(longName));
}

std::optional<std::string> FindByShortName(const fs::path& hostFolder, std::string_view shortName) {
    const FolderNames names(hostFolder);
    ShortNameRanks ranks;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(ShortNameWithRank(names[i], ranks.Next(names[i])), shortName)) return std::string(names[i]);
    return std::nullopt;
}

}  // namespace win
