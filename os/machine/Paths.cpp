#include "os/machine/Paths.h"

#include "os/machine/internal/HostPaths.h"
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "os/files/FileDescriptor.h"
#include "os/files/internal/FileCommon.h"
#include "os/machine/Machine.h"
#include "os/machine/internal/FolderNameCache.h"
#include "os/files/ShortNames.h"
#include "os/types/Text.h"

namespace win {

namespace fs = std::filesystem;

std::optional<std::string> NormalizeWindowsPath(std::string_view windowsPath) {
    // The host would read a NUL as the end of the path: such a text names no file.
    if (windowsPath.find('\0') != std::string_view::npos) return std::nullopt;
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return std::nullopt;
    const char drive = ToUpperAscii(windowsPath[0]);
    if (drive < 'A' || drive > 'Z') return std::nullopt;
    std::vector<std::string_view> parts;
    size_t pos = 2;
    while (pos <= windowsPath.size()) {
        size_t end = windowsPath.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = windowsPath.size();
        const std::string_view part = windowsPath.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out(1, drive);
    out += ':';
    if (parts.empty()) return out + '\\';
    for (const auto& part : parts) {
        out += '\\';
        out += part;
    }
    return out;
}

namespace {

// The host path of a normalized path on drive C:, each component as written.
fs::path AsWritten(std::string_view normal) {
    fs::path host = CurrentMachine().DriveC();
    for (const auto& part : Split(normal.substr(3), '\\'))
        if (!part.empty()) host /= part;
    return host;
}

}  // namespace

std::optional<fs::path> WrittenHostPath(std::string_view windowsPath) {
    const auto normal = NormalizeWindowsPath(windowsPath);
    if (!normal || (*normal)[0] != 'C') return std::nullopt;
    return AsWritten(*normal);
}

std::optional<fs::path> HostPath(std::string_view windowsPath, bool* missing) {
    if (missing != nullptr) *missing = false;
    const auto normal = NormalizeWindowsPath(windowsPath);
    if (!normal || (*normal)[0] != 'C') return std::nullopt;
    // A path that exists exactly as written needs no search by case: one lookup of the whole path
    // stands for the lookups of each of its components.
    const fs::path exact = AsWritten(*normal);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    const Machine& machine = CurrentMachine();
    fs::path host = machine.DriveC();
    // Each folder on the way is held open, reached without a link, and looked in as held.
    const auto drive = DriveCDescriptor(machine);
    FileDescriptor below(-1);  // the folder held below drive C:, once the walk is there
    int folder = drive->Get();
    bool walking = true;  // false once a component is missing: the rest cannot exist either
    bool asWrittenFirst = true;
    const auto parts = Split(std::string_view(*normal).substr(3), '\\');
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        if (!walking) {
            host /= part;
            continue;
        }
        if (i + 1 == parts.size()) {
            const auto found = FindEntryNoCase(folder, host, part);
            if (!found && missing != nullptr) *missing = true;
            host /= found ? *found : part;
            continue;
        }
        // A folder on the way: the name as written first, whose one open also holds it, until a
        // name is not there as written (the rest of such a path is seldom either).
        int next = -1;
        if (asWrittenFirst) {
            next = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            asWrittenFirst = next >= 0 || errno == ENOTDIR || errno == ELOOP;
        }
        if (asWrittenFirst) {
            host /= part;
        } else if (const auto found = FindEntryNoCase(folder, host, part)) {
            host /= *found;
            next = ::openat(folder, found->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } else {
            host /= part;
        }
        below = FileDescriptor(next);
        folder = next;
        // Missing, or a file or a link on the way: nothing is looked in below it.
        if (folder < 0) {
            walking = false;
            if (missing != nullptr) *missing = true;
        }
    }
    return host;
}

std::optional<fs::path> PathForLibrary(std::string_view windowsPath) { return HostPath(windowsPath); }

std::optional<std::string> WindowsPath(const fs::path& hostPath) { return WindowsPath(CurrentMachine(), hostPath); }

std::optional<std::string> WindowsPath(const Machine& machine, const fs::path& hostPath) {
    const fs::path root = machine.DriveC().lexically_normal();
    const fs::path path = hostPath.lexically_normal();
    auto rootIt = root.begin();
    auto pathIt = path.begin();
    for (; rootIt != root.end(); ++rootIt, ++pathIt) {
        if (rootIt->empty()) break;  // trailing separator of the root
        if (pathIt == path.end() || *rootIt != *pathIt) return std::nullopt;
    }
    std::string out = "C:";
    for (; pathIt != path.end(); ++pathIt) {
        if (pathIt->empty()) continue;
        out += '\\';
        out += pathIt->string();
    }
    if (out == "C:") out += '\\';
    return out;
}

bool IsForbiddenName(std::string_view name) {
    // A table read once a character: every name of every listing is checked.
    static constexpr std::array<bool, 256> kForbidden = [] {
        std::array<bool, 256> forbidden{};
        for (int c = 1; c <= 31; ++c) forbidden[static_cast<std::size_t>(c)] = true;
        for (const unsigned char c : std::string_view("\\/:*?\"<>|")) forbidden[c] = true;
        return forbidden;
    }();
    bool found = false;
    for (const char c : name) found |= kForbidden[static_cast<unsigned char>(c)];
    return found;
}

std::optional<std::string> FindEntryNoCase(const fs::path& hostFolder, std::string_view name) {
    const FileDescriptor held(OpenMachineFolder(CurrentMachine(), hostFolder));
    if (held.Get() < 0) return std::nullopt;
    return FindEntryNoCase(held.Get(), hostFolder, name);
}

std::optional<std::string> FindEntryNoCase(int heldFolder, const fs::path& hostFolder, std::string_view name) {
    if (heldFolder < 0) return std::nullopt;
    std::string onDisk;
    switch (FolderNameCache::Instance().Find(heldFolder, hostFolder, name, onDisk)) {
        case FolderNameCache::Answer::Found: return onDisk;
        case FolderNameCache::Answer::Missing:
            if (name.find('~') != std::string_view::npos) return FindByShortName(heldFolder, name);
            return std::nullopt;
        case FolderNameCache::Answer::Unknown: break;
    }
    const std::string asWritten(name);
    struct stat st {};
    if (!asWritten.empty() && ::fstatat(heldFolder, asWritten.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return asWritten;
    FolderEntries dir(OpenHeldFolderToList(heldFolder));
    if (!dir.Open()) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = dir.Next()) {
        const std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        if (EqualsNoCase(entryName, name)) {
            found.emplace(entryName);
            break;
        }
    }
    if (!found && name.find('~') != std::string_view::npos) return FindByShortName(heldFolder, name);
    return found;
}

}  // namespace win
