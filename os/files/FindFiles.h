#pragma once
// Directory searches: FindFirstFile / FindNextFile / FindClose.
#include <functional>
#include <memory>
#include <string_view>

#include "os/types/WinTypes.h"

namespace win {

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    char cFileName[MAX_PATH] = {};
    char cAlternateFileName[14] = {};  // the 8.3 name; empty when the long name is already one
    // Our own: the search's look-up of the entry found a plain file, not a link, folder, device
    // or pipe. Its readers then need not look again to tell an empty file from those.
    bool bPlainFile = false;
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;

// `fileName` is a folder and a last segment that may hold DOS wildcards, matched against the
// long and the short names without regard to case. Entries come in name order, "." and ".."
// first in any folder but a drive's root. Names Windows could not hold are not listed.
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND
// when the folder does not exist.
HANDLE FindFirstFile(LPCSTR fileName, WIN32_FIND_DATA* data);

enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0, FindExInfoBasic = 1 };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch = 0, FindExSearchLimitToDirectories = 1 };
constexpr DWORD FIND_FIRST_EX_CASE_SENSITIVE = 0x1;
constexpr DWORD FIND_FIRST_EX_LARGE_FETCH = 0x2;

// FindFirstFile with the same rules for names, links and attributes. FindExInfoBasic leaves
// cAlternateFileName empty (and skips working out the short names where the pattern needs none),
// FIND_FIRST_EX_LARGE_FETCH is accepted; FindExSearchLimitToDirectories is only advice, as on
// Windows: a basic search with it leaves out the entries the folder's read says are plain files
// (or devices, pipes...) without looking them up, and hands out the rest, whatever they are, so a
// caller still checks the attributes. `searchFilter` must be null and case-sensitive searches are not supported
// (ERROR_INVALID_PARAMETER). `findData` points to a WIN32_FIND_DATA.
HANDLE FindFirstFileEx(LPCSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData, FINDEX_SEARCH_OPS searchOp,
                       LPVOID searchFilter, DWORD additionalFlags);
// Our own, for readers that need some entries of a folder only: as FindFirstFileEx with
// FindExInfoBasic of every name ("*" or "*.*"), but the search holds, looks up and hands out only
// the entries (after "." and "..") whose names `wanted` accepts when given, and of those only the
// first `count` in name order, so a folder of many files costs only those. ERROR_FILE_NOT_FOUND when
// none is there (and no "." and ".."); ERROR_INVALID_PARAMETER for any other pattern.
HANDLE FindFirstFileFirstEntries(LPCSTR fileName, WIN32_FIND_DATA* data, DWORD count);
HANDLE FindFirstFileWanted(LPCSTR fileName, WIN32_FIND_DATA* data, const std::function<bool(std::string_view)>& wanted);
// Our own, for readers that need only what kind each entry is: as FindFirstFileEx with
// FindExInfoBasic of every name ("*" or "*.*"), but an entry the folder's read says is a plain file
// or a folder is handed out as that read gave it, without being looked up: its name, and
// FILE_ATTRIBUTE_DIRECTORY for a folder or FILE_ATTRIBUTE_NORMAL with bPlainFile for a plain file
// (no other attribute, size or time). Links, devices, pipes and entries the read does not type are
// looked up and filled as FindExInfoBasic fills them. With a `count`, only the first that many entries
// after "." and "..", as FindFirstFileFirstEntries. ERROR_INVALID_PARAMETER for any other pattern.
HANDLE FindFirstFileKinds(LPCSTR fileName, WIN32_FIND_DATA* data, DWORD count = 0xFFFFFFFFu);
// Our own, for readers that only gather the names of a folder: as FindFirstFileKinds of every
// entry, but after "." and ".." the entries come in the order the folder's read gave them, not in
// name order, which spares sorting a folder of many files.
HANDLE FindFirstFileKindsUnordered(LPCSTR fileName, WIN32_FIND_DATA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// Our own: FindNextFile for a reader that takes every entry of a folder of many. It holds the
// search it was made with, so an entry costs no look-up of the handle under the table's lock; the
// handle is still closed by FindClose. Next answers as FindNextFile does (ERROR_INVALID_HANDLE
// when the handle named no search).
class FindCursor {
public:
    explicit FindCursor(HANDLE find);
    BOOL Next(WIN32_FIND_DATA* data);

private:
    std::shared_ptr<void> search_;
};

}  // namespace win
