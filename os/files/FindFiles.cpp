#include "os/files/FindFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/files/internal/DosPattern.h"
#include "os/files/FileAttributes.h"
#include "os/files/internal/FileCommon.h"
#include "os/road/FileDescriptor.h"
#include "os/processes/KernelObject.h"
#include "os/machine/Machine.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/machine/Paths.h"
#include "os/road/ShortNames.h"
#include "os/types/WinError.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// A search keeps the folder's names in blocks and the places of those it picked, and fills
// each entry's data when it is handed out, so a folder of many files costs little more than its
// names while it is listed.
class FileSearch : public KernelObject {
public:
    explicit FileSearch(int folder) : folderHandle(folder) {}
    std::vector<WIN32_FIND_DATA> dotEntries;
    FolderNames names;
    bool pickedAll = true;              // every name is picked: `picked` is not kept
    std::vector<std::uint32_t> picked;  // places in `names`, in order, unless `pickedAll`
    std::vector<std::uint32_t> ranks;   // the short-name rank of each picked name (not kept by basic searches)
    std::unordered_map<std::string, std::uint32_t> stored;
    fs::path host;
    FileDescriptor folderHandle;  // entries are looked up relative to it
    bool kindsOnly = false;       // a plain file or folder as the folder's read typed it is not looked up
    size_t next = 0;

    size_t Count() const { return dotEntries.size() + Picked(); }
    size_t Picked() const { return pickedAll ? names.size() : picked.size(); }
    std::uint32_t PlaceOf(size_t index) const { return pickedAll ? static_cast<std::uint32_t>(index) : picked[index]; }
};

void FillFromStat(WIN32_FIND_DATA& data, const struct stat& st) {
    data.ftCreationTime = FileTimeFromUnix(st.st_mtim);
    data.ftLastAccessTime = FileTimeFromUnix(st.st_atim);
    data.ftLastWriteTime = FileTimeFromUnix(st.st_mtim);
    data.bPlainFile = S_ISREG(st.st_mode);
    if (data.bPlainFile) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFULL);
    }
}

void FillNames(WIN32_FIND_DATA& data, std::string_view name, const std::string& shortName) {
    const size_t length = std::min(name.size(), sizeof(data.cFileName) - 1);
    std::memcpy(data.cFileName, name.data(), length);
    data.cFileName[length] = '\0';
    if (shortName != name) std::strncpy(data.cAlternateFileName, shortName.c_str(), sizeof(data.cAlternateFileName) - 1);
}

// The stored flags found for `key`, if any.
std::optional<std::uint32_t> StoredFor(const std::unordered_map<std::string, std::uint32_t>& stored,
                                       std::string_view key) {
    if (stored.empty()) return std::nullopt;
    const auto it = stored.find(std::string(key));
    return it != stored.end() ? std::optional<std::uint32_t>(it->second) : std::nullopt;
}

// "." and "..": looked up by path, as they are not entries of the listed folder; their flags
// come with the folder's, by full path.
WIN32_FIND_DATA DotEntryData(const fs::path& host, const std::string& name,
                             const std::unordered_map<std::string, std::uint32_t>& stored) {
    WIN32_FIND_DATA data;
    data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    struct stat st {};
    if (lstat(host.c_str(), &st) == 0) {
        bool linkToFolder = false;
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            linkToFolder = stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        }
        data.dwFileAttributes = AttributesFromStat(st, linkToFolder, StoredFor(stored, host.string()));
        FillFromStat(data, st);
    }
    FillNames(data, name, name);
    return data;
}

// An entry of the listed folder: one lstat, relative to the open folder, and the flags read for
// the whole folder at once.
WIN32_FIND_DATA EntryData(int folder, const char* statPath, std::string_view name,
                          const std::string& shortName, const std::unordered_map<std::string, std::uint32_t>& stored) {
    WIN32_FIND_DATA data;
    data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    struct stat st {};
    if (fstatat(folder, statPath, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        bool linkToFolder = false;
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            linkToFolder = fstatat(folder, statPath, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        data.dwFileAttributes = AttributesFromStat(st, linkToFolder, StoredFor(stored, name));
        FillFromStat(data, st);
    }
    FillNames(data, name, shortName);
    return data;
}

// An entry of a kinds-only search that the folder's read typed a plain file or a folder: its kind
// and name alone, written over the whole of `data` where it lies, as a folder of many files hands
// out thousands of these.
void FillKind(WIN32_FIND_DATA& data, std::string_view name, bool folder) {
    data = WIN32_FIND_DATA{};
    data.dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data.bPlainFile = !folder;
    const size_t length = std::min(name.size(), sizeof(data.cFileName) - 1);
    std::memcpy(data.cFileName, name.data(), length);
}

// Entry `index` of the search into `data`: the dots first, then the picked names.
void FillEntry(const FileSearch& search, size_t index, WIN32_FIND_DATA& data) {
    if (index < search.dotEntries.size()) {
        data = search.dotEntries[index];
        return;
    }
    index -= search.dotEntries.size();
    const std::uint32_t place = search.PlaceOf(index);
    const std::string_view name = search.names[place];
    if (search.kindsOnly && (search.names.Type(place) == DT_REG || search.names.Type(place) == DT_DIR)) {
        FillKind(data, name, search.names.Type(place) == DT_DIR);
        return;
    }
    const std::string alternate = search.ranks.empty() ? std::string(name) : ShortNameWithRank(name, search.ranks[index]);
    const int folderFd = search.folderHandle.Get();
    if (folderFd < 0) {
        data = EntryData(AT_FDCWD, (search.host / name).c_str(), name, alternate, search.stored);
        return;
    }
    char statName[256];  // names are stored without a NUL after them
    std::memcpy(statName, name.data(), name.size());
    statName[name.size()] = '\0';
    data = EntryData(folderFd, statName, name, alternate, search.stored);
}

// A pattern every name matches: its search needs no short names.
bool MatchesEveryName(const std::string& pattern) { return pattern == "*" || pattern == "*.*"; }

// `limit`: the names kept at most (FolderNames::kAll for all), of those `wanted` accepts when given;
// either only for a basic search of every name.
// `foldersOnly`: a basic search leaves out what the folder's read says is no folder or link.
// `kindsOnly`: a basic search of every name hands out what the folder's read says is a plain file
// or a folder without looking it up; `unordered`, in the order of that read.
HANDLE StartSearch(LPCSTR fileName, WIN32_FIND_DATA* data, bool basic, size_t limit = FolderNames::kAll,
                   const std::function<bool(std::string_view)>& wanted = nullptr, bool foldersOnly = false,
                   bool kindsOnly = false, bool unordered = false) {
    if (fileName == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = fileName;
    const size_t cut = path.find_last_of("\\/");
    const std::string pattern = cut == std::string::npos ? "" : path.substr(cut + 1);
    if (cut == std::string::npos || pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool everyName = MatchesEveryName(pattern);
    const bool some = limit != FolderNames::kAll || wanted;
    if ((some || kindsOnly) && (!basic || !everyName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const Machine& machine = CurrentMachine();
    std::string folder = path.substr(0, cut);
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    // The folder listed is the one the walk found and held, and its entries are looked up in it: it
    // is never reached again by its path. It lies on the way to what is found: a link there
    // refuses, as on the walk.
    DWORD error = ERROR_PATH_NOT_FOUND;
    std::optional<fs::path> host;
    int held = -1;
    const auto parts = MachinePathParts(folder, error);
    if (parts && parts->empty()) {
        held = fcntl(DriveCDescriptor(machine)->Get(), F_DUPFD_CLOEXEC, 0);
        host = machine.DriveC();
    } else if (parts) {
        if (const auto place = ReachMachinePlace(machine, folder)) {
            error = S_ISLNK(place->info.st_mode) ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
            if (place->exists && S_ISDIR(place->info.st_mode)) {
                held = openat(place->folder.Get(), place->name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (held < 0 && (errno == ELOOP || errno == ENOTDIR)) error = ERROR_ACCESS_DENIED;
                host = place->host;
            }
        } else {
            error = GetLastError();
        }
    }
    if (held < 0) {
        SetLastError(error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_NAME ? error : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FileSearch>(held);
    search->host = *host;
    search->kindsOnly = kindsOnly;
    // What the pattern picks, first: the flags of all of it are then read in one query.
    std::vector<std::pair<fs::path, const char*>> dots;
    if (*host != machine.DriveC()) {
        if (MatchDosPattern(pattern, ".")) dots.emplace_back(*host, ".");
        if (MatchDosPattern(pattern, "..")) dots.emplace_back(host->parent_path(), "..");
    }
    // Short names are ranked over every name of the folder, picked or not.
    // Such a search leaves out the names it does not hand out as it reads them.
    FolderNames::LeftOut leftOut;
    if (some) leftOut = [&wanted](std::string_view name) { return IsForbiddenName(name) || (wanted && !wanted(name)); };
    const bool shortNames = !basic || !everyName;
    // Short names are ranked over every name: a search that works them out keeps every name.
    search->names = FolderNames(search->folderHandle.Get(), limit, leftOut, foldersOnly && !shortNames,
                                !(unordered && kindsOnly && !some));
    ShortNameRanks ranks;
    for (size_t i = 0; i < search->names.size(); ++i) {
        const std::string_view name = search->names[i];
        const std::uint32_t rank = shortNames ? ranks.Next(name) : 0;
        if (IsForbiddenName(name) ||
            (!everyName && !MatchDosPattern(pattern, name) && !MatchDosPattern(pattern, ShortNameWithRank(name, rank)))) {
            if (search->pickedAll) {
                // The first name left out: those before it were all picked.
                search->pickedAll = false;
                search->picked.reserve(i);
                for (size_t before = 0; before < i; ++before) search->picked.push_back(static_cast<std::uint32_t>(before));
            }
            continue;
        }
        if (!search->pickedAll) search->picked.push_back(static_cast<std::uint32_t>(i));
        if (!basic) search->ranks.push_back(rank);
    }
    if (dots.empty() && search->Picked() == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> dotPaths;
    for (const auto& dot : dots) dotPaths.push_back(dot.first.string());
    search->stored = StoredAttributesInFolder(machine, host->string(), dotPaths);
    for (const auto& [dotHost, name] : dots) search->dotEntries.push_back(DotEntryData(dotHost, name, search->stored));
    FillEntry(*search, 0, *data);
    search->next = 1;
    return RegisterHandle(std::move(search));
}

}  // namespace

HANDLE FindFirstFile(LPCSTR fileName, WIN32_FIND_DATA* data) { return StartSearch(fileName, data, false); }

HANDLE FindFirstFileEx(LPCSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData, FINDEX_SEARCH_OPS searchOp,
                       LPVOID searchFilter, DWORD additionalFlags) {
    const bool knownLevel = infoLevel == FindExInfoStandard || infoLevel == FindExInfoBasic;
    const bool knownOp = searchOp == FindExSearchNameMatch || searchOp == FindExSearchLimitToDirectories;
    if (!knownLevel || !knownOp || searchFilter != nullptr || (additionalFlags & ~FIND_FIRST_EX_LARGE_FETCH) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return StartSearch(fileName, static_cast<WIN32_FIND_DATA*>(findData), infoLevel == FindExInfoBasic,
                       FolderNames::kAll, nullptr, searchOp == FindExSearchLimitToDirectories);
}

HANDLE FindFirstFileFirstEntries(LPCSTR fileName, WIN32_FIND_DATA* data, DWORD count) {
    return StartSearch(fileName, data, true, count);
}

HANDLE FindFirstFileWanted(LPCSTR fileName, WIN32_FIND_DATA* data, const std::function<bool(std::string_view)>& wanted) {
    return StartSearch(fileName, data, true, FolderNames::kAll, wanted);
}

HANDLE FindFirstFileKinds(LPCSTR fileName, WIN32_FIND_DATA* data, DWORD count) {
    return StartSearch(fileName, data, true, count == 0xFFFFFFFFu ? FolderNames::kAll : count, nullptr, false, true);
}

HANDLE FindFirstFileKindsUnordered(LPCSTR fileName, WIN32_FIND_DATA* data) {
    return StartSearch(fileName, data, true, FolderNames::kAll, nullptr, false, true, true);
}

namespace {

BOOL NextEntry(FileSearch* search, WIN32_FIND_DATA* data) {
    if (search == nullptr || data == nullptr) return FailWith(ERROR_INVALID_HANDLE);
    if (search->next >= search->Count()) return FailWith(ERROR_NO_MORE_FILES);
    FillEntry(*search, search->next++, *data);
    return TRUE;
}

}  // namespace

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) { return NextEntry(LookupHandleAs<FileSearch>(find).get(), data); }

FindCursor::FindCursor(HANDLE find) : search_(LookupHandleAs<FileSearch>(find)) {}

BOOL FindCursor::Next(WIN32_FIND_DATA* data) { return NextEntry(static_cast<FileSearch*>(search_.get()), data); }

BOOL FindClose(HANDLE find) {
    if (!LookupHandleAs<FileSearch>(find)) return FailWith(ERROR_INVALID_HANDLE);
    return CloseHandle(find);
}

}  // namespace win
