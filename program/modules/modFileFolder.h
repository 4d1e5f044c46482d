#pragma once
// The program's own file and folder routines, beside its copies of the engine's folder table
// (common/modFileFolder.h: modFileFolder::Program) and the file lists it shares with the engine
// (common/modFileFolderLists.h). All run on the user-interface thread and do not yield.
#include <cstddef>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "common/modFileFolder.h"
#include "common/modFileFolderLists.h"

namespace modFileFolder::Program {

// The system's hosts file: "hosts.sam" in the Windows folder on Windows 9x, else
// "drivers\etc\hosts" in the system folder.
std::string HostsFilePath();

// The largest hosts file read: block lists of millions of names run to tens of megabytes. A larger
// one, or anything read without end, is refused with "Path/File access error".
inline constexpr std::size_t kMaxHostsFileSize = std::size_t{64} << 20;

// Takes lines out of the hosts file, the one routine every removal of hosts entries goes through.
// `drop` is asked for each line, without its line end, from the last line to the first; the lines
// it picks go and every other line stays byte for byte with its own line end. Nothing is written
// when no line goes; otherwise the file is replaced at once through a temporary file in its
// folder, keeping its attributes. Raises when the file cannot be read or replaced, leaving it as
// it was (a missing file raises "File not found"). Gives how many lines went. `write` replaces
// the file when given (an alert's answer writes on another thread while its window lives on).
using HostsWriter = std::function<bool(const std::string& fileName, std::string content, std::error_code& error)>;
int RemoveHostsLines(const std::function<bool(const std::string& sLine)>& drop, const HostsWriter& write = {});

// Drops from the hosts file every entry that names one of the product's own sites (the words of
// vantrell::HostsWordList(), each matching a host name that equals it or lies below it, such as
// "www." and the word). Every other line stays as it is, comments and empty lines included. Writes
// nothing when no line goes; otherwise the file is replaced at once through a temporary file in
// its folder, keeping its attributes. A failure is reported under "FixHostsFile" and leaves the
// file as it was.
void FixHostsFile();

// Whether the hosts-file line (with or without its line end) is an entry that names a listed
// host. Comments (from "#" on) are not looked at.
bool NamesListedHost(const std::string& sLine, const std::vector<std::string>& Words);

// "*" and the full path of every entry of `sFolder` that `sPattern` matches, then, unless
// `bNoRecurse`, every entry below each matching sub-folder (there with "*.*"). The caller's
// `sFolder` gets a trailing "\"; an empty `sFolder` lists nothing.
std::string GetAllFilesFolders(std::string& sFolder, bool bNoRecurse, const std::string& sPattern);

// The install folders of fourteen well-known applications (empty where not installed), each cut to
// the folder directly below "Program Files".
std::vector<std::string> GetAppFoldersList();

// The path up to the folder directly below the first "Program Files" part ("C:\Program
// Files\Vendor\App\app.exe" gives "C:\Program Files\Vendor"); the path up to "Program Files" when
// that is its last part; "" when no part is "Program Files".
std::string CutToProgramFolder(const std::string& sPath);

// Whether the file or folder `sPath` is there under exactly its last name, in its folder: another
// whose name differs from it only in case is not it.
bool IsThereExactly(const std::string& sPath);

}  // namespace modFileFolder::Program
