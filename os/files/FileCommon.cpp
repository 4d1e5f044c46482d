#include "os/files/internal/FileCommon.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "os/machine/Paths.h"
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

std::optional<fs::path> ResolveFilePath(const Machine& machine, std::string_view windowsPath, bool mustExist,
                                        DWORD& error, std::optional<struct stat>* lastStat) {
    if (lastStat != nullptr) lastStat->reset();
    const auto named = MachinePathParts(windowsPath, error);
    if (!named) return std::nullopt;
    const std::vector<std::string>& parts = *named;
    fs::path host = machine.DriveC();
    // Each folder on the way is held open, reached without a link, and looked in as held: a link
    // swapped in on the way is never followed, nor listed.
    const auto drive = DriveCDescriptor(machine);
    FileDescriptor below(-1);  // the folder held below drive C:, once the walk is there
    int folder = drive->Get();
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const char* name = parts[i].c_str();
        if (!last) {
            // The name as written first: its one open also answers whether it is a real folder.
            int next = openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno != ENOTDIR && errno != ELOOP) {
                const auto found = FindEntryNoCase(folder, host, parts[i]);
                if (found) {
                    host /= *found;
                    next = openat(folder, found->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                }
            } else {
                host /= parts[i];
            }
            if (next < 0) {
                error = ERROR_PATH_NOT_FOUND;
                return std::nullopt;
            }
            below = FileDescriptor(next);
            folder = next;
            continue;
        }
        struct stat st {};
        const bool asWritten = fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        const auto found = asWritten ? std::optional<std::string>(parts[i]) : FindEntryNoCase(folder, host, parts[i]);
        if (!found) {
            if (mustExist) {
                error = ERROR_FILE_NOT_FOUND;
                return std::nullopt;
            }
            host /= parts[i];
            break;
        }
        host /= *found;
        if (asWritten && lastStat != nullptr) *lastStat = st;
    }
    error = ERROR_SUCCESS;
    return host;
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

int OpenMachineFolder(const Machine& machine, const fs::path& hostFolder) {
    const fs::path relative = hostFolder.lexically_normal().lexically_relative(machine.DriveC().lexically_normal());
    if (relative.empty() || *relative.begin() == "..") {
        errno = EXDEV;
        return -1;
    }
    const auto drive = DriveCDescriptor(machine);
    if (drive->Get() < 0) return -1;
    if (relative == ".") return fcntl(drive->Get(), F_DUPFD_CLOEXEC, 0);
    static std::atomic<bool> unsupported{false};
    if (!unsupported.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = syscall(SYS_openat2, drive->Get(), relative.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
        unsupported.store(true, std::memory_order_relaxed);
    }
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

int OpenFolderHolding(const Machine& machine, const fs::path& host) {
    const int folder = OpenMachineFolder(machine, host.parent_path());
    if (folder < 0) {
        const bool moved = errno == ELOOP || errno == EXDEV || errno == ENOTDIR;
        SetLastError(moved ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    }
    return folder;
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

BOOL FailWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

FILETIME FileTimeFromUnix(const struct timespec& time) {
    // 100-nanosecond ticks since 1601-01-01.
    constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;
    const std::uint64_t ticks = kEpochDifference + static_cast<std::uint64_t>(time.tv_sec) * 10000000ULL +
                                static_cast<std::uint64_t>(time.tv_nsec) / 100;
    FILETIME out;
    out.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return out;
}

DWORD CopyToBuffer(const std::string& text, LPSTR buffer, DWORD size) {
    if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

}  // namespace win
