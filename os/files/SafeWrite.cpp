/*
 * Rewrites files so readers find either the old content or the new, never part of it. New content
 * goes to a temporary ".NAME.tmp-PID-N" beside the target, or to an unnamed O_TMPFILE file, is
 * synced, and is renamed over the target. ClaimTempName hands out those names from one
 * process-wide counter. CreateUnnamedBeside must be followed by PutTempInPlace.
 * RemoveStaleTempsBeside clears temporaries whose writer has ended. WriteWholeFile does the same
 * through MachineFileReplacement, whose descriptor is written and synced before Commit.
 */
#include "os/files/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "os/files/MachineFiles.h"
#include "os/machine/Paths.h"
#include "os/types/WinError.h"
#include "os/road/internal/Road.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// The prefix shared by every temporary beside `target`: "/a/b.txt" gives ".b.txt.tmp-", to which
// ClaimTempName adds "PID-N" and which RemoveStaleTempsBeside matches on.
std::string TempStem(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

// Tries fresh temporary names beside `target` until `take` (which sets errno) claims one.
template <class Take>
bool ClaimTempName(const fs::path& target, fs::path& tempPath, std::error_code& error, Take take) {
    // One counter for the whole process, atomic so that threads claiming names in the same folder
    // never try the same one.
    static std::atomic<unsigned> counter{0};
    // The process number keeps names of different processes apart, and IsTempOfEndedProcess reads
    // it back later.
    const std::string stem = TempStem(target) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = target.parent_path() / (stem + std::to_string(counter.fetch_add(1)));
        if (take(candidate)) {
            tempPath = candidate;
            return true;
        }
        // Only a name already taken is worth another try; any other failure ends the search with
        // its errno, and 100 taken names end it with EEXIST.
        if (errno != EEXIST) break;
    }
    error = std::error_code(errno, std::generic_category());
    return false;
}

}  // namespace

int CreateTempBeside(const fs::path& target, fs::path& tempPath, std::error_code& error, bool ownerOnly) {
    int fd = -1;
    // O_EXCL never takes over a file or link someone else put there; the mode goes through the umask
    // like any new file's.
    ClaimTempName(target, tempPath, error, [&](const fs::path& candidate) {
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        return fd >= 0;
    });
    // fchmod sets exactly 0600 whatever the umask left; without ownerOnly the umask decides.
    if (fd >= 0 && ownerOnly) ::fchmod(fd, 0600);
    return fd;
}

bool IsTempOfEndedProcess(std::string_view name, size_t pidAt) {
    if (pidAt >= name.size()) return false;
    const size_t dash = name.find('-', pidAt);
    // The number must be one to nine digits followed by a dash, so stol cannot overflow:
    // ".b.txt.tmp-1234-7" with pidAt 11 gives "1234".
    if (dash == std::string_view::npos || dash == pidAt || dash - pidAt > 9) return false;
    const std::string_view pid = name.substr(pidAt, dash - pidAt);
    if (pid.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // Signal 0 only checks: ESRCH means no such process, while EPERM means it runs under another
    // user, so its file is kept.
    return ::kill(static_cast<pid_t>(std::stol(std::string(pid))), 0) != 0 && errno == ESRCH;
}

int CreateUnnamedBeside(const fs::path& target, fs::path& tempPath, std::error_code& error) {
    tempPath.clear();
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // These errors mean unnamed files cannot be made here, so a named temporary is used instead;
    // any other error is reported.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = std::error_code(errno, std::generic_category());
        return -1;
    }
    // A non-empty tempPath tells PutTempInPlace to rename it instead of linking the descriptor.
    return CreateTempBeside(target, tempPath, error);
}

bool PutTempInPlace(int fd, const fs::path& tempPath, const fs::path& target, std::error_code& error) {
    fs::path named = tempPath;
    if (named.empty()) {
        // Named only for the moment before the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // AT_SYMLINK_FOLLOW links the file the /proc entry refers to, under the same fresh-name
        // rule, so no existing entry is taken over.
        if (!ClaimTempName(target, named, error, [&](const fs::path& candidate) {
                return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
            }))
            return false;
    }
    // On failure the name just made, or the caller's temporary, is removed, so no name of the file
    // is left.
    if (::rename(named.c_str(), target.c_str()) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::unlink(named.c_str());
        return false;
    }
    return true;
}

void RemoveStaleTempsBeside(const fs::path& target) {
    const std::string stem = TempStem(target);
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // Errors end the scan quietly; clearing stale files is best effort.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0) continue;
        // ".NAME.tmp-PID-N": only a file whose process is gone is stale.
        if (!IsTempOfEndedProcess(name, stem.size())) continue;
        // Only a regular file is removed, never a link or folder under a matching name.
        if (!it->is_symlink(ec) && it->is_regular_file(ec)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

bool ReplaceFileContent(const fs::path& target, std::string_view content, std::error_code& error, bool ownerOnly) {
    fs::path temp;
    const int fd = CreateTempBeside(target, temp, error, ownerOnly);
    if (fd < 0) return false;
    const char* data = content.data();
    size_t left = content.size();
    // write may take fewer bytes than asked or be interrupted; the loop continues until all are
    // in, retrying on EINTR.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = std::error_code(errno, std::generic_category());
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // Syncing before the rename keeps the target's name from ever pointing at content not yet on
    // disk; close can also report a lost write.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::unlink(temp.c_str());
        return false;
    }
    // Keep the permissions (read-only bit included) of the file being replaced.
    struct stat old {};
    // With no target yet, stat fails and the temporary keeps its creation mode.
    if (::stat(target.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool WriteWholeFile(std::string_view fileName, std::string_view content, std::error_code& error) {
    const auto normal = NormalizeWindowsPath(fileName);
    // Only paths that normalize onto drive C are accepted.
    if (!normal || (*normal)[0] != 'C') {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // Written in the file's folder held open, reached without a link, and put in place there.
    MachineFileReplacement replacement(fileName);
    const auto fail = [&](std::errc code) {
        error = std::make_error_code(code);
        return false;
    };
    // Maps the Windows error MachineFileReplacement left onto a std::errc; anything unlisted
    // becomes io_error.
    const auto failed = [&] {
        const DWORD why = GetLastError();
        if (why == ERROR_ACCESS_DENIED) return fail(std::errc::permission_denied);
        if (why == ERROR_PATH_NOT_FOUND || why == ERROR_FILE_NOT_FOUND)
            return fail(std::errc::no_such_file_or_directory);
        if (why == ERROR_INVALID_NAME) return fail(std::errc::invalid_argument);
        return fail(std::errc::io_error);
    };
    if (replacement.Fd() < 0) return failed();
    // An existing folder, device or FIFO under that name is refused, not replaced.
    if (replacement.Exists() && !S_ISREG(replacement.Existing().st_mode)) return fail(std::errc::permission_denied);
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(replacement.Fd(), data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = std::error_code(errno, std::generic_category());
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // A replaced file keeps its permissions (read-only bit included); a new one is its owner's alone.
    ::fchmod(replacement.Fd(), replacement.Exists() ? (replacement.Existing().st_mode & 07777) : 0600);
    if (::fsync(replacement.Fd()) != 0) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    if (!replacement.Commit()) return failed();
    return true;
}

}  // namespace win
