#include "engine/scan/WalkAhead.h"

#include <algorithm>
#include <chrono>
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

// A time of a file's own look-up as a file time, as a listing gives its times.
std::uint64_t FileTimeOf(const timespec& time) {
    return kEpochDifference + static_cast<std::uint64_t>(time.tv_sec) * 10000000ULL +
           static_cast<std::uint64_t>(time.tv_nsec) / 100;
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

WalkFolder::Stamp WalkFolder::StampOf(const struct stat& info) {
    return {S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0,
            FileTimeOf(info.st_mtim),
            FileTimeOf(info.st_ctim),
            static_cast<std::uint64_t>(info.st_nlink),
            static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino)};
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

bool WalkFolderMatch::Holds(std::string_view name) {
    if (!folderHolds_) return false;
    const auto& reads = ahead_->reads;
    while (read_ < reads.size() && reads[read_].name != name && ListedBefore(reads[read_].name, name)) ++read_;
    return read_ < reads.size() && reads[read_].name == name;
}

const WalkFolder::Read* WalkFolderMatch::ReadOf(std::string_view name, const WalkFolder::Stamp& now) {
    if (!folderHolds_) return nullptr;
    const auto& reads = ahead_->reads;
    // The walk's next name is most often the next read: met by a plain comparison first.
    while (read_ < reads.size() && reads[read_].name != name && ListedBefore(reads[read_].name, name)) ++read_;
    if (read_ == reads.size() || reads[read_].name != name) return nullptr;
    const WalkFolder::Read& read = reads[read_++];
    // The inode's change time too must lie well before: a change in the same tick of its clock, the
    // time put back after it, would leave the whole stamp as it was.
    if (now.changed == 0 || read.stamp != now || !WalkFolder::Settled(now.written, ahead_->listedAt) ||
        !WalkFolder::Settled(now.changed, ahead_->listedAt))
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
    thread_ = std::thread([this] { Run(); });
}

WalkAhead::~WalkAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        stopping_.store(true, std::memory_order_relaxed);
    }
    changed_.notify_all();
    thread_.join();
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

bool WalkAhead::Spent() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spent_ || !ended_ || !ready_.empty() || visiting_) return false;
    spent_ = true;
    return true;
}

bool WalkAhead::Crowded(WalkReadFolder& folder) const {
    struct stat info {};
    if (!folder.Get().IsOpen() || !folder.Get().Stat(".", info) || info.st_size <= 0) return false;
    const auto bytes = static_cast<std::uint64_t>(info.st_size);
    return bytes >= kCrowdedLeast && bytes / kCrowdedEntryBytes > entriesAhead_;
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
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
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
        WalkReadFolder held(path);
        // The walk takes such a folder as it is, with nothing read, once it comes to it.
        if (Crowded(held)) return false;
        WalkFolder::Listing listing(path, count);
        std::size_t listed = 0;
        std::string file;  // the path of the file listed, in one room for the folder
        std::size_t longRun = 0;  // plain files long enough to read, one after another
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
                WalkFolder::Read read{std::move(name), {}, -1, {}};
                vantrell::FILE_VERSION_INFO info;
                struct stat opened {};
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
                read.stamp = WalkFolder::StampOf(opened);
                // Each read is the walk's as soon as it is made: a walk that catches up with this
                // folder takes it.
                std::lock_guard<std::mutex> lock(mutex_);
                if (!visiting_) return false;
                WalkFolder& folder = *visiting_;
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
