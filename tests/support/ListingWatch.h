#pragma once
// Whether folders were listed: a folder's listing reads it (IN_ACCESS), and so does opening it for
// a listing (IN_OPEN); a look at a name in it (stat) or an O_PATH open does not. For checking that
// a folder outside the machine, behind a link, never has its names read.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

namespace vantrell::test {

class ListingWatch {
public:
    ListingWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~ListingWatch() {
        if (fd_ >= 0) close(fd_);
    }
    ListingWatch(const ListingWatch&) = delete;
    ListingWatch& operator=(const ListingWatch&) = delete;

    bool Watch(const std::filesystem::path& folder) {
        return inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS) >= 0;
    }
    // Whether any watched folder (or a file in it) was opened or read since the last call.
    bool Read() {
        bool seen = false;
        alignas(inotify_event) char buffer[4096];
        while (read(fd_, buffer, sizeof buffer) > 0) seen = true;
        return seen;
    }

private:
    int fd_;
};

}  // namespace vantrell::test
