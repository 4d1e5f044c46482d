#include "os/files/ShortNames.h"

#include <dirent.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "os/types/Text.h"

namespace win {

namespace fs = std::filesystem;

namespace {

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

// Read with readdir itself: a directory_iterator builds a full path object for every entry, which
// cost more than the listing in folders of many files.
std::vector<std::string> SortedNames(const fs::path& hostFolder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(hostFolder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            names.emplace_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

std::string ShortNameIn(const std::vector<std::string>& sortedNames, std::string_view longName) {
    if (IsAlreadyShort(longName)) return std::string(longName);
    std::string stem, ext;
    StemAndExtension(longName, stem, ext);
    if (stem.empty()) stem = "_";
    const std::string prefix = stem.substr(0, 6);
    // The tail number is the long name's rank among the folder's names that share the prefix
    // and extension, so the same folder always yields the same short names.
    int rank = 1;
    for (const auto& name : sortedNames) {
        if (EqualsNoCase(name, longName)) break;
        if (IsAlreadyShort(name)) continue;
        std::string otherStem, otherExt;
        StemAndExtension(name, otherStem, otherExt);
        if (otherStem.empty()) otherStem = "_";
        if (otherStem.substr(0, 6) == prefix && otherExt == ext) ++rank;
    }
    std::string tail = "~" + std::to_string(rank);
    std::string shortName = stem.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) shortName += "." + ext;
    return shortName;
}

}  // namespace

std::string ShortNameOf(const fs::path& hostFolder, std::string_view longName) {
    if (IsAlreadyShort(longName)) return std::string(longName);
    return ShortNameIn(SortedNames(hostFolder), longName);
}

std::optional<std::string> FindByShortName(const fs::path& hostFolder, std::string_view shortName) {
    const auto names = SortedNames(hostFolder);
    for (const auto& name : names)
        if (EqualsNoCase(ShortNameIn(names, name), shortName)) return name;
    return std::nullopt;
}

std::vector<std::string> SortedNamesOfFolder(const fs::path& hostFolder) { return SortedNames(hostFolder); }

std::vector<std::pair<std::string, std::string>> ShortNamesOfFolder(const fs::path& hostFolder) {
    const auto names = SortedNames(hostFolder);
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(names.size());
    // Same ranking as ShortNameIn, counted in one pass: the rank is one more than the number of
    // earlier names with the same prefix and extension.
    std::unordered_map<std::string, int> seen;  // "prefix.ext" -> names so far
    int previousRank = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (IsAlreadyShort(name)) {
            out.emplace_back(name, name);
            continue;
        }
        std::string stem, ext;
        StemAndExtension(name, stem, ext);
        if (stem.empty()) stem = "_";
        const std::string key = stem.substr(0, 6) + "." + ext;
        int& count = seen[key];
        int rank = count + 1;
        if (i > 0 && EqualsNoCase(names[i - 1], name)) rank = previousRank;
        ++count;
        previousRank = rank;
        std::string tail = "~" + std::to_string(rank);
        std::string shortName = stem.substr(0, 8 - tail.size()) + tail;
        if (!ext.empty()) shortName += "." + ext;
        out.emplace_back(name, shortName);
    }
    return out;
}

}  // namespace win
