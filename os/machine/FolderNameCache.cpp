#include "os/machine/internal/FolderNameCache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "os/types/Text.h"

namespace win {

namespace {

// Longer than the coarsest time stamp of a file system a machine may live on (two seconds).
constexpr long kSettleNanoseconds = 2'100'000'000L;
constexpr std::size_t kMaxFolderNames = 200'000;
constexpr std::size_t kMaxKeptNames = 1'000'000;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

}  // namespace

bool FolderNameCache::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

FolderNameCache& FolderNameCache::Instance() {
    static FolderNameCache cache;
    return cache;
}

bool FolderNameCache::StampOf(const std::filesystem::path& hostFolder, Stamp& stamp) {
    struct stat st {};
    if (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    return true;
}

FolderNameCache::Answer FolderNameCache::Find(const std::filesystem::path& hostFolder, std::string_view name,
                                              std::string& onDisk) {
    Stamp stamp;
    if (!StampOf(hostFolder, stamp)) return Answer::Unknown;
    const std::string key = hostFolder.string();
    const std::string upper = ToUpper(name);
    {
        std::lock_guard lock(mutex_);
        const auto it = folders_.find(key);
        if (it != folders_.end() && it->second.stamp == stamp) {
            const auto found = it->second.names.find(upper);
            if (found == it->second.names.end()) return Answer::Missing;
            onDisk = found->second;
            return Answer::Found;
        }
    }

    timespec listed{};
    ::clock_gettime(CLOCK_REALTIME, &listed);
    if (Nanoseconds(listed) - Nanoseconds(stamp.modified) < kSettleNanoseconds) return Answer::Unknown;
    Folder folder;
    DIR* dir = ::opendir(key.c_str());
    if (dir == nullptr) return Answer::Unknown;
    bool tooLarge = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (folder.names.size() >= kMaxFolderNames) {
            tooLarge = true;
            break;
        }
        folder.names.try_emplace(ToUpper(entry->d_name), entry->d_name);  // the first of a case wins
    }
    ::closedir(dir);
    Stamp after;
    if (tooLarge || !StampOf(hostFolder, after) || !(after == stamp)) return Answer::Unknown;
    folder.stamp = stamp;

    Answer answer = Answer::Missing;
    if (const auto found = folder.names.find(upper); found != folder.names.end()) {
        onDisk = found->second;
        answer = Answer::Found;
    }
    std::lock_guard lock(mutex_);
    if (const auto old = folders_.find(key); old != folders_.end()) {
        kept_ -= old->second.names.size();
        folders_.erase(old);
    }
    if (kept_ + folder.names.size() > kMaxKeptNames) {
        folders_.clear();
        kept_ = 0;
    }
    kept_ += folder.names.size();
    folders_.emplace(key, std::move(folder));
    return answer;
}

}  // namespace win
