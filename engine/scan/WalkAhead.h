#pragma once
// The content walk's read-ahead: while the passes before the walk run, a thread lists the walk's
// folders, reads the version texts of the files the walk checks and weighs the folders it weighs,
// in the order the walk comes to them, a bounded way ahead. The walk takes each folder from it in
// turn. It never waits: once the next folder is not ready (the walk has caught up) or is not the
// one it expects, the thread stops and the walk reads that folder and all after it itself.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/FileVersionInfo.h"

// One folder of the walk as listed: its entries in order and, when it was read ahead, what the
// walk would read of them. A failure of such a read is kept for the walk to report as its own.
struct WalkFolder {
    struct Entry {
        std::string name;
        std::uint32_t attributes = 0;
        std::int64_t length = 0;
        std::int32_t read = -1;  // its version texts in `reads`, when read ahead
    };
    struct Read {
        vantrell::FILE_VERSION_INFO info;
        std::exception_ptr error;
    };
    struct Weight {
        bool tooBig = true;
        std::exception_ptr error;
    };

    std::string path;  // ending in "\"
    std::vector<Entry> entries;
    std::vector<Read> reads;
    std::vector<Weight> weights;  // of each folder the walk may enter, in order, once `weighed`
    bool weighed = false;

    // Whether the entry is a folder, linked or not; anything else is checked as a file.
    static bool IsFolder(const Entry& entry);
    // Whether the walk enters the entry when it walks subfolders (a linked folder is never entered).
    static bool IsWalkedFolder(const Entry& entry);
    // `path` (ending in "\") listed as the walk lists it: every entry but "." and "..".
    static WalkFolder List(std::string path);
};

class WalkAhead {
public:
    struct Root {
        std::string path;
        bool subFolders = false;
        bool weighFolders = false;  // subfolders over the size limit are not entered
    };
    // `checksVersion(file)`: whether the walk reads the file's version texts; called on the thread.
    // Throws std::system_error when no thread can be had.
    WalkAhead(std::vector<Root> roots, std::function<bool(const std::string&)> checksVersion,
              std::size_t entriesAhead = 32768);
    ~WalkAhead();  // the thread stops and is waited for
    WalkAhead(const WalkAhead&) = delete;
    WalkAhead& operator=(const WalkAhead&) = delete;

    // The next folder read ahead, when it is ready and is `path`; null otherwise, and from then on.
    std::unique_ptr<WalkFolder> Take(const std::string& path);

    // The folders read ahead and not taken yet.
    std::size_t Ready();

    // Whether a folder of this many bytes is left out of a weighed walk.
    static bool TooBig(std::int64_t bytes);

private:
    void Run();
    bool Visit(std::string path, bool subFolders, bool weighFolders);  // false once told to stop
    bool Hand(std::unique_ptr<WalkFolder> folder);                     // false once told to stop

    const std::vector<Root> roots_;
    const std::function<bool(const std::string&)> checksVersion_;
    const std::size_t entriesAhead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<WalkFolder>> ready_;  // under mutex_, as the next two
    std::size_t readyEntries_ = 0;
    bool stopped_ = false;                // the walk takes nothing more
    std::atomic<bool> stopping_{false};   // the same, read by the thread between two reads
    std::thread thread_;                  // last: started once the rest is in place
};
