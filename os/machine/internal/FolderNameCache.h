#pragma once
// Names of host folders by their Windows spelling. Finding a name without regard to case means
// reading the whole folder; a scan asks for thousands of names in the same large folders (the
// system folder), so each folder's names are kept while the folder stays as it was listed. A
// folder changed lately is not kept: its time stamp might not move again for a change that
// follows within the file system's time resolution.
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace win {

class FolderNameCache {
public:
    enum class Answer { Found, Missing, Unknown };

    static FolderNameCache& Instance();

    // Found: `onDisk` is the first entry of the folder whose name equals `name` without regard to
    // case. Missing: no entry does. Unknown: the folder was not kept (missing, changed lately,
    // too large); ask the file system.
    Answer Find(const std::filesystem::path& hostFolder, std::string_view name, std::string& onDisk);

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        bool operator==(const Stamp& other) const;
    };
    struct Folder {
        Stamp stamp;
        std::unordered_map<std::string, std::string> names;  // upper case -> as on disk
    };
    static bool StampOf(const std::filesystem::path& hostFolder, Stamp& stamp);

    std::mutex mutex_;
    std::unordered_map<std::string, Folder> folders_;
    std::size_t kept_ = 0;  // names in all folders
};

}  // namespace win
