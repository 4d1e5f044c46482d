#pragma once
// The lines of settings files as last read. A scan reads one text of the language file for every
// finding; reading and splitting the whole file each time cost far more than the finding. A file
// is read again as soon as its size or time stamp differs, and a file changed lately is not kept
// (a change within the file system's time resolution could leave both as they were).
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/road/internal/FileStamp.h"

namespace win {

class ProfileCache {
public:
    using Lines = std::vector<std::string>;

    static ProfileCache& Instance();
    static Lines SplitLines(const std::string& content);
    // A settings file is a few pages of text; one larger than this is read as no file at all, so a
    // huge or endless one cannot fill the memory.
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    // The whole text of the plain file open as `fd`, at most kMaxFileSize; nullopt when it cannot be
    // read or is larger.
    static std::optional<std::string> ReadText(int fd);

    // The file's lines (CR, LF and CR LF end a line); null when it is no readable plain file.
    std::shared_ptr<const Lines> Read(const std::filesystem::path& host);
    // The host file a caller's name was found to be spelt exactly as (`key` names the machine and
    // the name), remembered by Remember: while a file is there, the name maps to it.
    std::optional<std::filesystem::path> Remembered(const std::string& key);
    void Remember(const std::string& key, const std::filesystem::path& host);

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const Lines> lines;
    };

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> files_;
    std::unordered_map<std::string, std::filesystem::path> names_;
};

}  // namespace win
