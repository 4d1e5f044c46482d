/*
 * Opens, reads, stats, makes and replaces the machine's files by Windows path, with every step
 * done relative to a folder descriptor that ReachMachinePlace reached, never by a host path.
 * MachineFolder keeps one such folder open and works in it with the *at calls and O_NOFOLLOW.
 * OpenListedFile falls back to the full walk from drive C: when a name cannot be taken as written.
 * MachineFileReplacement writes new content to an unnamed O_TMPFILE or a named temporary in the
 * folder it holds. Commit then renames it over the name, while CommitNew only links it where
 * nothing stands. Failures go to SetLastError, and ELOOP, ENOTDIR and EXDEV all become
 * ERROR_ACCESS_DENIED.
 */
#include "os/files/MachineFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "os/files/SafeWrite.h"
#include "os/files/internal/FileCommon.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/types/WinError.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// A link, or something swapped in the place of a folder, where the walk went.
bool Swapped(int error) { return error == ELOOP || error == ENOTDIR || error == EXDEV; }

}  // namespace

// Sets errno as well as the last error on a closed folder, so a caller testing either one sees the
// failure just as it would from the descriptor overload.
int OpenPlainFile(const MachineFolder& folder, const std::string& name, int flags, const struct stat* checked,
                  struct stat* info) {
    if (!folder.IsOpen()) {
        SetLastError(ERROR_INVALID_HANDLE);
        errno = EBADF;
        return -1;
    }
    return OpenPlainFile(folder.Fd(), name.c_str(), flags, checked, info);
}

namespace {

// ".NAME.tmp-PID-N", as the other writes name their temporaries (RemoveStaleTempsBeside).
std::string TempName(const std::string& name) {
    // The counter is shared by every thread, so names within the process never repeat, and the PID
    // keeps them apart across processes. For example, "a.ini" from process 4242 on the third call
    // gives ".a.ini.tmp-4242-2".
    static std::atomic<unsigned> counter{0};
    return "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

// O_EXCL never opens an existing entry and O_NOFOLLOW never follows a link. Only EEXIST moves on
// to the next candidate, for at most 100 tries. Any other error stops at once and leaves errno to
// the caller, and tempName is written only on success.
int CreateTempAt(int folder, const std::string& name, std::string& tempName, mode_t mode, int access) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TempName(name);
        const int fd = openat(folder, candidate.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            tempName = candidate;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

int OpenMachineFile(std::string_view windowsPath, int flags) {
    const Machine& machine = CurrentMachine();
    const auto place = ReachMachinePlace(machine, windowsPath);
    if (!place) return -1;
    // A missing name is an error only when the caller did not ask for creation.
    if (!place->exists && (flags & O_CREAT) == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    // An existing entry that is not a regular file (folder, device, pipe) is refused before any
    // open is tried.
    if (place->exists && !S_ISREG(place->info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    const int fd = OpenPlainFile(place->folder.Get(), place->name.c_str(), flags, place->exists ? &place->info : nullptr);
    if (fd < 0) return -1;
    // A file just made drops whatever attributes the machine keeps for its host path, and the last
    // error is cleared so the success reads as one.
    if (!place->exists) {
        ForgetAttributes(machine, place->host.string());
        SetLastError(ERROR_SUCCESS);
    }
    return fd;
}

// Reads to end of file, retrying on EINTR. The text never grows past limit, so limit - text.size()
// cannot wrap. With limit 100, 80 bytes held and a read of 30, 30 > 20 gives nullopt.
std::optional<std::string> ReadAllOf(int fd, std::size_t limit) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        if (static_cast<std::size_t>(got) > limit - text.size()) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ReadMachineFile(std::string_view windowsPath, std::size_t limit) {
    // The descriptor closes when this returns, and a failed open keeps the last error that
    // OpenMachineFile set.
    const FileDescriptor file(OpenMachineFile(windowsPath, O_RDONLY));
    if (file.Get() < 0) return std::nullopt;
    return ReadAllOf(file.Get(), limit);
}

int OpenMachineFolderForListing(std::string_view windowsPath) {
    const auto normal = NormalizeWindowsPath(windowsPath);
    // A normalized path of three characters starting with C, such as "C:\", is the drive root:
    // there is no folder above it to open it in, so it is opened afresh from the drive descriptor.
    if (normal && normal->size() == 3 && (*normal)[0] == 'C') {
        // Drive C: itself.
        const auto drive = DriveCDescriptor(CurrentMachine());
        const int fd = drive->Get() < 0 ? -1 : openat(drive->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) SetLastError(ErrorFromErrno(errno));
        return fd;
    }
    const auto place = ReachMachinePlace(CurrentMachine(), windowsPath);
    if (!place) return -1;
    if (!place->exists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return -1;
    }
    // O_NOFOLLOW with O_DIRECTORY makes a link or a file at the name fail, and Swapped turns that
    // into ERROR_ACCESS_DENIED.
    const int fd = openat(place->folder.Get(), place->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) SetLastError(Swapped(errno) ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return fd;
}

bool StatMachineFile(std::string_view windowsPath, struct stat& info) {
    const auto normal = NormalizeWindowsPath(windowsPath);
    if (normal && normal->size() == 3 && (*normal)[0] == 'C') {
        // Drive C: itself.
        const auto drive = DriveCDescriptor(CurrentMachine());
        if (drive->Get() < 0 || fstat(drive->Get(), &info) != 0) return FailWith(ErrorFromErrno(errno));
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    const auto place = ReachMachinePlace(CurrentMachine(), windowsPath);
    if (!place) return false;
    if (!place->exists) return FailWith(ERROR_FILE_NOT_FOUND);
    // The walk's info is of the entry itself, so a link at the end shows up here and is refused.
    if (S_ISLNK(place->info.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
    info = place->info;
    SetLastError(ERROR_SUCCESS);
    return true;
}

namespace {

// OpenMachineFile, and the opened file's fstat into `info` when given.
int OpenAndStat(const std::string& path, int flags, struct stat* info) {
    const int fd = OpenMachineFile(path, flags);
    // A failed fstat closes the descriptor, so the caller never gets an fd without the info it
    // asked for.
    if (fd >= 0 && info != nullptr && fstat(fd, info) != 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

}  // namespace

int MachineFolder::OpenListedFile(std::string_view name, int flags, struct stat* info, bool listedPlain) const {
    // The fallback path is only built when the walk is taken.
    const auto path = [&] { return path_ + (path_.ends_with('\\') ? "" : "\\") + std::string(name); };
    // Only a single name the walk would look up as it is written: the folder's own path was read
    // once, when the folder was reached, and a plain name after it is read as itself.
    const bool single = !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos &&
                        !IsForbiddenName(name);
    // A closed folder, a create, a folder whose path mapping rewrites appended names, or a name
    // that is not a single plain name all take the full walk.
    if (!IsOpen() || (flags & O_CREAT) != 0 || !takesNames_ || !single) return OpenAndStat(path(), flags, info);
    // Names up to NAME_MAX are copied to the stack. Longer ones go through a string, so the name
    // is NUL-terminated either way.
    char room[NAME_MAX + 1];
    std::string longName;
    const char* listed = room;
    if (name.size() <= NAME_MAX) {
        std::memcpy(room, name.data(), name.size());
        room[name.size()] = '\0';
    } else {
        longName.assign(name);
        listed = longName.c_str();
    }
    if (listedPlain) {
        // Cleared first, so an ENOENT left over from an earlier call is not taken for this open's.
        errno = 0;
        const int fd = OpenPlainFile(folder_.Get(), listed, flags, nullptr, info);
        // Gone, or there under another case only: the walk looks for it as it always has.
        if (fd < 0 && errno == ENOENT) return OpenAndStat(path(), flags, info);
        return fd;
    }
    struct stat there {};
    // AT_SYMLINK_NOFOLLOW looks at a link itself, so a link at the name is caught as not regular.
    if (fstatat(folder_.Get(), listed, &there, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone, or there under another case: the walk looks for it as it always has.
        if (errno == ENOENT) return OpenAndStat(path(), flags, info);
        SetLastError(Swapped(errno) ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return -1;
    }
    // Nothing but a plain file is opened: a device or pipe in its place is refused unopened.
    if (!S_ISREG(there.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    // The entry's stat is handed on with the open, so it opens the file that was just looked at.
    return OpenPlainFile(folder_.Get(), listed, flags, &there, info);
}

bool MachineFolder::TakesNames(const std::string& path) {
    DWORD error = ERROR_SUCCESS;
    // Probes with a trailing name "x". If the mapping gives back "x" as the last part, a listed
    // name is read as written. For example, "C:\Data" becomes "C:\Data\x", which must end in the
    // part "x".
    const auto parts = MachinePathParts(path + (path.ends_with('\\') ? "" : "\\") + "x", error);
    return parts && !parts->empty() && parts->back() == "x";
}

bool CreateMachineFolders(std::string_view windowsPath) {
    const auto place = ReachMachinePlace(CurrentMachine(), windowsPath, true);
    if (!place) return false;
    // EEXIST is accepted because another process may make the folder meanwhile. What stands there
    // is checked next in either case.
    if (!place->exists && mkdirat(place->folder.Get(), place->name.c_str(), 0700) != 0 && errno != EEXIST)
        return FailWith(ErrorFromErrno(errno));
    struct stat info {};
    if (fstatat(place->folder.Get(), place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FailWith(ErrorFromErrno(errno));
    // A link is refused and a file gives PATH_NOT_FOUND, as a folder on the walk would.
    if (S_ISLNK(info.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
    if (!S_ISDIR(info.st_mode)) return FailWith(ERROR_PATH_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    return true;
}

MachineFolder::MachineFolder(std::string_view windowsPath)
    : folder_(OpenMachineFolderForListing(windowsPath)), path_(windowsPath), takesNames_(TakesNames(path_)) {}

MachineFolder MachineFolder::Folder(const std::string& name) const {
    const std::string path = path_ + (path_.ends_with('\\') ? "" : "\\") + name;
    // A child of a closed folder is closed too, but it still carries its full path.
    if (!IsOpen()) return MachineFolder(FileDescriptor(-1), path);
    const int fd = openat(folder_.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) SetLastError(Swapped(errno) ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return MachineFolder(FileDescriptor(fd), path);
}

MachineFolder MachineFolder::MakeFolder(const std::string& name) const {
    // Only EEXIST falls through to Folder(name). That open refuses a file or a link at the name,
    // and mkdirat on the exact name never takes another spelling.
    if (IsOpen() && mkdirat(folder_.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(Swapped(errno) ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return MachineFolder(FileDescriptor(-1), path_ + (path_.ends_with('\\') ? "" : "\\") + name);
    }
    return Folder(name);
}

MachineFolder MachineFolder::Reopen() const {
    // Opening "." makes a new open file description, so a flock on the copy is separate from this
    // one's.
    const int fd = IsOpen() ? openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0) SetLastError(IsOpen() ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
    return MachineFolder(FileDescriptor(fd), path_);
}

std::vector<MachineFolder::Entry> MachineFolder::List() const {
    std::vector<Entry> entries;
    // fdopendir takes ownership of its fd and closedir closes it, so it gets a fresh descriptor
    // rather than folder_.
    const int fd = IsOpen() ? openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0) close(fd);
        return entries;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // An entry removed between readdir and fstatat is simply left out.
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) entries.push_back({name, info});
    }
    closedir(dir);
    return entries;
}

bool MachineFolder::Stat(const std::string& name, struct stat& info) const {
    if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
    if (fstatat(folder_.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return FailWith(ErrorFromErrno(errno));
    SetLastError(ERROR_SUCCESS);
    return true;
}

int MachineFolder::OpenFile(const std::string& name, int flags) const {
    if (!IsOpen()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    const int fd = OpenPlainFile(folder_.Get(), name.c_str(), flags);
    // A folder there is refused as a folder at the end of the road is, for writing too.
    if (fd < 0 && errno == EISDIR) SetLastError(ERROR_ACCESS_DENIED);
    return fd;
}

bool MachineFolder::RemoveFile(const std::string& name) const {
    if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
    // unlinkat without AT_REMOVEDIR fails on a folder with EISDIR, and a link is removed itself.
    if (unlinkat(folder_.Get(), name.c_str(), 0) != 0) return FailWith(errno == EISDIR ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool MachineFolder::Lock(bool shared) const {
    // LOCK_NB fails at once rather than waiting, and the lock lives on folder_'s open file
    // description.
    return IsOpen() && flock(folder_.Get(), (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
}

bool MachineFolder::Sync() const { return IsOpen() && fsync(folder_.Get()) == 0; }

MachineFileReplacement::MachineFileReplacement(std::string_view windowsPath) : folder_(-1), file_(-1) {
    auto place = ReachMachinePlace(CurrentMachine(), windowsPath);
    if (!place) return;
    // Takes over the walk's folder descriptor, so the replacement works in the very folder the
    // name was found in.
    folder_ = FileDescriptor(place->folder.Release());
    name_ = place->name;
    exists_ = place->exists;
    existing_ = place->info;
    Start();
}

MachineFileReplacement::MachineFileReplacement(const MachineFolder& folder, const std::string& name,
                                               const std::string& namedTempTag)
    : folder_(-1), file_(-1), name_(name), tempTag_(namedTempTag) {
    if (!folder.IsOpen()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return;
    }
    // Duplicated, so the replacement owns its own descriptor for as long as it lives, whatever
    // happens to the MachineFolder.
    folder_ = FileDescriptor(fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0));
    if (folder_.Get() < 0) {
        SetLastError(ErrorFromErrno(errno));
        return;
    }
    exists_ = fstatat(folder_.Get(), name_.c_str(), &existing_, AT_SYMLINK_NOFOLLOW) == 0;
    // ENOENT just means an empty place. Any other failure leaves file_ closed.
    if (!exists_ && errno != ENOENT) {
        SetLastError(ErrorFromErrno(errno));
        return;
    }
    Start();
}

void MachineFileReplacement::Start() {
    // A link at the name is never replaced.
    if (exists_ && S_ISLNK(existing_.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return;
    }
    // With no tag, an unnamed O_TMPFILE is tried first. These errnos are taken to mean the file
    // system cannot make one, and the named temporary is used instead. With a tag, the temporary
    // is always named.
    int fd = tempTag_.empty() ? openat(folder_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (!tempTag_.empty() || (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)))
        fd = CreateTempAt(folder_.Get(), name_ + tempTag_, temp_, 0600, O_RDWR);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return;
    }
    file_ = FileDescriptor(fd);
}

MachineFileReplacement::~MachineFileReplacement() {
    // An uncommitted named temporary is removed. Commit and CommitNew clear temp_, so a committed
    // file is left alone.
    if (!temp_.empty() && folder_.Get() >= 0) unlinkat(folder_.Get(), temp_.c_str(), 0);
}

void MachineFileReplacement::RemoveStaleTemporaries() const {
    if (folder_.Get() < 0) return;
    // With name "a.ini" and no tag, the stem is ".a.ini.tmp-". IsTempOfEndedProcess judges the
    // rest from the stem's end.
    const std::string stem = "." + name_ + tempTag_ + ".tmp-";
    const int fd = openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0) close(fd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, stem.size(), stem) != 0 || !IsTempOfEndedProcess(name, stem.size())) continue;
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            stale.push_back(name);
    }
    // Removal waits until the listing is done, so the folder is not changed under readdir. Only
    // regular files are taken.
    for (const std::string& name : stale) unlinkat(dirfd(dir), name.c_str(), 0);
    closedir(dir);
}

bool MachineFileReplacement::Commit() {
    if (file_.Get() < 0) return FailWith(ERROR_INVALID_HANDLE);
    if (temp_.empty()) {
        // Named only for the moment before the rename, in the folder held open.
        const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
        for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
            const std::string candidate = TempName(name_ + tempTag_);
            // AT_SYMLINK_FOLLOW on the /proc fd link gives the unnamed file a name in folder_. A
            // name already taken moves on to the next candidate.
            if (linkat(AT_FDCWD, self.c_str(), folder_.Get(), candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp_ = candidate;
            else if (errno != EEXIST)
                return FailWith(ErrorFromErrno(errno));
        }
        if (temp_.empty()) return FailWith(ERROR_ACCESS_DENIED);
    }
    // renameat replaces the name in one step. On failure the temporary is unlinked, so no name of
    // the new content is left.
    if (renameat(folder_.Get(), temp_.c_str(), folder_.Get(), name_.c_str()) != 0) {
        const int error = errno;
        unlinkat(folder_.Get(), temp_.c_str(), 0);
        temp_.clear();
        return FailWith(ErrorFromErrno(error));
    }
    temp_.clear();
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool MachineFileReplacement::CommitNew() {
    if (file_.Get() < 0) return FailWith(ERROR_INVALID_HANDLE);
    // A link makes the name only where none is; a rename would replace.
    const int made = temp_.empty() ? linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(file_.Get())).c_str(),
                                            folder_.Get(), name_.c_str(), AT_SYMLINK_FOLLOW)
                                   : linkat(folder_.Get(), temp_.c_str(), folder_.Get(), name_.c_str(), 0);
    const int error = errno;
    // The temporary name goes in every case, so on success the content is left under the final
    // name only.
    if (!temp_.empty()) unlinkat(folder_.Get(), temp_.c_str(), 0);
    temp_.clear();
    if (made != 0) return FailWith(error == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(error));
    SetLastError(ERROR_SUCCESS);
    return true;
}

}  // namespace win
