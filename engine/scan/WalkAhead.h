#pragma once
// The content walk's read-ahead: while the passes before the walk run, a thread lists the walk's
// folders, reads the version texts of the files the walk checks and weighs the folders it weighs,
// in the order the walk comes to them, a bounded way ahead. The walk lists each folder itself when
// it comes to it and takes from the read-ahead only what still holds: the texts of a file whose
// stamp (length, time of last change, and what no writer can put back: the inode's change time,
// its links, the file itself), as the walk's own look at it finds it, is the one read ahead, in a
// folder that has not changed since, and the weights of folders small enough to enter. A look
// costs less than watching each file for changes would, and takes none of the user's watches. It
// never waits: once the next folder is not ready (the walk has caught up) or is not the one it
// expects, the thread stops and the walk reads that folder and all after it itself; of the folder
// the thread is reading when the walk comes to it, the walk takes the files read so far and reads
// only the rest.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/FileVersionInfo.h"
#include "os/files/FindFiles.h"
#include "os/files/MachineFiles.h"

// The folder whose files a walk reads, reached from drive C: once, at the first file read, and
// held while its listing is walked: its files are then opened in it by name.
class WalkReadFolder {
public:
    explicit WalkReadFolder(const std::string& path) : path_(path) {}
    const win::MachineFolder& Get() {
        if (!folder_) folder_.emplace(path_);
        return *folder_;
    }

private:
    std::string path_;
    std::optional<win::MachineFolder> folder_;
};

// What was read ahead of one folder of the walk. A failure of a read is kept for the walk to
// report as its own.
struct WalkFolder {
    // What a look at a file tells of it: its length and time of last change, which a writer can put
    // back, and what none can (the inode's change time, its links, the file itself).
    struct Stamp {
        std::int64_t length = 0;    // of a plain file; 0 for anything else
        std::uint64_t written = 0;  // as a file time
        std::uint64_t changed = 0;  // the inode's change time, as a file time; 0 when not known
        std::uint64_t links = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    // The version texts of one file the walk checks, with the stamp the file had when read.
    struct Read {
        std::string name;
        Stamp stamp;
        std::int32_t info = -1;  // its texts in `infos`; -1 when all are empty
        std::exception_ptr error;
    };
    // A folder the walk may enter, weighed against the size limit.
    struct Weight {
        std::string name;
        bool tooBig = true;
        bool failed = false;  // the weighing raised an error
    };

    std::string path;              // ending in "\"
    std::uint64_t listedAt = 0;    // when its listing began, as a file time
    std::uint64_t written = 0;     // the folder's own time of last change then; 0 when unknown
    std::deque<Read> reads;        // in listing order; a folder of many files grows it without moves
    std::vector<vantrell::FILE_VERSION_INFO> infos;
    std::vector<Weight> weights;   // in listing order, once `weighed`
    bool weighed = false;

    // A folder's listing as the walk and the read-ahead take it, entry by entry ("." and ".."
    // included), closed when it goes.
    class Listing {
    public:
        explicit Listing(const std::string& path)
            : find_(win::FindFirstFileEx((path + "*").c_str(), win::FindExInfoBasic, &data_,
                                         win::FindExSearchNameMatch, nullptr, 0)),
              cursor_(find_) {}
        // Only the first `count` entries after "." and "..": a reader that stops there holds no more.
        // Its plain files and folders are as the folder's read typed them, not looked up (no length
        // or time): for a reader that stamps what it reads by the file it opens.
        Listing(const std::string& path, std::uint32_t count)
            : find_(win::FindFirstFileKinds((path + "*").c_str(), &data_, count)), cursor_(find_) {}
        ~Listing() {
            if (find_ != win::INVALID_HANDLE_VALUE) win::FindClose(find_);
        }
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;

        bool Opened() const { return find_ != win::INVALID_HANDLE_VALUE; }
        const win::WIN32_FIND_DATA& Entry() const { return data_; }
        bool Next() { return cursor_.Next(&data_) != 0; }

    private:
        win::WIN32_FIND_DATA data_;
        win::HANDLE find_;
        win::FindCursor cursor_;
    };

    // Whether the attributes are a folder's, linked or not; anything else is checked as a file.
    static bool IsFolder(std::uint32_t attributes);
    // Whether the walk enters such an entry when it walks subfolders (a linked folder never).
    static bool IsWalkedFolder(std::uint32_t attributes);
    static std::uint64_t WrittenOf(const win::WIN32_FIND_DATA& data);
    // The whole stamp of a file's own look-up.
    static Stamp StampOf(const struct stat& info);
    static std::int64_t LengthOf(const win::WIN32_FIND_DATA& data);
    // Whether a kinds listing handed the entry out as the folder's read typed it, without a look
    // (no length or time).
    static bool TypedOnly(const win::WIN32_FIND_DATA& data);
    // Now, as a file time.
    static std::uint64_t Now();
    // Whether what was read from `readAt` on can be told changed by its stamp: its last change,
    // at `written`, lies longer before than the coarsest time stamp of a file system (two seconds).
    static bool Settled(std::uint64_t written, std::uint64_t readAt);
};

// The walk's way through what was read ahead of the folder it lists, entry by entry in its own
// listing's order (which is the read-ahead's).
class WalkFolderMatch {
public:
    explicit WalkFolderMatch(const WalkFolder* ahead) : ahead_(ahead) {}
    // The folder's own time of last change as listed now ("."): the texts read ahead are taken
    // only from a folder that has not changed since it was read ahead, nor just before.
    void Folder(std::uint64_t written);
    // The texts read ahead of the file `name` looked at now with this stamp, when it has not
    // changed since, nor just before it was read; null when the walk must read them itself (a stamp
    // without the inode's change time holds no read).
    const WalkFolder::Read* ReadOf(std::string_view name, const WalkFolder::Stamp& now);
    // Whether a read ahead of the file `name` is there to be held to its stamp; call in listing
    // order, before its ReadOf.
    bool Holds(std::string_view name);
    const vantrell::FILE_VERSION_INFO& Info(const WalkFolder::Read& read) const;
    // Whether the folder `name` was weighed ahead and found small enough to enter (a folder that
    // was over the limit, or could not be weighed, is weighed again); call in listing order.
    bool Small(std::string_view name);

private:
    const WalkFolder* ahead_;
    bool folderHolds_ = false;
    std::size_t read_ = 0;
    std::size_t weight_ = 0;
};

// Plain files found long enough to read, one after another, after which the next is opened
// without a look first.
inline constexpr std::size_t kLongRun = 8;

// The room a folder's entry takes in its listing on disk, at most, in a folder the read-ahead
// lists: a folder of more (or of at least kCrowdedLeast) holds more entries than it would take.
inline constexpr std::uint64_t kCrowdedEntryBytes = 64;
inline constexpr std::uint64_t kCrowdedLeast = 64 * 1024;

class WalkAhead {
public:
    struct Root {
        std::string path;
        bool subFolders = false;
        bool weighFolders = false;  // subfolders over the size limit are not entered
    };
    // `checksVersion(file)`: whether the walk reads the file's version texts; called on the thread.
    // `entriesAhead`: what the folders ready hold at most, in folders, reads and weights, beyond one
    // folder; a folder of more entries is read up to as many and ends the read-ahead. A folder whose
    // listing is far larger than that many entries take (kCrowdedEntryBytes each) ends it unread:
    // its first entries in the walk's order can be had only from a listing of all of it, which the
    // walk makes again.
    // Throws std::system_error when no thread can be had.
    WalkAhead(std::vector<Root> roots, std::function<bool(const std::string&)> checksVersion,
              std::size_t entriesAhead = 32768);
    ~WalkAhead();  // the thread stops and is waited for
    WalkAhead(const WalkAhead&) = delete;
    WalkAhead& operator=(const WalkAhead&) = delete;

    // The next folder read ahead, when it is ready and is `path`, or, when none is ready, `path` as
    // far as the thread has read it (its first files, not weighed); null otherwise, and from then on.
    std::unique_ptr<WalkFolder> Take(const std::string& path);

    // The folders read ahead and not taken yet.
    std::size_t Ready();

    // True once, at the first call after the thread has ended with every folder it read taken:
    // from then on nothing the read-ahead made is held but what the walk holds.
    bool Spent();

    // Whether a folder of this many bytes is left out of a weighed walk.
    static bool TooBig(std::int64_t bytes);

private:
    void Run();
    bool Visit(std::string path, bool subFolders, bool weighFolders);  // false once told to stop
    bool Hand();  // the folder read, to the ready ones; false once told to stop
    // Whether the folder's listing takes more room than `entriesAhead_` entries could.
    bool Crowded(WalkReadFolder& folder) const;
    // The reads and weights a folder holds: what the bound counts.
    static std::size_t Held(const WalkFolder& folder);

    const std::vector<Root> roots_;
    const std::function<bool(const std::string&)> checksVersion_;
    const std::size_t entriesAhead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<WalkFolder>> ready_;  // under mutex_, as the next two
    std::size_t readyEntries_ = 0;
    std::unique_ptr<WalkFolder> visiting_;  // the folder being read, its reads as they are made
    bool stopped_ = false;                // the walk takes nothing more
    bool ended_ = false;                  // the thread reads nothing more
    bool spent_ = false;                  // Spent() has said so
    std::atomic<bool> stopping_{false};   // the same, read by the thread between two reads
    std::thread thread_;                  // last: started once the rest is in place
};
