#pragma once
// What a test watches a folder for: the files opened in it.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrell::test {

// The files opened in a folder from the watch's start on, by name, each once.
class OpenedFiles {
public:
    explicit OpenedFiles(const std::filesystem::path& folder) : OpenedFiles(std::vector<std::filesystem::path>{folder}) {}
    // The files opened in any of `folders`.
    explicit OpenedFiles(const std::vector<std::filesystem::path>& folders)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& folder : folders)
            if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~OpenedFiles() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;
    bool Watching() const { return fd_ >= 0; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The folder's own opens (its listings) come without a name.
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0) names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

private:
    int fd_;
};

}  // namespace vantrell::test
