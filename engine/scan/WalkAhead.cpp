#include "engine/scan/WalkAhead.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "common/modFileFolderInfo.h"
#include "os/files/FileAttributes.h"
#include "os/files/VersionInfo.h"
#include "os/types/Text.h"

namespace {

constexpr std::int64_t kFolderSizeLimit = 5000000;
// 100-nanosecond ticks of file times: from 1601 to 1970, and two seconds and a little.
constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;
constexpr std::uint64_t kSettle = 21000000ULL;

bool Empty(const vantrell::FILE_VERSION_INFO& info) {
    return info.CompanyName.empty() && info.FileDescription.empty() && info.FileVersion.empty() &&
           info.InternalName.empty() && info.LegalCopyright.empty() && info.OriginalFileName.empty() &&
           info.ProductName.empty() && info.ProductVersion.empty();
}

// In the order listings give names: without regard to case, then by their bytes.
bool ListedBefore(std::string_view a, std::string_view b) {
    const int order = win::CompareNoCase(a, b);
    return order != 0 ? order < 0 : a < b;
}

}  // namespace

bool WalkFolder::IsFolder(std::uint32_t attributes) {
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WalkFolder::IsWalkedFolder(std::uint32_t attributes) {
    return IsFolder(attributes) && (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::uint64_t WalkFolder::WrittenOf(const win::WIN32_FIND_DATA& data) {
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::uint64_t WalkFolder::WrittenOf(const struct stat& info) {
    return kEpochDifference + static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 10000000ULL +
           static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
}

std::int64_t WalkFolder::LengthOf(const win::WIN32_FIND_DATA& data) {
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::uint64_t WalkFolder::Now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return kEpochDifference + static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

bool WalkFolder::Settled(std::uint64_t written, std::uint64_t readAt) {
    return written != 0 && readAt > written && readAt - written >= kSettle;
}

void WalkFolderMatch::Folder(std::uint64_t written) {
    folderHolds_ = ahead_ != nullptr && written == ahead_->written && WalkFolder::Settled(written, ahead_->listedAt);
}

bool WalkFolder::TypedOnly(const win::WIN32_FIND_DATA& data) {
    return (data.dwFileAttributes == win::FILE_ATTRIBUTE_NORMAL || data.dwFileAttributes == win::FILE_ATTRIBUTE_DIRECTORY) &&
           data.ftLastWriteTime.dwHighDateTime == 0 && data.ftLastWriteTime.dwLowDateTime == 0;
}

const WalkFolder::Read* WalkFolderMatch::Watched(std::string_view name) {
    if (!Holds(name)) return nullptr;
    const WalkFolder::Read& read = ahead_->reads[read_];
    return read.watched ? &read : nullptr;
}

bool WalkFolderMatch::Holds(std::string_view name) {
    if (!folderHolds_) return false;
    const auto& reads = ahead_->reads;
    while (read_ < reads.size() && reads[read_].name != name && ListedBefore(reads[read_].name, name)) ++read_;
    return read_ < reads.size() && reads[read_].name == name;
}

const WalkFolder::Read* WalkFolderMatch::ReadOf(std::string_view name, std::int64_t length, std::uint64_t written) {
    if (!folderHolds_) return nullptr;
    const auto& reads = ahead_->reads;
    // The walk's next name is most often the next read: met by a plain comparison first.
    while (read_ < reads.size() && reads[read_].name != name && ListedBefore(reads[read_].name, name)) ++read_;
    if (read_ == reads.size() || reads[read_].name != name) return nullptr;
    const WalkFolder::Read& read = reads[read_++];
    if (read.length != length || read.written != written || !WalkFolder::Settled(written, ahead_->listedAt))
        return nullptr;
    return &read;
}

const vantrell::FILE_VERSION_INFO& WalkFolderMatch::Info(const WalkFolder::Read& read) const {
    static const vantrell::FILE_VERSION_INFO kNone;
    return read.info >= 0 ? ahead_->infos[static_cast<std::size_t>(read.info)] : kNone;
}

bool WalkFolderMatch::Small(std::string_view name) {
    if (ahead_ == nullptr || !ahead_->weighed) return false;
    const auto& weights = ahead_->weights;
    while (weight_ < weights.size() && ListedBefore(weights[weight_].name, name)) ++weight_;
    if (weight_ == weights.size() || weights[weight_].name != name) return false;
    const WalkFolder::Weight& weight = weights[weight_++];
    return !weight.tooBig && !weight.failed;
}

bool WalkAhead::TooBig(std::int64_t bytes) { return bytes > kFolderSizeLimit; }

WalkAhead::WalkAhead(std::vector<Root> roots, std::function<bool(const std::string&)> checksVersion,
                     std::size_t entriesAhead)
    : roots_(std::move(roots)), checksVersion_(std::move(checksVersion)), entriesAhead_(entriesAhead) {
    // Without a watch every file is looked at twice, as before there was one.
    changes_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        if (changes_ >= 0) close(changes_);
        throw;
    }
}

WalkAhead::~WalkAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        stopping_.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
    thread_.join();
    if (changes_ >= 0) close(changes_);
}

void WalkAhead::Watch(const win::MachineFolder& held) {
    if (changes_ < 0 || !held.IsOpen()) return;
    struct stat folder {};
    if (fstat(held.Fd(), &folder) != 0) return;
    // Never a folder watched already, whose watch another folder of the walk would end.
    const int watch = held.WatchChanges(changes_, IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                                      IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                                      IN_ONLYDIR | IN_MASK_CREATE);
    if (watch < 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!visiting_) return;
    visiting_->watch = watch;
    visiting_->device = folder.st_dev;
    visiting_->inode = folder.st_ino;
}

bool WalkAhead::SameFolder(const WalkFolder& folder, int held) {
    struct stat now {};
    return folder.watch >= 0 && held >= 0 && fstat(held, &now) == 0 && now.st_dev == folder.device &&
           now.st_ino == folder.inode;
}

void WalkAhead::ReadChanges() {
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(changes_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;  // nothing more (EAGAIN)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                changesLost_ = true;
            } else if (event->len == 0) {
                changedFolders_.insert(event->wd);  // itself changed, moved, gone or no more watched
            } else {
                changedNames_.insert(std::to_string(event->wd) + ' ' +
                                     std::string(event->name, ::strnlen(event->name, event->len)));
            }
        }
    }
}

WalkAhead::Seen WalkAhead::Watched(const WalkFolder& folder, std::string_view name) {
    constexpr std::size_t kReadEvery = 64;
    if (changes_ < 0 || folder.watch < 0) return Seen::Unknown;
    if (folder.watch != askedOf_ || ++asked_ >= kReadEvery) {
        ReadChanges();
        askedOf_ = folder.watch;
        asked_ = 0;
    }
    if (changesLost_ || changedFolders_.contains(folder.watch)) return Seen::Unknown;
    if (!changedNames_.empty() && changedNames_.contains(std::to_string(folder.watch) + ' ' + std::string(name)))
        return Seen::Changed;
    return Seen::Nothing;
}

void WalkAhead::Forget(const WalkFolder& folder) {
    if (changes_ >= 0 && folder.watch >= 0) inotify_rm_watch(changes_, folder.watch);
}

std::unique_ptr<WalkFolder> WalkAhead::Take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::unique_ptr<WalkFolder> folder;
    if (!stopped_ && !ready_.empty() && ready_.front()->path == path) {
        folder = std::move(ready_.front());
        ready_.pop_front();
        readyEntries_ -= Held(*folder);
    } else {
        // The walk has caught up (it reads on without waiting) or went another way (a handler
        // changed its folders, or a folder came, went or changed size since it was read ahead).
        // Caught up with the folder being read: what is read of it so far is the walk's, and the
        // walk reads only the rest itself.
        if (!stopped_ && ready_.empty() && visiting_ && visiting_->path == path) folder = std::move(visiting_);
        stopped_ = true;
        stopping_.store(true, std::memory_order_relaxed);
        ready_.clear();
        visiting_.reset();
    }
    lock.unlock();
    changed_.notify_all();
    return folder;
}

std::size_t WalkAhead::Ready() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ready_.size();
}

std::size_t WalkAhead::Held(const WalkFolder& folder) { return 1 + folder.reads.size() + folder.weights.size(); }

void WalkAhead::Run() {
    try {
        for (const Root& root : roots_) {
            if (root.path.empty()) continue;
            std::string path = root.path;
            if (path.back() != '\\') path += '\\';
            if (!Visit(std::move(path), root.subFolders, root.weighFolders)) break;
        }
    } catch (...) {
        // Whatever is not read ahead, the walk reads itself.
    }
}

bool WalkAhead::Visit(std::string path, bool subFolders, bool weighFolders) {
    {
        auto folder = std::make_unique<WalkFolder>();
        folder->path = path;
        folder->listedAt = WalkFolder::Now();
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return false;
        visiting_ = std::move(folder);
    }
    std::vector<std::string> enter;
    bool whole = true;
    {
        // Only what the walk would read is kept: a folder of many files costs its names while it
        // is listed, not after, and no more of them than the read-ahead takes.
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(entriesAhead_ + 1, UINT32_MAX));
        WalkFolder::Listing listing(path, count);
        WalkReadFolder held(path);
        std::size_t listed = 0;
        std::string file;  // the path of the file listed, in one room for the folder
        std::size_t longRun = 0;  // plain files long enough to read, one after another
        std::size_t looked = 0;   // files looked at or opened, up to the watch
        bool watched = false;
        if (listing.Opened()) {
            do {
                if (stopping_.load(std::memory_order_relaxed)) return false;
                const win::WIN32_FIND_DATA& data = listing.Entry();
                std::string name = win::StripAtNul(data.cFileName);
                if (name == ".") {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (!visiting_) return false;
                    visiting_->written = WalkFolder::WrittenOf(data);
                    continue;
                }
                if (name == "..") continue;
                // The walk lists every folder again itself: of a folder this large, the read-ahead
                // gives what it has read so far, and ends there rather than list it all twice.
                if (++listed > entriesAhead_) {
                    whole = false;
                    break;
                }
                if (WalkFolder::IsWalkedFolder(data.dwFileAttributes)) {
                    if (subFolders) enter.push_back(std::move(name));
                    continue;
                }
                if (WalkFolder::IsFolder(data.dwFileAttributes)) continue;  // a linked one
                file.assign(path).append(name);
                if (!checksVersion_(file)) continue;
                WalkFolder::Read read{std::move(name), 0, 0, -1, {}};
                vantrell::FILE_VERSION_INFO info;
                struct stat opened {};
                // Begun before the look or open that stamps the file: a change after it is reported.
                if (!watched && ++looked > kWatchAfter) {
                    watched = true;
                    Watch(held.Get());
                }
                // A plain file is looked at first: one too short for a program's header has no
                // texts to read, and a look costs less than an open; it is stamped by that look.
                // Within a run of files long enough to read (a folder of programs) the look would
                // only add a call to the open's own: such a file is opened at once, and one found
                // short so reads as nothing, as it would unread, and ends the run.
                const bool lookFirst = longRun < kLongRun;
                const bool lookedAt = data.bPlainFile && lookFirst && held.Get().Stat(read.name, opened) &&
                                      S_ISREG(opened.st_mode);
                if (!lookedAt || opened.st_size >= win::kShortestVersionedFile) {
                    read.error = modFileFolder::ReadFileInformation(held.Get(), read.name, info, data.bPlainFile,
                                                                    &opened);
                    // Stamped by the file read, as the walk's listing will see it unchanged; one not
                    // opened, by a look at it, or left to the walk.
                    if (opened.st_mode == 0 && !held.Get().Stat(read.name, opened)) continue;
                }
                if (data.bPlainFile)
                    longRun = S_ISREG(opened.st_mode) && opened.st_size >= win::kShortestVersionedFile ? longRun + 1 : 0;
                read.length = S_ISREG(opened.st_mode) ? static_cast<std::int64_t>(opened.st_size) : 0;
                read.written = WalkFolder::WrittenOf(opened);
                // Each read is the walk's as soon as it is made: a walk that catches up with this
                // folder takes it.
                std::lock_guard<std::mutex> lock(mutex_);
                if (!visiting_) return false;
                WalkFolder& folder = *visiting_;
                // A file of other names too may change through one in another folder, unseen here.
                read.watched = folder.watch >= 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1;
                if (!Empty(info)) {
                    read.info = static_cast<std::int32_t>(folder.infos.size());
                    folder.infos.push_back(std::move(info));
                }
                folder.reads.push_back(std::move(read));
            } while (listing.Next());
        }
    }
    // Its sub-folders past the cut are not known: the walk reads them and all after them itself.
    if (!whole) {
        Hand();
        return false;
    }
    if (subFolders && weighFolders) {
        std::vector<WalkFolder::Weight> weights;
        std::vector<std::string> small;
        for (std::string& name : enter) {
            if (stopping_.load(std::memory_order_relaxed)) return false;
            WalkFolder::Weight weight{name, true, false};
            try {
                weight.tooBig = TooBig(modFileFolder::GetFolderSize(path + name));
            } catch (...) {
                weight.failed = true;
            }
            if (!weight.tooBig && !weight.failed) small.push_back(std::move(name));
            weights.push_back(std::move(weight));
        }
        enter = std::move(small);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!visiting_) return false;
        visiting_->weights = std::move(weights);
        visiting_->weighed = true;
    }
    if (!Hand()) return false;
    for (const std::string& name : enter)
        if (!Visit(path + name + "\\", subFolders, weighFolders)) return false;
    return true;
}

bool WalkAhead::Hand() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A folder larger than the bound still goes, alone.
    changed_.wait(lock, [this] { return stopped_ || ready_.empty() || readyEntries_ < entriesAhead_; });
    if (stopped_ || !visiting_) return false;
    readyEntries_ += Held(*visiting_);
    ready_.push_back(std::move(visiting_));
    lock.unlock();
    changed_.notify_all();
    return true;
}
