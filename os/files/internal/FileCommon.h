#pragma once
// What the file services share: finding the host path behind a Windows path without following
// symlinks, and turning host failures into Windows error codes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/files/FileDescriptor.h"
#include "os/machine/Machine.h"
#include "os/types/WinTypes.h"

namespace win {

// The names below the root of a Windows path on drive C:, in order ("C:\\" has none); nullopt
// with `error` set for a malformed path or one on another drive (ERROR_PATH_NOT_FOUND) or a name
// Windows could not hold (ERROR_INVALID_NAME).
std::optional<std::vector<std::string>> MachinePathParts(std::string_view windowsPath, DWORD& error);

// The host path of a Windows path on `machine`: the walk of ReachMachinePlace, the folder let go,
// for a caller that wants the name only (its attributes, its long or short form, a folder to list);
// a call that acts on the file acts in the folder ReachMachinePlace holds.
// Folders on the way must exist and be real folders (a link on the way is not followed:
// ERROR_ACCESS_DENIED); the last component may be missing unless `mustExist` (ERROR_FILE_NOT_FOUND).
// A name Windows could not hold gives ERROR_INVALID_NAME. On failure `error` is set and nullopt
// returned. `lastStat`, when given, receives the lstat of the last component when it exists, so the
// caller need not look the path up again.
std::optional<std::filesystem::path> ResolveFilePath(const Machine& machine, std::string_view windowsPath,
                                                     bool mustExist, DWORD& error,
                                                     std::optional<struct stat>* lastStat = nullptr);

// Drive C: of `machine` opened once (O_PATH): every open below it starts from it, and only the
// names below it are looked up again. Held for the current machine only.
std::shared_ptr<const FileDescriptor> DriveCDescriptor(const Machine& machine);

// Opens (O_PATH) the folder `hostFolder`, drive C: of `machine` or a real folder below it, in a way
// that follows no link on the way and cannot leave drive C:; the caller closes it. -1 with errno
// set otherwise (ELOOP or EXDEV for a link or a place outside, ENOENT, ENOTDIR). Changing the
// machine below this folder through it (openat, unlinkat, fstatat) then never lands outside,
// whatever is swapped in on the way meanwhile.
int OpenMachineFolder(const Machine& machine, const std::filesystem::path& hostFolder);

// The folder `folder` held open (O_PATH or not) opened again for reading its names (O_RDONLY |
// O_DIRECTORY), whatever is at its path now; the caller closes it. -1 with errno set.
int OpenHeldFolderToList(int folder);

// The machine folder `hostFolder` reached as OpenMachineFolder reaches it, opened for reading its
// names: a folder through a link is never listed. -1 with errno set (ELOOP or EXDEV for a link or
// a place outside).
int OpenMachineFolderToList(const Machine& machine, const std::filesystem::path& hostFolder);

// The names of a folder read from a descriptor opened to list it (OpenHeldFolderToList), which it
// owns: closed when it goes, whatever happens in between. A failed open (-1) lists nothing.
class FolderEntries {
public:
    explicit FolderEntries(int fd) : dir_(fd < 0 ? nullptr : ::fdopendir(fd)) {
        if (fd >= 0 && dir_ == nullptr) ::close(fd);
    }
    ~FolderEntries() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;
    bool Open() const { return dir_ != nullptr; }
    int Fd() const { return ::dirfd(dir_); }
    // The next entry, "." and ".." among them; nullptr at the end.
    const dirent* Next() { return ::readdir(dir_); }
    // The names left, without "." and "..".
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        while (const dirent* entry = Next()) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        return names;
    }

private:
    DIR* dir_;
};

// A machine file's place reached from drive C: one folder at a time, each held open without a
// link: the folder that holds it (O_PATH), the name it has there (as on disk when it exists, else
// as given) and what is there now (exists false: nothing).
struct ReachedPlace {
    FileDescriptor folder{-1};
    std::string name;
    std::filesystem::path host;
    bool exists = false;
    struct stat info {};
};

// Reaches the place of `windowsPath` (not drive C: itself): the one walk of the machine's files,
// which ResolveFilePath lets go of the folder. A link anywhere on the way refuses
// (ERROR_ACCESS_DENIED), a missing folder on the way gives ERROR_PATH_NOT_FOUND unless
// `makeFolders` makes it (private), and so do a file in a folder's place and a path off the
// machine. A link at the end is reached (S_ISLNK in info): the caller refuses it. nullopt with the
// last error set on failure. With `exact` every name is taken exactly as written: no search by case
// or short name, so a name that is gone reaches nothing rather than a twin differing in case.
std::optional<ReachedPlace> ReachMachinePlace(const Machine& machine, std::string_view windowsPath,
                                             bool makeFolders = false, bool exact = false);

// Claims a new temporary ".NAME.tmp-PID-N" in the open folder `folder` beside `name` (O_EXCL, never
// a link), opened with `access` (for writing unless told) with `mode` and the umask; -1 with errno set.
int CreateTempAt(int folder, const std::string& name, std::string& tempName, mode_t mode, int access = O_WRONLY);

// The Windows code for a failed host call's errno.
DWORD ErrorFromErrno(int error);

// Sets the last error and gives FALSE, the usual way out of a failed call.
BOOL FailWith(DWORD error);

FILETIME FileTimeFromUnix(const struct timespec& time);

// Copies `text` into a caller's buffer of `size` characters, as Windows does: the length without
// the NUL when it fits, else the size needed with the NUL (and nothing written).
DWORD CopyToBuffer(const std::string& text, LPSTR buffer, DWORD size);

}  // namespace win
