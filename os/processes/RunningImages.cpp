#include "os/processes/RunningImages.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

namespace win {

bool IsImageOfRunningProcess(const std::filesystem::path& hostPath) {
    struct stat target {};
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
        found = image.st_dev == target.st_dev && image.st_ino == target.st_ino;
    }
    closedir(proc);
    return found;
}

}  // namespace win
