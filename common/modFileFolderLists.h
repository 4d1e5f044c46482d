#pragma once
// modFileFolder: folder walks and wildcard paths. Lists come back as list texts: "*" before every
// full path ("*C:\A\x.txt*C:\A\Sub"); callers split at "*" and skip empty elements.
#include <string>
#include <string_view>
#include <vector>

namespace modFileFolder {

// Every entry under `sFolder`: its own entries, then the list of each sub-folder in turn. With
// `bAddFolders` the direct sub-folders are listed once more ahead of everything. `sFolder` gets a
// trailing "\" when it lacks one; an empty `sFolder` lists nothing.
std::string GetAllFilesFolders(std::string& sFolder, bool bNoRecurse, bool bAddFolders);
// The same with `sPattern` in place of "*.*" for `sFolder` itself: it picks both the entries
// listed there and the sub-folders walked; the sub-folders' own listings take every entry.
std::string GetAllFilesFoldersMatching(std::string& sFolder, bool bNoRecurse, bool bAddFolders,
                                       const std::string& sPattern);

// Every folder under `sFolder`: its direct sub-folders, then those of each in turn.
std::string GetAllSubFolders(std::string& sFolder, bool bNoRecurse);

// The existing paths that match a path whose segments may hold "*" and "?": inner segments match
// folders, the last one folders (`bFolders`) or files. The path loses one trailing "\". The list
// may hold empty elements; "" when nothing matches.
std::string GetWildPaths(std::string& sPath, bool bFolders);

// A path segment that holds "*" or "?".
bool HasWildcard(std::string_view segment);

// The folders (`bFolders`) or files of `sFolder` that the system's search matches with `sPattern`
// (long and short names).
std::string FindWildEntries(std::string& sFolder, const std::string& sPattern, bool bFolders);

// Empty every element whose name (the text after its last "\") does not match the pattern.
void FilterStarPattern(std::vector<std::string>& aList, const std::string& sPattern);
void FilterQueryPattern(std::vector<std::string>& aList, const std::string& sPattern);

// Appends the source's elements to the destination (a copy when the destination is empty).
void AppendPathLists(std::vector<std::string>& aDest, const std::vector<std::string>& aSource);

}  // namespace modFileFolder
