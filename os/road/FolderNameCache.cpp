/*
 * Tells, for a host folder, whether a name is there regardless of case and how it is spelt on
 * disk. Each folder's listing is cached under its host path with the folder's stamp. A cached
 * listing answers only while the stamp still matches; otherwise the folder is listed again and
 * replaces it. The mutex guards the map and the running name count, and Unknown sends the caller
 * to look for itself.
 */
#include "os/road/internal/FolderNameCache.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "os/road/internal/Road.h"
#include "os/types/Text.h"

namespace win {

namespace {

// The entry of `folder` for a name of upper-case `upper` spelt `name`: the exact one if any.
std::optional<std::string> Lookup(const std::unordered_map<std::string, std::string>& names,
                                  const std::unordered_set<std::string>& others, const std::string& upper,
                                  std::string_view name) {
    const auto found = names.find(upper);
    if (found == names.end()) return std::nullopt;
    // Spellings differing only by case share one key: "a.txt" listed first fills names["A.TXT"],
    // and "A.TXT" goes to others, so asking for "A.TXT" returns that exact entry.
    if (found->second != name && others.count(std::string(name)) != 0) return std::string(name);
    return found->second;
}

constexpr std::size_t kMaxFolderNames = 100'000;
constexpr std::size_t kMaxKeptNames = 250'000;  // some 30 MB at most

}  // namespace

FolderNameCache& FolderNameCache::Instance() {
    static FolderNameCache cache;
    return cache;
}

FolderNameCache::Answer FolderNameCache::Find(int heldFolder, const std::filesystem::path& hostFolder,
                                              std::string_view name, std::string& onDisk) {
    FileStamp stamp;
    if (!FileStamp::OfHeld(heldFolder, true, stamp)) return Answer::Unknown;
    const std::string key = hostFolder.string();
    const std::string upper = ToUpper(name);
    {
        std::lock_guard lock(mutex_);
        const auto it = folders_.find(key);
        if (it != folders_.end() && it->second.stamp == stamp) {
            auto found = Lookup(it->second.names, it->second.others, upper, name);
            if (!found) return Answer::Missing;
            onDisk = std::move(*found);
            return Answer::Found;
        }
    }

    // Only a folder whose stamp has settled is listed and cached.
    if (!stamp.SettledAt(FileStamp::Now())) return Answer::Unknown;
    Folder folder;
    FolderEntries dir(OpenHeldFolderToList(heldFolder));
    if (!dir.Open()) return Answer::Unknown;
    bool tooLarge = false;
    while (const dirent* entry = dir.Next()) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // A folder of more names is never cached and answers Unknown.
        if (folder.names.size() >= kMaxFolderNames) {
            tooLarge = true;
            break;
        }
        // try_emplace keeps the first spelling listed; later collisions go to others.
        if (!folder.names.try_emplace(ToUpper(entry->d_name), entry->d_name).second) folder.others.insert(entry->d_name);
    }
    FileStamp after;
    // A stamp that changed during the listing means the names may be stale, so nothing is stored.
    if (tooLarge || !FileStamp::OfHeld(heldFolder, true, after) || !(after == stamp)) return Answer::Unknown;
    folder.stamp = stamp;

    Answer answer = Answer::Missing;
    if (auto found = Lookup(folder.names, folder.others, upper, name)) {
        onDisk = std::move(*found);
        answer = Answer::Found;
    }
    std::lock_guard lock(mutex_);
    if (const auto old = folders_.find(key); old != folders_.end()) {
        kept_ -= old->second.names.size();
        folders_.erase(old);
    }
    // Past the total cap every folder is dropped, not just the oldest.
    if (kept_ + folder.names.size() > kMaxKeptNames) {
        folders_.clear();
        kept_ = 0;
    }
    kept_ += folder.names.size();
    folders_.emplace(key, std::move(folder));
    return answer;
}

}  // namespace win
