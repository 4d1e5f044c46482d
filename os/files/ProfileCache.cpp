#include "os/files/internal/ProfileCache.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace win {

namespace {

// Longer than the coarsest time stamp of a file system a machine may live on (two seconds).
constexpr long long kSettleNanoseconds = 2'100'000'000LL;
constexpr std::size_t kMaxFiles = 64;

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

}  // namespace

bool ProfileCache::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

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
        if (content[end] == '\r' && start < content.size() && content[start] == '\n') ++start;
    }
    return lines;
}

ProfileCache& ProfileCache::Instance() {
    static ProfileCache cache;
    return cache;
}

std::shared_ptr<const ProfileCache::Lines> ProfileCache::Read(const std::filesystem::path& host) {
    const auto stampOf = [&](Stamp& stamp) {
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        stamp = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        return true;
    };
    Stamp stamp;
    if (!stampOf(stamp)) return nullptr;
    const std::string key = host.string();
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(key);
        if (it != files_.end() && it->second.stamp == stamp) return it->second.lines;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::ifstream in(host, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    auto lines = std::make_shared<const Lines>(SplitLines(text.str()));
    Stamp after;
    if (Nanoseconds(now) - Nanoseconds(stamp.modified) < kSettleNanoseconds || !stampOf(after) || !(after == stamp))
        return lines;
    std::lock_guard lock(mutex_);
    if (files_.size() >= kMaxFiles) files_.clear();
    files_[key] = Entry{stamp, lines};
    return lines;
}

}  // namespace win
