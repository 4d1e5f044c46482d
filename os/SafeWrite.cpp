/*
 * Replaces a file's content so the target holds either the whole old content or the whole new one.
 * The bytes go to a new temporary file in the same folder, are flushed with fsync, take the old
 * file's permission bits and are renamed over the target; the same folder keeps the rename on one
 * file system. Every failure returns false, puts errno in `error` and removes the temporary file.
 */
#include "os/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace win {

namespace fs = std::filesystem;

int CreateTempBeside(const fs::path& target, fs::path& tempPath, std::error_code& error) {
    static std::atomic<unsigned> counter{0};
    // Hidden name ".name.tmp-<pid>-<n>": the pid keeps processes apart, and the atomic counter
    // keeps threads and repeated calls apart.
    const std::string stem = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = target.parent_path() / (stem + std::to_string(counter.fetch_add(1)));
        // O_EXCL never takes over a file or link someone else put there; the mode goes through the umask
        // like any new file's.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempPath = candidate;
            return fd;
        }
        // Tries another name only when the name is taken, for at most 100 attempts; any other
        // error stops at once.
        if (errno != EEXIST) break;
    }
    error = std::error_code(errno, std::generic_category());
    return -1;
}

bool ReplaceFileContent(const fs::path& target, std::string_view content, std::error_code& error) {
    fs::path temp;
    const int fd = CreateTempBeside(target, temp, error);
    if (fd < 0) return false;
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // An interrupted write is retried, and a short write advances through the rest of the
            // data.
            if (errno == EINTR) continue;
            error = std::error_code(errno, std::generic_category());
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::unlink(temp.c_str());
        return false;
    }
    // Keep the permissions (read-only bit included) of the file being replaced.
    struct stat old {};
    // If the target does not exist yet, the temporary file keeps its umask-based mode.
    if (::stat(target.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = std::error_code(errno, std::generic_category());
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace win
