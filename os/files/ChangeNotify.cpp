// Folder change notification on inotify: one reader thread per handle turns the file system's
// events into the handle's signalled state, so waiting on it costs nothing while nothing changes.
#include "os/files/ChangeNotify.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/files/internal/FileCommon.h"
#include "os/machine/Machine.h"
#include "os/processes/KernelObject.h"
#include "os/machine/Paths.h"
#include "os/types/WinError.h"
#include "os/road/internal/Road.h"

namespace win {

namespace {

namespace fs = std::filesystem;

// Events closer together than this belong to one change (a file created, written and closed).
constexpr int kSettleMs = 15;
// A stream of events is still reported at least this often.
constexpr auto kLongestBurst = std::chrono::milliseconds(60);

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

class ChangeNotification : public KernelObject {
public:
    ChangeNotification(fs::path root, bool subtree, DWORD filter)
        : root_(std::move(root)), subtree_(subtree), filter_(filter) {}
    ~ChangeNotification() override { Stop(); }

    bool Start() {
        in_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (in_ < 0 || stop_ < 0) return false;
        rootWatch_ = Watch(root_);
        if (rootWatch_ < 0) return false;
        if (subtree_) WatchBelow(root_, false);
        reader_ = std::thread([this] { ReadLoop(); });
        return true;
    }

    void Stop() {
        if (reader_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(stop_, &one, sizeof one);
            reader_.join();
        }
        if (in_ >= 0) close(in_);
        if (stop_ >= 0) close(stop_);
        in_ = stop_ = -1;
    }

    bool IsSignaled() override { return changes_ > armedAt_; }
    void OnWaitSatisfied() override { seenAt_ = changes_; }

    // Called with the wait lock held.
    bool Rearm() {
        if (gone_) return false;
        armedAt_ = std::max(armedAt_, seenAt_);
        return true;
    }

private:
    // Watches the folder reached from drive C: without a link and held, through its descriptor:
    // whatever is swapped in on its path meanwhile, no folder elsewhere is watched.
    int Watch(const fs::path& folder) {
        const FileDescriptor held(OpenMachineFolder(CurrentMachine(), folder));
        if (held.Get() < 0) return -1;
        const std::string self = "/proc/self/fd/" + std::to_string(held.Get());
        const int wd = inotify_add_watch(in_, self.c_str(), kWatchMask & ~IN_DONT_FOLLOW);
        if (wd >= 0) watches_[wd] = folder;
        return wd;
    }

    // Watches every folder below `folder` (watched already), each before its content is read, so
    // nothing made meanwhile slips between the listing and the watch. A folder that cannot be read
    // (gone again, no access) is passed over; its siblings are still watched. With `made`, the
    // folder was just created and may have been filled before its watch existed: what is in it
    // counts as changes. True when one of those is a change the filter asks for.
    bool WatchBelow(const fs::path& folder, bool made) {
        bool hit = false;
        for (const auto& [name, dir] : Entries(folder)) {
            if (made) hit = (filter_ & (dir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0 || hit;
            if (dir && Watch(folder / name) >= 0) hit = WatchBelow(folder / name, made) || hit;
        }
        return hit;
    }

    // The entries of the machine folder `folder` and whether each is a folder (a link is not),
    // the folder reached from drive C: without a link: one swapped in for it is never listed.
    static std::vector<std::pair<std::string, bool>> Entries(const fs::path& folder) {
        std::vector<std::pair<std::string, bool>> entries;
        FolderEntries dir(OpenMachineFolderToList(CurrentMachine(), folder));
        if (!dir.Open()) return entries;
        while (const dirent* entry = dir.Next()) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            if (::fstatat(dir.Fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            entries.emplace_back(name, S_ISDIR(info.st_mode));
        }
        return entries;
    }

    // A folder that left the tree: its watches and those below it go, so what happens to it
    // elsewhere is no change of the tree.
    void Unwatch(const fs::path& folder) {
        const std::string prefix = folder.string() + "/";
        for (auto it = watches_.begin(); it != watches_.end();) {
            const std::string& path = it->second.native();
            if (it->first != rootWatch_ && (path == folder.native() || path.compare(0, prefix.size(), prefix) == 0)) {
                inotify_rm_watch(in_, it->first);
                it = watches_.erase(it);
            } else {
                ++it;
            }
        }
    }

    bool Matches(const inotify_event& e) const {
        const bool dir = (e.mask & IN_ISDIR) != 0;
        if (e.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
            return (filter_ & (dir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
        if (e.mask & IN_ATTRIB) return (filter_ & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) != 0;
        if (e.mask & (IN_MODIFY | IN_CLOSE_WRITE))
            return !dir && (filter_ & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) != 0;
        return false;
    }

    // Reads every waiting event; true when one of them is a change the filter asks for.
    bool Drain() {
        bool hit = false;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(in_, buffer, sizeof buffer);
            if (n <= 0) return hit;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    // Events were dropped, folders made among them too: look for them afresh.
                    hit = true;
                    if (subtree_) WatchBelow(root_, false);
                    continue;
                }
                if (e->wd == rootWatch_ && (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                    if (!goneSeen_) hit = true;
                    goneSeen_ = true;
                    continue;
                }
                if (e->mask & IN_IGNORED) {
                    watches_.erase(e->wd);
                    continue;
                }
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) continue;
                // Without the subtree flag only the folder's own entries count.
                if (!subtree_ && e->wd != rootWatch_) continue;
                if (subtree_ && (e->mask & IN_ISDIR) && e->len > 0) {
                    const auto parent = watches_.find(e->wd);
                    if (parent != watches_.end()) {
                        const fs::path folder = parent->second / e->name;
                        if (e->mask & IN_MOVED_FROM) {
                            Unwatch(folder);
                        } else if ((e->mask & (IN_CREATE | IN_MOVED_TO)) && Watch(folder) >= 0) {
                            // A folder moved in is one change; one just made may hold files
                            // written before its watch existed, whose own events never came.
                            hit = WatchBelow(folder, (e->mask & IN_CREATE) != 0) || hit;
                        }
                    }
                }
                hit = Matches(*e) || hit;
            }
        }
    }

    void ReadLoop() {
        for (;;) {
            pollfd fds[2] = {{stop_, POLLIN, 0}, {in_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[0].revents & POLLIN) return;
            bool hit = Drain();
            const auto started = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - started < kLongestBurst) {
                pollfd more[2] = {{stop_, POLLIN, 0}, {in_, POLLIN, 0}};
                if (poll(more, 2, kSettleMs) <= 0) break;
                if (more[0].revents & POLLIN) return;
                hit = Drain() || hit;
            }
            if (!hit) continue;
            const bool gone = goneSeen_;
            ChangeState([&] {
                ++changes_;
                gone_ = gone;
            });
            if (gone) return;
        }
    }

    const fs::path root_;
    const bool subtree_;
    const DWORD filter_;
    int in_ = -1;
    int stop_ = -1;
    int rootWatch_ = -1;
    std::map<int, fs::path> watches_;  // reader thread only, once started
    bool goneSeen_ = false;            // reader thread only
    std::thread reader_;
    // Guarded by the wait lock.
    std::uint64_t changes_ = 0;
    std::uint64_t armedAt_ = 0;
    std::uint64_t seenAt_ = 0;
    bool gone_ = false;
};

}  // namespace

HANDLE FindFirstChangeNotification(LPCSTR pathName, BOOL watchSubtree, DWORD notifyFilter) {
    if (pathName == nullptr || notifyFilter == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool missing = false;
    const auto host = HostPath(pathName, &missing);
    std::error_code ec;
    if (!host || missing || !fs::is_directory(*host, ec) || fs::is_symlink(*host, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto notification = std::make_shared<ChangeNotification>(*host, watchSubtree != FALSE, notifyFilter);
    if (!notification->Start()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return RegisterHandle(std::move(notification));
}

BOOL FindNextChangeNotification(HANDLE changeHandle) {
    auto notification = LookupHandleAs<ChangeNotification>(changeHandle);
    if (!notification) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool armed = false;
    ChangeState([&] { armed = notification->Rearm(); });
    if (!armed) SetLastError(ERROR_PATH_NOT_FOUND);
    return armed ? TRUE : FALSE;
}

BOOL FindCloseChangeNotification(HANDLE changeHandle) {
    auto notification = LookupHandleAs<ChangeNotification>(changeHandle);
    if (!notification) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    notification->Stop();
    return CloseHandle(changeHandle);
}

}  // namespace win
