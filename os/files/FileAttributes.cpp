#include "os/files/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "os/files/Files.h"
#include "os/files/internal/FileCommon.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/types/WinError.h"

namespace win {

namespace {

// Flags that live in the database. A folder's read-only flag is kept there too: taking the
// write bit off a Linux folder would stop files being made in it, which Windows does not.
constexpr DWORD kStoredFileFlags = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kStoredFolderFlags = kStoredFileFlags | FILE_ATTRIBUTE_READONLY;

}  // namespace

DWORD HostFileAttributes(const Machine& machine, const std::filesystem::path& hostPath) {
    struct stat st {};
    if (lstat(hostPath.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    bool linkToFolder = false;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        linkToFolder = stat(hostPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    }
    return AttributesFromStat(st, linkToFolder, StoredAttributes(machine, hostPath.string()));
}

DWORD AttributesFromStat(const struct stat& st, bool linkToFolder, std::optional<std::uint32_t> stored) {
    DWORD attributes = 0;
    bool folder = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        folder = linkToFolder;
    }
    if (folder) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (folder) {
        if (stored) attributes |= *stored & kStoredFolderFlags;
    } else {
        // A file nobody set flags on carries the archive flag, as a newly written file does.
        attributes |= stored ? (*stored & kStoredFileFlags) : FILE_ATTRIBUTE_ARCHIVE;
        if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool IsReadOnlyHostFile(const Machine& machine, const std::filesystem::path& hostPath) {
    const DWORD attributes = HostFileAttributes(machine, hostPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

DWORD GetFileAttributes(LPCSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const Machine& machine = CurrentMachine();
    DWORD error = ERROR_SUCCESS;
    std::optional<struct stat> known;
    const auto host = ResolveFilePath(machine, fileName, true, error, &known);
    if (!host) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    // What the walk looked at is the answer; only a link at the end is looked through again.
    const DWORD attributes = known && !S_ISLNK(known->st_mode)
                                 ? AttributesFromStat(*known, false, StoredAttributes(machine, host->string()))
                                 : HostFileAttributes(machine, *host);
    if (attributes == INVALID_FILE_ATTRIBUTES) SetLastError(ErrorFromErrno(errno));
    return attributes;
}

namespace {

BOOL SetNamedFileAttributes(LPCSTR fileName, DWORD attributes, bool exact) {
    if (fileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const Machine& machine = CurrentMachine();
    // Changed by its name in the folder its walk held: a link swapped in on the way leads nowhere else.
    const auto place = ReachMachinePlace(machine, fileName, false, exact);
    if (!place) return FALSE;
    if (!place->exists) return FailWith(ERROR_FILE_NOT_FOUND);
    const struct stat& st = place->info;
    const bool folder = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) {
        const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
        if (fchmodat(place->folder.Get(), place->name.c_str(), mode & 07777, AT_SYMLINK_NOFOLLOW) != 0)
            return FailWith(ErrorFromErrno(errno));
    }
    StoreAttributes(machine, place->host.string(), attributes & (folder ? kStoredFolderFlags : kStoredFileFlags));
    return TRUE;
}

}  // namespace

BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes) { return SetNamedFileAttributes(fileName, attributes, false); }

BOOL SetFileAttributesAsNamed(LPCSTR fileName, DWORD attributes) {
    return SetNamedFileAttributes(fileName, attributes, true);
}

}  // namespace win
