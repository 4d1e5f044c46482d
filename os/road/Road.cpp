#include "os/road/internal/Road.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/road/ShortNames.h"
#include "os/road/internal/FolderNameCache.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win {

namespace fs = std::filesystem;

std::optional<std::vector<std::string>> MachinePathParts(std::string_view windowsPath, DWORD& error) {
    if (windowsPath.find('\0') != std::string_view::npos) {
        // The host would see a shorter path than the caller named.
        error = ERROR_INVALID_NAME;
        return std::nullopt;
    }
    const auto normal = NormalizeWindowsPath(windowsPath);
    if (!normal) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    if ((*normal)[0] != 'C') {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (auto& part : Split(std::string_view(*normal).substr(3), '\\')) {
        if (part.empty()) continue;
        if (IsForbiddenName(part)) {
            error = ERROR_INVALID_NAME;
            return std::nullopt;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

namespace {

constexpr int kHeldFolder = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The Windows error for `name` in `folder` that could not be opened as a folder on the way: a link
// there (or swapped in) refuses, a file there or nothing at all is a path not found.
DWORD RefusedOnTheWay(int folder, const std::string& name, int error) {
    if (error == ENOTDIR) {
        // A link opened without being followed is not a folder either: only a look tells them apart.
        struct stat st {};
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return ERROR_ACCESS_DENIED;
        return ERROR_PATH_NOT_FOUND;
    }
    if (error == ELOOP || error == EXDEV) return ERROR_ACCESS_DENIED;
    if (error == ENOENT) return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(error);
}

// Where a walk stopped: the host path of the folders it held, and the index of the name it could
// not take.
struct WalkStop {
    fs::path host;
    size_t at = 0;
};

// The one walk from drive C: to the place of `parts` (at least one name). Each folder on the way is
// opened as written first (the one open answers whether a real folder is there), looked for by case
// and short name only when nothing is there as written, and held open; the last name is looked at
// in the last folder held. With `holdFolder` the place keeps that folder, else it is closed; without
// it a name found by case is taken as the search found it, not looked at again (`looked` false).
// `stop`, when given, receives where a failed walk stopped.
std::optional<ReachedPlace> Walk(const Machine& machine, const std::vector<std::string>& parts, bool makeFolders,
                                 bool exact, bool holdFolder, DWORD& error, bool* looked = nullptr,
                                 WalkStop* stop = nullptr) {
    const auto drive = DriveCDescriptor(machine);
    if (drive->Get() < 0) {
        error = ErrorFromErrno(errno);
        if (stop != nullptr) *stop = WalkStop{machine.DriveC(), 0};
        return std::nullopt;
    }
    FileDescriptor below(-1);  // the folder held below drive C:, once the walk is there
    int folder = drive->Get();
    fs::path host = machine.DriveC();
    const auto stopAt = [&](size_t at) {
        if (stop != nullptr) *stop = WalkStop{host, at};
    };
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string name = parts[i];
        int next = openat(folder, name.c_str(), kHeldFolder);
        if (next < 0 && errno == ENOENT && !exact) {
            if (const auto onDisk = FindEntryNoCase(folder, host, parts[i])) {
                name = *onDisk;
                next = openat(folder, name.c_str(), kHeldFolder);
            } else {
                errno = ENOENT;
            }
        }
        if (next < 0 && errno == ENOENT && makeFolders) {
            if (mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) {
                error = ErrorFromErrno(errno);
                stopAt(i);
                return std::nullopt;
            }
            next = openat(folder, name.c_str(), kHeldFolder);
        }
        if (next < 0) {
            error = RefusedOnTheWay(folder, name, errno);
            stopAt(i);
            return std::nullopt;
        }
        below = FileDescriptor(next);
        folder = next;
        host /= name;
    }
    ReachedPlace place;
    if (looked != nullptr) *looked = true;
    std::string name = parts.back();
    bool found = fstatat(folder, name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found && errno == ENOENT && !exact) {
        if (const auto onDisk = FindEntryNoCase(folder, host, parts.back())) {
            name = *onDisk;
            found = !holdFolder || fstatat(folder, name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) == 0;
            if (!holdFolder && looked != nullptr) *looked = false;
        } else {
            errno = ENOENT;
        }
    }
    if (!found) {
        if (errno != ENOENT) {
            error = errno == ELOOP || errno == ENOTDIR || errno == EXDEV ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
            stopAt(parts.size() - 1);
            return std::nullopt;
        }
        place.info = {};
    }
    if (holdFolder) {
        place.folder = below.Get() >= 0 ? std::move(below) : FileDescriptor(fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (place.folder.Get() < 0) {
            error = ErrorFromErrno(errno);
            return std::nullopt;
        }
    }
    place.exists = found;
    place.host = host / name;
    place.name = std::move(name);
    error = ERROR_SUCCESS;
    return place;
}

}  // namespace

std::optional<ReachedPlace> ReachMachinePlace(const Machine& machine, std::string_view windowsPath,
                                             bool makeFolders, bool exact) {
    DWORD error = ERROR_SUCCESS;
    const auto parts = MachinePathParts(windowsPath, error);
    if (parts && parts->empty()) error = ERROR_ACCESS_DENIED;
    auto place = parts && !parts->empty() ? Walk(machine, *parts, makeFolders, exact, true, error) : std::nullopt;
    if (!place) SetLastError(error);
    return place;
}

std::optional<fs::path> ResolveFilePath(const Machine& machine, std::string_view windowsPath, bool mustExist,
                                        DWORD& error, std::optional<struct stat>* lastStat) {
    if (lastStat != nullptr) lastStat->reset();
    const auto parts = MachinePathParts(windowsPath, error);
    if (!parts) return std::nullopt;
    if (parts->empty()) {
        error = ERROR_SUCCESS;
        return machine.DriveC();
    }
    bool looked = false;
    auto place = Walk(machine, *parts, false, false, false, error, &looked);
    if (!place) return std::nullopt;
    if (!place->exists && mustExist) {
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    if (place->exists && looked && lastStat != nullptr) *lastStat = place->info;
    return std::move(place->host);
}

std::shared_ptr<const FileDescriptor> DriveCDescriptor(const Machine& machine) {
    static std::mutex mutex;
    static const Machine* held = nullptr;
    static std::shared_ptr<const FileDescriptor> drive;
    std::lock_guard lock(mutex);
    // A machine folder moved while in use is still the one used.
    if (held != &machine || drive->Get() < 0) {
        drive =
            std::make_shared<const FileDescriptor>(open(machine.DriveC().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        held = &machine;
    }
    return drive;
}

namespace {

std::atomic<bool> openat2Unsupported{false};

// Opens `relative` below the held drive C: with `flags` in one call that refuses a link anywhere on
// the way (a link at the end is opened itself with O_PATH | O_NOFOLLOW) and never leaves drive C:.
// -1 with errno set; ENOSYS on a host without it.
int OpenBeneath(int drive, const char* relative, int flags) {
    if (openat2Unsupported.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, drive, relative, &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) openat2Unsupported.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
}

}  // namespace

int OpenMachineFolder(const Machine& machine, const fs::path& hostFolder) {
    const fs::path relative = hostFolder.lexically_normal().lexically_relative(machine.DriveC().lexically_normal());
    if (relative.empty() || *relative.begin() == "..") {
        errno = EXDEV;
        return -1;
    }
    const auto drive = DriveCDescriptor(machine);
    if (drive->Get() < 0) return -1;
    if (relative == ".") return fcntl(drive->Get(), F_DUPFD_CLOEXEC, 0);
    const int opened = OpenBeneath(drive->Get(), relative.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened >= 0 || errno != ENOSYS) return opened;
    // A host without openat2: one name at a time, none of them a link.
    int fd = fcntl(drive->Get(), F_DUPFD_CLOEXEC, 0);
    for (const fs::path& part : relative) {
        if (fd < 0) return -1;
        if (part == "..") {
            close(fd);
            errno = EXDEV;
            return -1;
        }
        const int next = openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

int OpenHeldFolderToList(int folder) {
    if (folder < 0) {
        errno = EBADF;
        return -1;
    }
    return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenMachineFolderToList(const Machine& machine, const fs::path& hostFolder) {
    const FileDescriptor held(OpenMachineFolder(machine, hostFolder));
    return OpenHeldFolderToList(held.Get());
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES: case EPERM: case EROFS: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ETXTBSY: case EBUSY: return ERROR_SHARING_VIOLATION;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EISDIR: return ERROR_ACCESS_DENIED;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        default: return ERROR_ACCESS_DENIED;
    }
}

int OpenPlainFile(int folder, const char* name, int flags, const struct stat* checked, struct stat* info) {
    // Without blocking, so that a pipe put in the file's place does not hold the open up before it
    // is refused; the caller's blocking is given back once it is known to be a plain file.
    const int fd = openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        // A link, or a pipe or socket no one reads (ENXIO), or a device without a driver: no file.
        const bool notFile = error == ELOOP || error == ENXIO || error == ENODEV;
        SetLastError(notFile ? ERROR_ACCESS_DENIED : ErrorFromErrno(error));
        errno = error;
        return -1;
    }
    FileDescriptor file(fd);
    struct stat local {};
    struct stat& opened = info != nullptr ? *info : local;
    if (fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (checked != nullptr && (opened.st_dev != checked->st_dev || opened.st_ino != checked->st_ino))) {
        SetLastError(ERROR_ACCESS_DENIED);
        errno = EACCES;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0) fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    SetLastError(ERROR_SUCCESS);
    return file.Release();
}

namespace {

// The host path of a normalized path on drive C:, each component as written.
fs::path AsWritten(std::string_view normal) {
    fs::path host = CurrentMachine().DriveC();
    for (const auto& part : Split(normal.substr(3), '\\'))
        if (!part.empty()) host /= part;
    return host;
}

}  // namespace

std::optional<fs::path> WrittenHostPath(std::string_view windowsPath) {
    const auto normal = NormalizeWindowsPath(windowsPath);
    if (!normal || (*normal)[0] != 'C') return std::nullopt;
    return AsWritten(*normal);
}

std::optional<fs::path> HostPath(std::string_view windowsPath, bool* missing) {
    if (missing != nullptr) *missing = false;
    const auto normal = NormalizeWindowsPath(windowsPath);
    if (!normal || (*normal)[0] != 'C') return std::nullopt;
    // A path that exists exactly as written, with no link on the way, needs no search by case: one
    // look-up of the whole path stands for those of each of its components. A link on the way
    // takes the walk, which stops there.
    const fs::path exact = AsWritten(*normal);
    if (normal->size() == 3) return exact;
    const Machine& machine = CurrentMachine();
    const auto drive = DriveCDescriptor(machine);
    const fs::path relative = exact.lexically_relative(machine.DriveC());
    if (const int fd = OpenBeneath(drive->Get(), relative.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
        ::close(fd);
        return exact;
    }
    DWORD error = ERROR_SUCCESS;
    const auto parts = MachinePathParts(*normal, error);
    if (!parts || parts->empty()) {
        if (missing != nullptr) *missing = true;
        return exact;
    }
    // The walk, its folders let go. Where it stopped on the way (nothing there, a file or a link in
    // a folder's place), the rest is kept as given: nothing is there either.
    WalkStop stop;
    stop.host = machine.DriveC();
    if (auto place = Walk(machine, *parts, false, false, false, error, nullptr, &stop)) {
        if (missing != nullptr) *missing = !place->exists;
        return std::move(place->host);
    }
    if (missing != nullptr) *missing = true;
    fs::path host = std::move(stop.host);
    for (size_t i = stop.at; i < parts->size(); ++i) host /= (*parts)[i];
    return host;
}

std::optional<fs::path> PathForLibrary(std::string_view windowsPath) { return HostPath(windowsPath); }

std::optional<std::string> FindEntryNoCase(const fs::path& hostFolder, std::string_view name) {
    const FileDescriptor held(OpenMachineFolder(CurrentMachine(), hostFolder));
    if (held.Get() < 0) return std::nullopt;
    return FindEntryNoCase(held.Get(), hostFolder, name);
}

std::optional<std::string> FindEntryNoCase(int heldFolder, const fs::path& hostFolder, std::string_view name) {
    if (heldFolder < 0) return std::nullopt;
    std::string onDisk;
    switch (FolderNameCache::Instance().Find(heldFolder, hostFolder, name, onDisk)) {
        case FolderNameCache::Answer::Found: return onDisk;
        case FolderNameCache::Answer::Missing:
            if (name.find('~') != std::string_view::npos) return FindByShortName(heldFolder, name);
            return std::nullopt;
        case FolderNameCache::Answer::Unknown: break;
    }
    const std::string asWritten(name);
    struct stat st {};
    if (!asWritten.empty() && ::fstatat(heldFolder, asWritten.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return asWritten;
    FolderEntries dir(OpenHeldFolderToList(heldFolder));
    if (!dir.Open()) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = dir.Next()) {
        const std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        if (EqualsNoCase(entryName, name)) {
            found.emplace(entryName);
            break;
        }
    }
    if (!found && name.find('~') != std::string_view::npos) return FindByShortName(heldFolder, name);
    return found;
}

}  // namespace win
