/*
 * Reads profile files into shared, immutable line lists cached by host path and file stamp, and
 * remembers which host file a caller's name last reached. Both maps sit behind one mutex, and each
 * is emptied outright once it holds kMaxFiles entries. Read hands out shared pointers, so callers
 * keep their lines even after the map is cleared.
 */
#include "os/files/internal/ProfileCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"
#include "os/machine/Machine.h"
#include "os/road/internal/Road.h"

namespace win {

namespace {

// Caps both the stamp cache and the name map; at the cap the whole map is dropped, not one entry.
constexpr std::size_t kMaxFiles = 64;

}  // namespace

std::optional<std::string> ProfileCache::ReadText(int fd) { return ReadAllOf(fd, kMaxFileSize); }

ProfileCache::Lines ProfileCache::SplitLines(const std::string& content) {
    Lines lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
        // A CR LF pair is one break, and a lone CR or LF is one too. For example, "a\r\nb\n" gives
        // {"a","b"} and "a\n\nb" gives {"a","","b"}; a final break adds no empty line.
        if (content[end] == '\r' && start < content.size() && content[start] == '\n') ++start;
    }
    return lines;
}

std::optional<std::filesystem::path> ProfileCache::Remembered(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto it = names_.find(key);
    if (it == names_.end()) return std::nullopt;
    return it->second;
}

void ProfileCache::Remember(const std::string& key, const std::filesystem::path& host) {
    std::lock_guard lock(mutex_);
    if (names_.size() >= kMaxFiles) names_.clear();
    names_[key] = host;
}

ProfileCache& ProfileCache::Instance() {
    static ProfileCache cache;
    return cache;
}

std::shared_ptr<const ProfileCache::Lines> ProfileCache::Read(const std::filesystem::path& host) {
    FileStamp stamp;
    // Stamped before reading; a path with no stamp yields null and nothing is cached.
    if (!FileStamp::Of(host, false, stamp)) return nullptr;
    const std::string key = host.string();
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(key);
        // The lock is not held across the read, so two threads may both read the same file; the
        // later store wins.
        if (it != files_.end() && it->second.stamp == stamp) return it->second.lines;
    }
    const timespec readAt = FileStamp::Now();
    // The plain file looked at only, in its folder reached from drive C: without a link, opened
    // without waiting on whatever was put in its place since.
    if (!HasCurrentMachine()) return nullptr;
    const FileDescriptor folder(OpenMachineFolder(CurrentMachine(), host.parent_path()));
    if (folder.Get() < 0) return nullptr;
    const FileDescriptor file(OpenPlainFile(folder.Get(), host.filename().c_str(), O_RDONLY));
    if (file.Get() < 0) return nullptr;
    const auto text = ReadText(file.Get());
    if (!text) return nullptr;
    auto lines = std::make_shared<const Lines>(SplitLines(*text));
    FileStamp after;
    // Lines read while the stamp could still change, or whose stamp moved during the read, are
    // returned but not stored.
    if (!stamp.SettledAt(readAt) || !FileStamp::Of(host, false, after) || !(after == stamp)) return lines;
    std::lock_guard lock(mutex_);
    if (files_.size() >= kMaxFiles) files_.clear();
    files_[key] = Entry{stamp, lines};
    return lines;
}

}  // namespace win
