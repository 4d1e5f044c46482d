#pragma once
// Our own: watches of machine folders held open and of files in them, for a reader that holds
// what it read of them earlier to what changed since (the content walk's read-ahead). One thread
// adds watches while another takes in the changes: the two share nothing but the host's watch
// list. Closing it ends every watch in it at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "os/files/MachineFiles.h"

namespace win {

class FolderWatches {
public:
    // A folder watched, told from another one put at its path since.
    struct Folder {
        int watch = -1;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    FolderWatches();  // Opened() false when the host gives no watch list
    ~FolderWatches();
    FolderWatches(const FolderWatches&) = delete;
    FolderWatches& operator=(const FolderWatches&) = delete;

    bool Opened() const { return changes_ >= 0; }

    // Watches the entries of the folder open as `folder` (made, removed, moved, written, their
    // attributes or times changed), and the folder itself moved or removed. A folder watched
    // already is not watched again. `watch` -1 when it cannot be watched.
    Folder WatchFolder(const MachineFolder& folder);
    // Watches the file `name` of `folder` itself, not its name: written, its times, attributes or
    // links changed, by whatever name, in this folder or another. A link at `name` is watched as
    // the link. The watch's number, or -1 (also once the lists of the process hold a quarter of
    // the watches the host grants the user, whose other programs need theirs).
    int WatchFile(const MachineFolder& folder, std::string_view name);
    // Whether `folder` is the folder watched as `watched`.
    static bool IsWatched(const Folder& watched, const MachineFolder& folder);
    // Ends the watch of a folder (its files' watches go with the list).
    void EndFolder(const Folder& watched);

    // Takes in the changes reported since the last call; the reader's alone, as the three below.
    void ReadChanges();
    // Some changes were lost (too many at once): nothing watched can be told unchanged.
    bool Lost() const { return lost_; }
    // Whether the folder or file watched as `watch` itself changed, moved or went.
    bool Changed(int watch) const { return !changedWatches_.empty() && changedWatches_.contains(watch); }
    // Whether the entry `name` of the folder watched as `folderWatch` was made, removed, moved or
    // changed.
    bool Changed(int folderWatch, std::string_view name) const;

private:
    int changes_;
    std::size_t files_ = 0;  // watched in this list
    std::unordered_set<int> changedWatches_;
    std::unordered_set<std::string> changedNames_;  // the folder's watch number, a blank and the name
    bool lost_ = false;
};

}  // namespace win
