#include "os/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "os/files/FileAttributes.h"
#include "os/files/MachineFiles.h"
#include "os/files/internal/FileCommon.h"
#include "os/road/FileDescriptor.h"
#include "os/machine/Machine.h"
#include "os/machine/internal/MachineDatabase.h"
#include "os/machine/Paths.h"
#include "os/processes/RunningImages.h"
#include "os/road/ShortNames.h"
#include "os/types/WinError.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// Why an existing file may not be replaced or removed, or ERROR_SUCCESS.
DWORD ReasonNotToOverwrite(const Machine& machine, const fs::path& host, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (IsReadOnlyHostFile(machine, host)) return ERROR_ACCESS_DENIED;
    if (IsImageOfRunningProcess(host)) return ERROR_SHARING_VIOLATION;
    return ERROR_SUCCESS;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Copies an open file into a new temporary file beside `name` in the open folder `folder` and
// renames it into place there.
DWORD CopyThroughTemporary(int source, const struct stat& sourceStat, int folder, const std::string& name) {
    std::string temporary;
    FileDescriptor out(CreateTempAt(folder, name, temporary, 0600));
    if (out.Get() < 0) return ErrorFromErrno(errno);
    auto fail = [&](int error) {
        unlinkat(folder, temporary.c_str(), 0);
        return ErrorFromErrno(error);
    };
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = write(out.Get(), buffer + done, static_cast<size_t>(got - done));
            if (wrote < 0) {
                if (errno == EINTR) continue;
                return fail(errno);
            }
            done += wrote;
        }
    }
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    // The copy keeps the source's read-only state and is its owner's alone, as every file made here.
    if (fchmod(out.Get(), sourceStat.st_mode & 0700) != 0 || futimens(out.Get(), times) != 0) return fail(errno);
    if (close(out.Release()) != 0) return fail(errno);
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return fail(errno);
    return ERROR_SUCCESS;
}

BOOL MoveNow(LPCSTR existingFileName, LPCSTR newFileName, bool replace) {
    if (existingFileName == nullptr || newFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const Machine& machine = CurrentMachine();
    // Both named in their folders held open, reached without a link: a link swapped in on the way
    // leads the move nowhere else.
    const auto source = ReachMachinePlace(machine, existingFileName);
    if (!source) return FALSE;
    if (!source->exists) return FailWith(ERROR_FILE_NOT_FOUND);
    auto target = ReachMachinePlace(machine, newFileName);
    if (!target) return FALSE;
    const struct stat& sourceStat = source->info;
    if (target->exists) {
        if (SameFile(sourceStat, target->info)) {
            // A change of case only: the target keeps the name as given.
            const auto normal = NormalizeWindowsPath(newFileName);
            target->name = normal->substr(normal->find_last_of('\\') + 1);
            target->host = target->host.parent_path() / target->name;
        } else {
            if (!replace) return FailWith(ERROR_ALREADY_EXISTS);
            if (S_ISDIR(sourceStat.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
            if (const DWORD why = ReasonNotToOverwrite(machine, target->host, target->info); why != ERROR_SUCCESS)
                return FailWith(why);
        }
    }
    if (renameat(source->folder.Get(), source->name.c_str(), target->folder.Get(), target->name.c_str()) != 0)
        return FailWith(ErrorFromErrno(errno));
    MoveAttributes(machine, source->host.string(), target->host.string());
    return TRUE;
}

// A call on one folder of the machine that the host does in one step (`act` on the name in its
// open holding folder, 0 or -1 with errno).
BOOL OnFolder(LPCSTR pathName, int (*act)(int folder, const char* name)) {
    if (pathName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const Machine& machine = CurrentMachine();
    // Drive C: is there, and is no name in a folder.
    if (const auto normal = NormalizeWindowsPath(pathName); normal && *normal == "C:\\") return FailWith(ERROR_ALREADY_EXISTS);
    const auto place = ReachMachinePlace(machine, pathName);
    if (!place) return FALSE;
    if (act(place->folder.Get(), place->name.c_str()) != 0) return FailWith(ErrorFromErrno(errno));
    return TRUE;
}

}  // namespace

BOOL CreateDirectory(LPCSTR pathName, void*) {
    // The machine's folders are its owner's alone, whatever the umask.
    return OnFolder(pathName, [](int folder, const char* name) { return mkdirat(folder, name, 0700); });
}

BOOL RestrictFolderToOwner(LPCSTR pathName) {
    return OnFolder(pathName, [](int folder, const char* name) {
        struct stat st {};
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        return fchmodat(folder, name, 0700, AT_SYMLINK_NOFOLLOW);
    });
}

BOOL RemoveDirectory(LPCSTR pathName) {
    if (pathName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const Machine& machine = CurrentMachine();
    // Removed by its name in the folder its walk held (drive C: itself is refused there): a link
    // swapped in on the way leads nowhere else.
    const auto place = ReachMachinePlace(machine, pathName);
    if (!place) return FALSE;
    if (!place->exists) return FailWith(ERROR_FILE_NOT_FOUND);
    const DWORD attributes = HostFileAttributes(machine, place->host);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FailWith(ErrorFromErrno(errno));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FailWith(ERROR_DIRECTORY);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return FailWith(ERROR_ACCESS_DENIED);
    const struct stat& st = place->info;
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return FailWith(ERROR_DIRECTORY);
    // A linked folder goes as a link: what it points to is left alone.
    if (unlinkat(place->folder.Get(), place->name.c_str(), S_ISLNK(st.st_mode) ? 0 : AT_REMOVEDIR) != 0)
        return FailWith(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
    ForgetAttributes(machine, place->host.string());
    return TRUE;
}

namespace {

BOOL DeleteNamedFile(LPCSTR fileName, bool exact) {
    if (fileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const Machine& machine = CurrentMachine();
    // Deleted by the name it has on disk in its folder held open: a link swapped in on the way leads
    // nowhere else.
    const auto place = ReachMachinePlace(machine, fileName, false, exact);
    if (!place) return FALSE;
    if (!place->exists) return FailWith(ERROR_FILE_NOT_FOUND);
    if (const DWORD why = ReasonNotToOverwrite(machine, place->host, place->info); why != ERROR_SUCCESS)
        return FailWith(why);
    if (unlinkat(place->folder.Get(), place->name.c_str(), 0) != 0) return FailWith(ErrorFromErrno(errno));
    ForgetAttributes(machine, place->host.string());
    return TRUE;
}

}  // namespace

BOOL DeleteFile(LPCSTR fileName) { return DeleteNamedFile(fileName, false); }

BOOL DeleteFileAsNamed(LPCSTR fileName) { return DeleteNamedFile(fileName, true); }

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || newFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    const Machine& machine = CurrentMachine();
    // A link is not followed, on the way or at either end: it could lead out of the machine. Both
    // files are named in the folders their walks held.
    const auto source = ReachMachinePlace(machine, existingFileName);
    if (!source) return FALSE;
    if (!source->exists) return FailWith(ERROR_FILE_NOT_FOUND);
    const auto target = ReachMachinePlace(machine, newFileName);
    if (!target) return FALSE;
    struct stat sourceStat {};
    FileDescriptor in(OpenPlainFile(source->folder.Get(), source->name.c_str(), O_RDONLY, &source->info, &sourceStat));
    if (in.Get() < 0) return FALSE;
    if (target->exists) {
        if (failIfExists) return FailWith(ERROR_FILE_EXISTS);
        if (SameFile(sourceStat, target->info)) return FailWith(ERROR_SHARING_VIOLATION);
        if (const DWORD why = ReasonNotToOverwrite(machine, target->host, target->info); why != ERROR_SUCCESS)
            return FailWith(why);
    }
    const DWORD copied = CopyThroughTemporary(in.Get(), sourceStat, target->folder.Get(), target->name);
    if (copied != ERROR_SUCCESS)
        return FailWith(copied);
    const DWORD flags = HostFileAttributes(machine, source->host);
    StoreAttributes(machine, target->host.string(),
                    (flags & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | FILE_ATTRIBUTE_ARCHIVE);
    return TRUE;
}

BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName) { return MoveNow(existingFileName, newFileName, false); }

BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    const Machine& machine = CurrentMachine();
    if (machine.Is9x()) return FailWith(ERROR_CALL_NOT_IMPLEMENTED);
    if (existingFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) == 0) {
        return MoveNow(existingFileName, newFileName, (flags & MOVEFILE_REPLACE_EXISTING) != 0);
    }
    const auto source = NormalizeWindowsPath(existingFileName);
    if (!source) return FailWith(ERROR_PATH_NOT_FOUND);
    PendingOperation operation;
    operation.source = *source;
    operation.flags = flags & ~kPendingExactName;
    // Recorded by the name the file has on disk now: at the restart that name, and no other file
    // differing from it only in case, is what goes.
    if (const auto place = ReachMachinePlace(machine, *source); place && place->exists) {
        if (const auto onDisk = WindowsPath(machine, place->host)) {
            operation.source = *onDisk;
            operation.flags |= kPendingExactName;
        }
    }
    if (newFileName != nullptr && *newFileName != '\0') {
        const auto target = NormalizeWindowsPath(newFileName);
        if (!target) return FailWith(ERROR_PATH_NOT_FOUND);
        operation.target = *target;
    }
    AddPendingOperation(machine, operation);
    return TRUE;
}

DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD size) {
    if (longPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Machine& machine = CurrentMachine();
    DWORD error = ERROR_SUCCESS;
    const auto host = ResolveFilePath(machine, longPath, true, error);
    if (!host) {
        SetLastError(error);
        return 0;
    }
    std::string out = "C:";
    fs::path folder = machine.DriveC();
    for (const auto& part : host->lexically_relative(machine.DriveC())) {
        if (part.empty() || part == ".") continue;
        out += '\\';
        out += ShortNameOf(folder, part.string());
        folder /= part;
    }
    if (out == "C:") out += '\\';
    return CopyToBuffer(out, shortPath, size);
}

DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD size) {
    if (shortPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Machine& machine = CurrentMachine();
    DWORD error = ERROR_SUCCESS;
    // The same walk every file call makes: the names it finds are the files those calls reach.
    const auto host = ResolveFilePath(machine, shortPath, true, error);
    if (!host) {
        SetLastError(error);
        return 0;
    }
    std::string out = "C:";
    for (const auto& part : host->lexically_relative(machine.DriveC())) {
        if (part.empty() || part == ".") continue;
        out += '\\';
        out += part.string();
    }
    if (out == "C:") out += '\\';
    return CopyToBuffer(out, longPath, size);
}

namespace {

std::optional<std::string> PathFormOf(DWORD (*form)(LPCSTR, LPSTR, DWORD), const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = form(path.c_str(), buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return std::nullopt;
    return std::string(buffer, n);
}

}  // namespace

std::optional<std::string> ShortPathOf(const std::string& path) { return PathFormOf(GetShortPathName, path); }

std::optional<std::string> LongPathOf(const std::string& path) { return PathFormOf(GetLongPathName, path); }

}  // namespace win
