#pragma once
// Names of host folders by their Windows spelling. Finding a name without regard to case means
// reading the whole folder; a scan asks for thousands of names in the same large folders (the
// system folder), so each folder's names are kept while the folder stays as it was listed. A
// folder changed lately is not kept: its time stamp might not move again for a change that
// follows within the file system's time resolution.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "os/road/internal/FileStamp.h"

namespace win {

class FolderNameCache {
public:
    enum class Answer { Found, Missing, Unknown };

    static FolderNameCache& Instance();

    // Found: `onDisk` is the entry named `name` exactly when there is one, otherwise the first
    // entry whose name equals `name` without regard to case. Missing: no entry does. Unknown: the folder was not kept (missing, changed lately,
    // too large); ask the file system. The folder is the one held open as `heldFolder` (reached
    // without a link), kept under its host path `hostFolder`: only it is ever listed.
    Answer Find(int heldFolder, const std::filesystem::path& hostFolder, std::string_view name, std::string& onDisk);

private:
    struct Folder {
        FileStamp stamp;
        std::unordered_map<std::string, std::string> names;  // upper case -> the first as on disk
        std::unordered_set<std::string> others;  // later names that differ from an earlier only in case
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Folder> folders_;
    std::size_t kept_ = 0;  // names in all folders
};

}  // namespace win
