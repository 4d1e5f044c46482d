#pragma once
// The one road to the machine's files for code that needs a host descriptor (a library reading a
// file, a log appended to, a file put in place). Every name is looked up from drive C:, held open
// without a link, one folder at a time, and opened in the folder held open: no link, on the way or
// at the end, whenever it is swapped in, leads anywhere else. Failures set the last error: a link
// anywhere on the path is refused with ERROR_ACCESS_DENIED, a missing folder on the way gives
// ERROR_PATH_NOT_FOUND, a missing file ERROR_FILE_NOT_FOUND, a path off drive C: or a name Windows
// could not hold ERROR_PATH_NOT_FOUND or ERROR_INVALID_NAME.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "os/files/FileDescriptor.h"

namespace win {

// Opens the machine's regular file `windowsPath` (found without regard to case) with the host
// `flags` (O_RDONLY, O_WRONLY | O_APPEND, O_CREAT...); O_NOFOLLOW and O_CLOEXEC are always added.
// A file made here is its owner's alone. -1 with the last error set otherwise (a folder or other
// non-file at the end: ERROR_ACCESS_DENIED).
int OpenMachineFile(std::string_view windowsPath, int flags);

// Opens the machine's folder `windowsPath` for listing (O_RDONLY | O_DIRECTORY), reached and opened
// without a link. -1 with the last error set.
int OpenMachineFolderForListing(std::string_view windowsPath);

// The lstat of the machine's file or folder `windowsPath`, reached without a link on the way; a
// link at the end is refused as on the way. False with the last error set.
bool StatMachineFile(std::string_view windowsPath, struct stat& info);

// A machine folder reached once as above and held open, for reading the files a listing of it
// named: each is opened in the folder held, without a link, instead of a walk from drive C: for
// every file of a large folder.
class MachineFolder {
public:
    // Not reached (a link on the way, a folder gone...): every open takes the walk of
    // OpenMachineFile, which gives its own error.
    explicit MachineFolder(std::string_view windowsFolder);
    MachineFolder(const MachineFolder&) = delete;
    MachineFolder& operator=(const MachineFolder&) = delete;

    bool Reached() const { return folder_.Get() >= 0; }
    // As OpenMachineFile(folder + "\" + name, flags) gives, for reading (no O_CREAT): the name as
    // listed is opened in the folder held; a name the path mapping would read otherwise (a short
    // name, dots or blanks at its end...) and a name no longer there take the walk. `info`, when
    // given, receives the opened file's fstat.
    int OpenFile(std::string_view name, int flags, struct stat* info = nullptr) const;

private:
    FileDescriptor folder_{-1};
    std::string path_;  // ending in "\"
    std::size_t parts_ = 0;
};

// Makes the machine's folder `windowsPath` and every missing folder on the way, each in the folder
// above it held open, private to the owner. False with the last error set (a link on the way or a
// file in a folder's place: ERROR_ACCESS_DENIED or ERROR_PATH_NOT_FOUND).
bool CreateMachineFolders(std::string_view windowsPath);

// A new content for the machine's file `windowsPath`: written to a file without a name (or, where
// the file system cannot make one, a temporary file ".NAME.tmp-PID-N") in the file's folder held
// open, and put in place in that same folder by Commit. Dropped without Commit it leaves nothing.
class MachineFileReplacement {
public:
    // Fd() < 0 when the file's folder cannot be reached or take a file; the last error says why.
    explicit MachineFileReplacement(std::string_view windowsPath);
    ~MachineFileReplacement();
    MachineFileReplacement(const MachineFileReplacement&) = delete;
    MachineFileReplacement& operator=(const MachineFileReplacement&) = delete;

    int Fd() const { return file_.Get(); }
    // The file's place, as it was found when the folder was reached (nothing there: exists false).
    bool Exists() const { return exists_; }
    const struct stat& Existing() const { return existing_; }
    // Removes the temporaries beside the file that a process no longer running left there.
    void RemoveStaleTemporaries() const;
    // Puts the new content in place of the file (replacing it); the descriptor stays open. False
    // with the last error set, and no name of the new content left.
    bool Commit();

private:
    FileDescriptor folder_;
    FileDescriptor file_;
    std::string name_;
    std::string temp_;  // the named temporary, when the file system gave no unnamed file
    bool exists_ = false;
    struct stat existing_ {};
};

}  // namespace win
