#pragma once
// The one road to the machine's files for code that needs a host descriptor (a library reading a
// file, a log appended to, a file put in place). Every name is looked up from drive C:, held open
// without a link, one folder at a time, and opened in the folder held open: no link, on the way or
// at the end, whenever it is swapped in, leads anywhere else. Failures set the last error: a link
// anywhere on the path is refused with ERROR_ACCESS_DENIED, a missing folder on the way gives
// ERROR_PATH_NOT_FOUND, a missing file ERROR_FILE_NOT_FOUND, a path off drive C: or a name Windows
// could not hold ERROR_PATH_NOT_FOUND or ERROR_INVALID_NAME.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/road/FileDescriptor.h"
#include "os/road/Road.h"

namespace win {

// Opens the machine's regular file `windowsPath` (found without regard to case) with the host
// `flags` (O_RDONLY, O_WRONLY | O_APPEND, O_CREAT...); O_NOFOLLOW and O_CLOEXEC are always added.
// A file made here is its owner's alone. -1 with the last error set otherwise (a folder or other
// non-file at the end: ERROR_ACCESS_DENIED).
int OpenMachineFile(std::string_view windowsPath, int flags);

class MachineFolder;

// OpenPlainFile (os/road/Road.h) in a machine folder held open.
int OpenPlainFile(const MachineFolder& folder, const std::string& name, int flags, const struct stat* checked = nullptr,
                  struct stat* info = nullptr);

// The rest of the file open as `fd`, at most `limit` bytes: nullopt when it cannot be read or holds
// more.
std::optional<std::string> ReadAllOf(int fd, std::size_t limit);

// The whole of the machine's plain file `windowsPath`, opened as OpenMachineFile opens it (never
// through a link, never waited on), at most `limit` bytes. nullopt otherwise, with the last error
// set when it could not be opened.
std::optional<std::string> ReadMachineFile(std::string_view windowsPath, std::size_t limit);

// Opens the machine's folder `windowsPath` for listing (O_RDONLY | O_DIRECTORY), reached and opened
// without a link. -1 with the last error set.
int OpenMachineFolderForListing(std::string_view windowsPath);

// The lstat of the machine's file or folder `windowsPath`, reached without a link on the way; a
// link at the end is refused as on the way. False with the last error set.
bool StatMachineFile(std::string_view windowsPath, struct stat& info);

// Makes the machine's folder `windowsPath` and every missing folder on the way, each in the folder
// above it held open, private to the owner. False with the last error set (a link on the way or a
// file in a folder's place: ERROR_ACCESS_DENIED or ERROR_PATH_NOT_FOUND).
bool CreateMachineFolders(std::string_view windowsPath);

// A machine folder reached on the road and held open (O_RDONLY | O_DIRECTORY): what is looked at,
// opened, removed or locked in it by name is in that very folder, whatever link is swapped in on its
// path meanwhile.
class MachineFolder {
public:
    struct Entry {
        std::string name;
        struct stat info;  // of the entry itself: a link is a link here
    };

    // IsOpen() false when the folder cannot be reached; the last error says why (a link on the way
    // or in its place: ERROR_ACCESS_DENIED, a missing folder: ERROR_PATH_NOT_FOUND).
    explicit MachineFolder(std::string_view windowsPath);
    MachineFolder() : folder_(-1), takesNames_(false) {}  // none
    MachineFolder(MachineFolder&&) noexcept = default;
    MachineFolder& operator=(MachineFolder&&) noexcept = default;

    bool IsOpen() const { return folder_.Get() >= 0; }
    int Fd() const { return folder_.Get(); }
    // The Windows path it was reached by.
    const std::string& Path() const { return path_; }

    // The folder `name` directly in this one, held open the same way; not open when no folder (or a
    // link) is there.
    MachineFolder Folder(const std::string& name) const;
    // The folder of exactly that name directly in this one, made private to the owner when nothing
    // stands there; one of another spelling beside it is never taken for it. Not open when it cannot
    // be made, or a file or a link stands in its place.
    MachineFolder MakeFolder(const std::string& name) const;
    // This same folder on a descriptor of its own (its own lock), whatever is at its path now.
    MachineFolder Reopen() const;
    // What it holds, "." and ".." left out; empty when it cannot be read.
    std::vector<Entry> List() const;
    // The entry `name` in it, not followed. False with the last error set.
    bool Stat(const std::string& name, struct stat& info) const;
    // Opens the regular file `name` in it with the host `flags`, as OpenMachineFile does (a link or
    // a folder there: ERROR_ACCESS_DENIED). -1 with the last error set.
    int OpenFile(const std::string& name, int flags) const;
    // As OpenMachineFile(Path() + "\\" + name, flags) gives, for reading the files a listing of it
    // named without a walk from drive C: for every one: the name as listed is opened in this folder
    // (a plain file only, never through a link); a name the path mapping would read otherwise (a
    // short name, dots or blanks at its end...), a name no longer there, a create and a folder not
    // reached take the walk. `info`, when given, receives the opened file's fstat. `listedPlain`:
    // the listing's own look-up found a plain file under the name (WIN32_FIND_DATA::bPlainFile), so
    // it is opened without being looked at again; anything else in its place since is still refused
    // once opened (without blocking), and a name gone since still takes the walk.
    int OpenListedFile(std::string_view name, int flags, struct stat* info = nullptr, bool listedPlain = false) const;
    // Removes the entry `name` in it that is not a folder (a link itself, never what it names).
    bool RemoveFile(const std::string& name) const;
    // An advisory lock on the folder itself (shared or exclusive), taken without waiting; it holds
    // until this object closes the folder.
    bool Lock(bool shared) const;
    // Flushes the folder's names (a file just put in place in it) to disk.
    bool Sync() const;

private:
    MachineFolder(FileDescriptor folder, std::string path)
        : folder_(std::move(folder)), path_(std::move(path)), takesNames_(TakesNames(path_)) {}
    // Whether the path mapping reads `path` followed by one plain name as that folder and that name
    // as written: a listed name is then opened as it is, without reading the whole path again.
    static bool TakesNames(const std::string& path);

    FileDescriptor folder_;
    std::string path_;
    bool takesNames_;
};

// A new content for the machine's file `windowsPath`: written to a file without a name (or, where
// the file system cannot make one, a temporary file ".NAME.tmp-PID-N") in the file's folder held
// open, and put in place in that same folder by Commit. Dropped without Commit it leaves nothing.
class MachineFileReplacement {
public:
    // Fd() < 0 when the file's folder cannot be reached or take a file; the last error says why.
    // The descriptor is open for reading and writing.
    explicit MachineFileReplacement(std::string_view windowsPath);
    // The file `name` directly in `folder` held open. With `namedTempTag` the new content is a named
    // temporary ".NAME" + tag + ".tmp-PID-N" from the start, not a file without a name: for a caller
    // that finds and sweeps what its own killed runs left.
    MachineFileReplacement(const MachineFolder& folder, const std::string& name, const std::string& namedTempTag = {});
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
    // Puts the new content under the name only while nothing stands there: never replacing a file
    // that came meanwhile, nor one the host would take the name for. False (ERROR_FILE_EXISTS then)
    // with the last error set.
    bool CommitNew();

private:
    // Makes the new file in folder_ once the place is known.
    void Start();

    FileDescriptor folder_;
    FileDescriptor file_;
    std::string name_;
    std::string tempTag_;
    std::string temp_;  // the named temporary, when the file system gave no unnamed file
    bool exists_ = false;
    struct stat existing_ {};
};

}  // namespace win
