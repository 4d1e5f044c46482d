#include "engine/scan/WalkAhead.h"

#include <utility>

#include "common/modFileFolderInfo.h"
#include "os/files/FileAttributes.h"
#include "os/files/FindFiles.h"
#include "os/types/Text.h"

namespace {

constexpr std::int64_t kFolderSizeLimit = 5000000;

}  // namespace

bool WalkFolder::IsFolder(const Entry& entry) {
    return entry.attributes != win::INVALID_FILE_ATTRIBUTES && (entry.attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WalkFolder::IsWalkedFolder(const Entry& entry) {
    return IsFolder(entry) && (entry.attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

WalkFolder WalkFolder::List(std::string path) {
    WalkFolder folder;
    folder.path = std::move(path);
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = win::FindFirstFile((folder.path + "*").c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return folder;
    do {
        std::string name = win::StripAtNul(data.cFileName);
        if (name == "." || name == "..") continue;
        const std::int64_t length = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        folder.entries.push_back(Entry{std::move(name), data.dwFileAttributes, length, -1});
    } while (win::FindNextFile(find, &data));
    win::FindClose(find);
    return folder;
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
        readyEntries_ -= folder->entries.size();
    } else {
        // The walk has caught up (it reads on without waiting) or went another way (a handler
        // changed its folders, or a folder changed size between the two weighings).
        stopped_ = true;
        stopping_.store(true, std::memory_order_relaxed);
        ready_.clear();
    }
    lock.unlock();
    changed_.notify_all();
    return folder;
}

std::size_t WalkAhead::Ready() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ready_.size();
}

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
    auto folder = std::make_unique<WalkFolder>(WalkFolder::List(std::move(path)));
    std::vector<std::string> enter;
    for (WalkFolder::Entry& entry : folder->entries) {
        if (stopping_.load(std::memory_order_relaxed)) return false;
        if (WalkFolder::IsWalkedFolder(entry)) {
            if (subFolders) enter.push_back(entry.name);
            continue;
        }
        if (WalkFolder::IsFolder(entry)) continue;  // a linked one
        const std::string file = folder->path + entry.name;
        if (!checksVersion_(file)) continue;
        WalkFolder::Read read;
        read.error = modFileFolder::ReadFileInformation(file, read.info);
        entry.read = static_cast<std::int32_t>(folder->reads.size());
        folder->reads.push_back(std::move(read));
    }
    if (subFolders && weighFolders) {
        folder->weighed = true;
        std::vector<std::string> small;
        for (std::string& name : enter) {
            if (stopping_.load(std::memory_order_relaxed)) return false;
            WalkFolder::Weight weight;
            try {
                weight.tooBig = TooBig(modFileFolder::GetFolderSize(folder->path + name));
            } catch (...) {
                weight.error = std::current_exception();
            }
            if (!weight.tooBig) small.push_back(std::move(name));
            folder->weights.push_back(std::move(weight));
        }
        enter = std::move(small);
    }
    const std::string here = folder->path;
    if (!Hand(std::move(folder))) return false;
    for (const std::string& name : enter)
        if (!Visit(here + name + "\\", subFolders, weighFolders)) return false;
    return true;
}

bool WalkAhead::Hand(std::unique_ptr<WalkFolder> folder) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A folder larger than the bound still goes, alone.
    changed_.wait(lock, [this] { return stopped_ || ready_.empty() || readyEntries_ < entriesAhead_; });
    if (stopped_) return false;
    readyEntries_ += folder->entries.size();
    ready_.push_back(std::move(folder));
    lock.unlock();
    changed_.notify_all();
    return true;
}
