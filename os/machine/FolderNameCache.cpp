/*
 * Answers whether a folder holds a name in any letter case, and how that name is spelt on disk,
 * caching each folder's names by their upper-cased form. A cached listing is used while the
 * folder's stamp is unchanged. Otherwise the folder is listed again, but only when its stamp has
 * settled and is still the same after the listing, so a listing that raced a change is never kept.
 * Unknown tells the caller to look for itself.
 */
#include "os/machine/internal/FolderNameCache.h"

#include <dirent.h>

#include <cstring>

#include "os/types/Text.h"

namespace win {

namespace {

constexpr std::size_t kMaxFolderNames = 100'000;
// Past this total, every cached folder is dropped at once; a folder holding more than
// kMaxFolderNames is never cached.
constexpr std::size_t kMaxKeptNames = 250'000;  // some 30 MB at most

}  // namespace

FolderNameCache& FolderNameCache::Instance() {
    static FolderNameCache cache;
    return cache;
}

FolderNameCache::Answer FolderNameCache::Find(const std::filesystem::path& hostFolder, std::string_view name,
                                              std::string& onDisk) {
    FileStamp stamp;
    // A folder whose stamp cannot be read gives Unknown, not Missing.
    if (!FileStamp::Of(hostFolder, true, stamp)) return Answer::Unknown;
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

    // A folder changed too recently could change again without a new stamp, so it is not listed
    // into the cache.
    if (!stamp.SettledAt(FileStamp::Now())) return Answer::Unknown;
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
    FileStamp after;
    // A folder that changed while it was being read is not cached.
    if (tooLarge || !FileStamp::Of(hostFolder, true, after) || !(after == stamp)) return Answer::Unknown;
    folder.stamp = stamp;

    Answer answer = Answer::Missing;
    if (const auto found = folder.names.find(upper); found != folder.names.end()) {
        onDisk = found->second;
        answer = Answer::Found;
    }
    std::lock_guard lock(mutex_);
    // The folder's old entry is taken off the count before the limit test.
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
