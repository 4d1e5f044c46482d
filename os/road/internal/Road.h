#pragma once
// The road to the machine's files, for os/ itself and its tests: one walk from drive C: that holds
// each folder on the way open without a link and hands back the held folder and the name as it
// stands on disk; the folder opens that cannot leave drive C:; the look-up of a name by case and
// short form in a held folder; one error for a link on the way (ERROR_ACCESS_DENIED).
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

#include "os/machine/Machine.h"
#include "os/road/FileDescriptor.h"
#include "os/road/Road.h"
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

// The Windows code for a failed host call's errno.
DWORD ErrorFromErrno(int error);

// The host path of a Windows path on the current machine, for a caller that hands a host path on
// (a library, the shell, a watch): the whole path looked at once as written, else the walk with its
// folders let go. Each existing component keeps the case it has on disk (found by case or short
// name); from the first component that is missing, or not a real folder on the way, the rest keeps
// the case given. nullopt for a malformed path or a drive other than C:. `missing`, when given,
// tells whether a component was found missing (nothing is there then).
std::optional<std::filesystem::path> HostPath(std::string_view windowsPath, bool* missing = nullptr);

// The host path of a Windows path with every component as written, found on disk or not (a
// cheap first try before HostPath's search by case). nullopt as for HostPath.
std::optional<std::filesystem::path> WrittenHostPath(std::string_view windowsPath);

// Looks a name up in a host folder without regard to case; also matches 8.3 short names.
// Returns the name as it is on disk. The folder is reached from drive C: without a link and looked
// in as held open: a folder through a link is never listed (nothing is found in it).
std::optional<std::string> FindEntryNoCase(const std::filesystem::path& hostFolder, std::string_view name);

// The same in the folder held open as `heldFolder` (reached without a link), whose host path is
// `hostFolder`: the one the walks from drive C: look in, folder by folder.
std::optional<std::string> FindEntryNoCase(int heldFolder, const std::filesystem::path& hostFolder,
                                           std::string_view name);

}  // namespace win
