/*
 * Tells, from the /proc exe links this user can read, whether a file is a running process's image
 * and whether a process runs the caller's own image; each call rescans.
 */
#include "os/processes/RunningImages.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

namespace win {

bool IsImageOfRunningProcess(const std::filesystem::path& hostPath) {
    struct stat target {};
    // lstat does not follow links, so a symlink, a folder or a missing file is never reported as
    // in use.
    if (lstat(hostPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(proc);
        if (entry == nullptr) break;
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        const std::string exe = std::string("/proc/") + entry->d_name + "/exe";
        struct stat image {};
        // Processes of other users cannot be looked at; they are not ours to guard.
        if (stat(exe.c_str(), &image) != 0) continue;
        // Device and inode name the file itself, so another path or a hard link to the same image
        // matches too.
        found = image.st_dev == target.st_dev && image.st_ino == target.st_ino;
    }
    closedir(proc);
    return found;
}

bool IsProcessOfCurrentImage(long processId) {
    std::error_code ec;
    const auto mine = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const auto theirs = std::filesystem::read_symlink("/proc/" + std::to_string(processId) + "/exe", ec);
    if (ec) return false;
    return std::filesystem::equivalent(mine, theirs, ec) && !ec;
}

}  // namespace win
