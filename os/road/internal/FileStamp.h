#pragma once
// What tells a file or folder read before from a changed one: its identity, size and time stamp.
// A change made within the file system's time resolution after the read could leave them all as
// they were, so only what was read well after its last change may be kept by its stamp.
#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>

namespace win {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // The stamp of `host` (followed if a link) when it is a folder (`folder`) or a plain file.
    static bool Of(const std::filesystem::path& host, bool folder, FileStamp& stamp) {
        struct stat st {};
        if (::stat(host.c_str(), &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) return false;
        stamp = FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        return true;
    }
    // The stamp of the folder or file held open as `fd` (`folder` as for Of).
    static bool OfHeld(int fd, bool folder, FileStamp& stamp) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) return false;
        stamp = FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        return true;
    }
    // The time of a read that starts now.
    static timespec Now() {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return now;
    }
    // Whether what was read from `readAt` on may be kept by this stamp: the last change lies
    // longer before than the coarsest time stamp of a file system a machine may live on (two
    // seconds).
    bool SettledAt(const timespec& readAt) const {
        constexpr long long kSettle = 2'100'000'000LL;
        const auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; };
        return ns(readAt) - ns(modified) >= kSettle;
    }
    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

}  // namespace win
