#include "os/files/FolderWatches.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace win {

namespace {

// The files watched by every list of the process.
std::atomic<std::size_t> gWatchedFiles{0};

// A quarter of the watches the host grants the user.
std::size_t FileWatchesAllowed() {
    static const std::size_t allowed = [] {
        std::size_t granted = 0;
        if (!(std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> granted)) granted = 8192;  // the old default
        return granted / 4;
    }();
    return allowed;
}

std::string NameKey(int folderWatch, std::string_view name) {
    std::string key = std::to_string(folderWatch);
    key += ' ';
    key += name;
    return key;
}

}  // namespace

FolderWatches::FolderWatches() : changes_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatches::~FolderWatches() {
    if (changes_ >= 0) close(changes_);
    gWatchedFiles -= files_;
}

FolderWatches::Folder FolderWatches::WatchFolder(const MachineFolder& folder) {
    Folder watched;
    struct stat info {};
    if (changes_ < 0 || !folder.IsOpen() || fstat(folder.Fd(), &info) != 0) return watched;
    // Never a folder watched already, whose watch another reader of the list would end.
    watched.watch = folder.WatchChanges(changes_, IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                                      IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                                      IN_ONLYDIR | IN_MASK_CREATE);
    watched.device = info.st_dev;
    watched.inode = info.st_ino;
    return watched;
}

int FolderWatches::WatchFile(const MachineFolder& folder, std::string_view name) {
    if (changes_ < 0 || !folder.IsOpen() || name.empty() || name.find('/') != std::string_view::npos) return -1;
    // The name in the folder as held, through its descriptor: a link swapped in on the folder's
    // path is never followed, nor one at the name itself.
    std::string held = "/proc/self/fd/" + std::to_string(folder.Fd());
    held += '/';
    held += name;
    if (gWatchedFiles.load(std::memory_order_relaxed) >= FileWatchesAllowed()) return -1;
    // Inode events: a write or a new link through another folder's name is reported here too.
    const int watch = inotify_add_watch(changes_, held.c_str(), IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW);
    if (watch >= 0) {
        ++files_;
        ++gWatchedFiles;
    }
    return watch;
}

bool FolderWatches::IsWatched(const Folder& watched, const MachineFolder& folder) {
    struct stat now {};
    return watched.watch >= 0 && folder.IsOpen() && fstat(folder.Fd(), &now) == 0 && now.st_dev == watched.device &&
           now.st_ino == watched.inode;
}

void FolderWatches::EndFolder(const Folder& watched) {
    if (changes_ >= 0 && watched.watch >= 0) inotify_rm_watch(changes_, watched.watch);
}

void FolderWatches::ReadChanges() {
    if (changes_ < 0) return;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(changes_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;  // nothing more (EAGAIN)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                lost_ = true;
            } else if (event->len == 0) {
                changedWatches_.insert(event->wd);  // itself changed, moved, gone or no more watched
            } else {
                changedNames_.insert(NameKey(event->wd, std::string_view(event->name, ::strnlen(event->name, event->len))));
            }
        }
    }
}

bool FolderWatches::Changed(int folderWatch, std::string_view name) const {
    return !changedNames_.empty() && changedNames_.contains(NameKey(folderWatch, name));
}

}  // namespace win
