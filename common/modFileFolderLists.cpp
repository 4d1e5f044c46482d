/*
 * Lists the entries of folders with the system's find-first/find-next search, returning them as
 * one string in which every full path is preceded by "*". Callers split the string on "*", so its
 * first element is empty. Each lister appends a backslash to the folder string it is passed, and
 * the caller's string keeps it. GetWildPaths expands a path with wildcard segments one segment at
 * a time. It searches each folder found so far with the next segment, then filters the results by
 * name. Non-matching elements are cleared rather than removed, so every step skips empty elements.
 */
#include "common/modFileFolderLists.h"

#include <functional>

#include "common/VBRuntime.h"
#include "common/WildcardMatch.h"
#include "common/modMain.h"
#include "os/files/FileAttributes.h"
#include "os/files/FindFiles.h"
#include "os/types/WinTypes.h"

namespace modFileFolder {
namespace {

void AddTrailingBackslash(std::string& sFolder) {
    if (sFolder.empty() || sFolder.back() != '\\') sFolder += '\\';
}

// Calls `visit` with the name and the attributes of every entry the system's search for
// `sFolder` + `sPattern` gives, "." and ".." left out. The search gives each entry's attributes as
// asking for them by path would, without a look-up by path for each entry of a large folder. A
// folder that cannot be searched, or a search text longer than the ANSI search takes, gives
// nothing. `bFoldersOnly`: the caller wants folders alone, and the search may leave out the plain
// files of a large folder without looking each up (every name, "*.*", only).
void EnumerateEntries(const std::string& sFolder, const std::string& sPattern,
                      const std::function<void(const std::string&, win::DWORD)>& visit, bool bFoldersOnly = false) {
    const std::string search = sFolder + sPattern;
    // A search text of MAX_PATH characters or more ends the listing with no entries.
    if (search.size() >= win::MAX_PATH) return;
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = bFoldersOnly ? win::FindFirstFileEx(search.c_str(), win::FindExInfoBasic, &data,
                                                                 win::FindExSearchLimitToDirectories, nullptr, 0)
                                          : win::FindFirstFile(search.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE || find == nullptr) return;
    struct Closer {
        win::HANDLE h;
        ~Closer() { win::FindClose(h); }
    } closer{find};
    do {
        // The name is built from the whole fixed buffer and then stripped of NULs, so it ends
        // where the found name ends.
        std::string name(data.cFileName, sizeof data.cFileName);
        modMain::StripNulls(name);
        // The empty check also drops a result whose buffer held no name.
        if (name.empty() || name == "." || name == "..") continue;
        visit(name, data.dwFileAttributes);
    } while (win::FindNextFile(find, &data));
}

bool IsFolder(win::DWORD attributes) {
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string NameOf(const std::string& element) {
    const std::size_t slash = element.rfind('\\');
    return slash == std::string::npos ? element : element.substr(slash + 1);
}

void FilterByName(std::vector<std::string>& aList, const std::string& sPattern) {
    for (auto& element : aList)
        if (!element.empty() && !vantrell::WildcardMatch(sPattern, NameOf(element))) element.clear();
}

}  // namespace

bool HasWildcard(std::string_view segment) { return segment.find_first_of("*?") != std::string_view::npos; }

std::string GetAllFilesFolders(std::string& sFolder, bool bNoRecurse, bool bAddFolders) {
    return GetAllFilesFoldersMatching(sFolder, bNoRecurse, bAddFolders, "*.*");
}

std::string GetAllFilesFoldersMatching(std::string& sFolder, bool bNoRecurse, bool bAddFolders,
                                       const std::string& sPattern) {
    if (sFolder.empty()) return "";
    AddTrailingBackslash(sFolder);
    std::string result;
    std::vector<std::string> subFolders;
    EnumerateEntries(sFolder, sPattern, [&](const std::string& name, win::DWORD attributes) {
        if (!IsFolder(attributes)) return;
        if (bAddFolders) result += "*" + sFolder + name;
        subFolders.push_back(name);
    });
    EnumerateEntries(sFolder, sPattern, [&](const std::string& name, win::DWORD) { result += "*" + sFolder + name; });
    if (!bNoRecurse) {
        for (const auto& name : subFolders) {
            std::string sub = sFolder + name + "\\";
            // Deeper levels always use "*.*" and list no folders from their first pass, whatever
            // pattern and flag the caller gave.
            result += GetAllFilesFolders(sub, false, false);
        }
    }
    return result;
}

std::string GetAllSubFolders(std::string& sFolder, bool bNoRecurse) {
    if (sFolder.empty()) return "";
    AddTrailingBackslash(sFolder);
    std::string result;
    std::vector<std::string> subFolders;
    EnumerateEntries(sFolder, "*.*", [&](const std::string& name, win::DWORD attributes) {
        if (!IsFolder(attributes)) return;
        result += "*" + sFolder + name;
        subFolders.push_back(name);
    }, true);
    if (!bNoRecurse) {
        for (const auto& name : subFolders) {
            std::string sub = sFolder + name + "\\";
            result += GetAllSubFolders(sub, false);
        }
    }
    return result;
}

std::string FindWildEntries(std::string& sFolder, const std::string& sPattern, bool bFolders) {
    if (sFolder.empty()) return "";
    AddTrailingBackslash(sFolder);
    std::string result;
    EnumerateEntries(sFolder, sPattern, [&](const std::string& name, win::DWORD attributes) {
        // Keeps folders when bFolders is true and everything else when it is false.
        if (IsFolder(attributes) == bFolders) result += "*" + sFolder + name;
    });
    return result;
}

void FilterStarPattern(std::vector<std::string>& aList, const std::string& sPattern) {
    FilterByName(aList, sPattern);
}

void FilterQueryPattern(std::vector<std::string>& aList, const std::string& sPattern) {
    FilterByName(aList, sPattern);
}

void AppendPathLists(std::vector<std::string>& aDest, const std::vector<std::string>& aSource) {
    if (aDest.empty()) {
        // An empty destination takes a copy of the source.
        aDest = aSource;
        return;
    }
    aDest.insert(aDest.end(), aSource.begin(), aSource.end());
}

std::string GetWildPaths(std::string& sPath, bool bFolders) {
    // Any failure ends the expansion with nothing found; nothing is logged.
    try {
        if (!sPath.empty() && sPath.back() == '\\') sPath.pop_back();
        const std::vector<std::string> segments = VBRuntime::Split(sPath, "\\");
        std::string prefix;
        std::vector<std::string> current;
        bool started = false;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const std::string& segment = segments[i];
            const bool last = i + 1 == segments.size();
            // Leading segments without a wildcard are joined into a prefix without any search. For
            // "C:\Windows\*\x?.dll", the prefix becomes "C:\Windows\" and the first search is for
            // "*".
            if (!HasWildcard(segment) && !started && !last) {
                prefix += segment + "\\";
                continue;
            }
            // Every segment but the last must name folders so the walk can go deeper. The last
            // segment takes bFolders, so in the example "x?.dll" is matched against files.
            const bool wantFolders = last ? bFolders : true;
            std::string found;
            if (current.empty()) {
                // Once a segment has been expanded, an empty list means nothing was found, and the
                // walk ends.
                if (started) return "";
                found = FindWildEntries(prefix, segment, wantFolders);
            } else {
                // Each element is copied, so the backslash FindWildEntries appends does not change
                // `current`. The leading "*" of each element adds empty elements to the split, and
                // these are skipped later.
                for (auto element : current) {
                    if (element.empty()) continue;
                    found += "*" + FindWildEntries(element, segment, wantFolders);
                }
            }
            std::vector<std::string> parts = VBRuntime::Split(found, "*");
            if (segment.find('?') != std::string::npos) {
                FilterQueryPattern(parts, segment);
            } else {
                FilterStarPattern(parts, segment);
            }
            current.clear();
            AppendPathLists(current, parts);
            started = true;
        }
        std::string result;
        bool anyPath = false;
        for (const auto& element : current) {
            result += "*" + element;
            anyPath = anyPath || !element.empty();
        }
        // A list holding only empty elements means nothing matched, and the result is "".
        return anyPath ? result : "";
    } catch (...) {
        return "";
    }
}

}  // namespace modFileFolder
