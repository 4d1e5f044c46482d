/*
 * Reads the Linux /proc tree for process listings: the numeric entries of /proc and
 * /proc/<pid>/task, the stat line of a process or thread, the owner from status, the image from
 * the exe link, and the file mappings from maps. Host paths become Windows paths through
 * WindowsPath first; failing that, they are placed below the machine's drive C:, resolved with
 * weakly_canonical. Each reader gives nullopt when the process is gone or its file cannot be
 * parsed.
 */
#include "os/processes/internal/ProcFs.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "os/machine/Machine.h"
#include "os/machine/Paths.h"

namespace win::procfs {

namespace fs = std::filesystem;

namespace {

// Only a whole unsigned decimal that fits a DWORD passes: "123" gives 123, while "12a", "-1", ""
// and out-of-range text give nullopt, so entries such as "self" in /proc are skipped.
std::optional<DWORD> ParseId(const std::string& text) {
    DWORD value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Names that are not ids, and id 0, are dropped. The result is sorted because directory order is
// unspecified.
std::vector<DWORD> ListIds(const fs::path& folder) {
    std::vector<DWORD> ids;
    std::error_code ec;
    // The error_code forms keep an entry vanishing mid-listing from throwing; the first error ends
    // the loop, keeping the ids gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto id = ParseId(it->path().filename().string()); id && *id != 0) ids.push_back(*id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A deleted image reads "/path (deleted)".
fs::path WithoutDeletedMark(std::string text) {
    constexpr std::string_view mark = " (deleted)";
    // The text must be longer than the mark, so a name that is exactly " (deleted)" stays as it
    // is; "/a/b (deleted)" becomes "/a/b".
    if (text.size() > mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0)
        text.resize(text.size() - mark.size());
    return fs::path(text);
}

// The Windows path of a host path below the machine's resolved drive C:.
std::optional<std::string> BelowDriveC(const fs::path& hostPath, const fs::path& canonicalDriveC) {
    // The comparison is lexical, so hostPath must be resolved the same way as canonicalDriveC.
    // Example: /m/c/Windows/x.exe against /m/c gives C:\Windows\x.exe, and /m/c itself gives the
    // relative path "." and so "C:\".
    const fs::path relative = hostPath.lexically_normal().lexically_relative(canonicalDriveC);
    // An empty result means no relative path exists, as when one path is relative and the other
    // absolute; a leading ".." means hostPath lies outside drive C:.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::string out = "C:";
    for (const auto& part : relative) {
        if (part.empty() || part == ".") continue;
        out += '\\';
        out += part.string();
    }
    // Drive C: itself reads "C:\".
    if (out == "C:") out += '\\';
    return out;
}

}  // namespace

// The command name is taken between the first '(' and the last ')', because the name may itself
// hold spaces and parentheses. A read that returns nothing, or fewer than 20 fields after the
// name, gives nullopt. OpenThread also calls this with thread ids.
std::optional<Stat> ReadStat(DWORD id) {
    // One read of a small file: this runs for every process of a listing.
    char buffer[1024];
    const std::string file = "/proc/" + std::to_string(id) + "/stat";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    const std::string_view line(buffer, static_cast<std::size_t>(got));
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    // close < open catches a ')' that comes before any '('.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Stat stat;
    stat.pid = id;
    stat.comm = std::string(line.substr(open + 1, close - open - 1));
    // Fields from the state on: state is 3, ppid 4, num_threads 20, starttime 22.
    std::string_view fields[20];
    std::size_t count = 0;
    // Index i holds stat field i + 3, so fields[17] is num_threads and fields[19] is starttime. At
    // the end of the buffer find_first_of gives npos, which min clamps to the size.
    for (std::size_t at = close + 1; count < 20;) {
        at = line.find_first_not_of(" \n", at);
        if (at == std::string_view::npos) break;
        const auto end = std::min(line.find_first_of(" \n", at), line.size());
        fields[count++] = line.substr(at, end - at);
        at = end;
    }
    if (count < 20) return std::nullopt;
    // Each collected field has at least one character, since it starts at a non-separator.
    stat.state = fields[0][0];
    const auto number = [](std::string_view text, auto& value) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size();
    };
    unsigned long parent = 0, threads = 0;
    // Each number must fill its whole field. startTime is parsed straight into the Stat; parent
    // and thread count go through unsigned long and are then narrowed to DWORD.
    if (!number(fields[1], parent) || !number(fields[17], threads) || !number(fields[19], stat.startTime))
        return std::nullopt;
    stat.parentPid = static_cast<DWORD>(parent);
    stat.threadCount = static_cast<DWORD>(threads);
    return stat;
}

std::vector<DWORD> ListProcesses() { return ListIds("/proc"); }

std::vector<DWORD> ListThreads(DWORD pid) { return ListIds("/proc/" + std::to_string(pid) + "/task"); }

// The Tgid line of status names the process that a thread belongs to. A missing file or a missing
// Tgid line gives nullopt.
std::optional<DWORD> OwnerProcess(DWORD tid) {
    std::ifstream in("/proc/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Tgid:", 0) == 0) {
            std::string value = line.substr(5);
            value.erase(0, value.find_first_not_of(" \t"));
            return ParseId(value);
        }
    }
    return std::nullopt;
}

// Reading the exe link fails for a process that is gone or may not be inspected; OpenProcess
// treats that failure as a refusal of PROCESS_VM_READ.
std::optional<fs::path> ImageHostPath(DWORD pid) {
    std::error_code ec;
    const fs::path target = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || target.empty()) return std::nullopt;
    return WithoutDeletedMark(target.string());
}

// stat follows the exe link, so the pair is the device and inode of the image file itself; Check
// compares it later to see whether the same id now runs another image.
std::optional<std::pair<dev_t, ino_t>> ImageFileId(DWORD pid) {
    struct stat st {};
    if (::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

// Collapses the maps lines into one Mapping per file path, in order of first appearance, with the
// lowest start and the highest end seen for that path. Anonymous lines (inode 0) and names not
// starting with '/', such as [heap], are skipped.
std::optional<std::vector<Mapping>> ReadFileMappings(DWORD pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    if (!in) return std::nullopt;
    std::vector<Mapping> mappings;
    // Keys on the path as listed, deleted mark included, while the stored Mapping holds the path
    // without the mark.
    std::map<std::string, std::size_t> index;
    bool any = false;
    for (std::string line; std::getline(in, line);) {
        any = true;
        // start-end perms offset dev inode path
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode;
        if (!(fields >> range >> perms >> offset >> device >> inode) || inode == "0") continue;
        std::string path;
        std::getline(fields, path);
        path.erase(0, path.find_first_not_of(' '));
        if (path.empty() || path[0] != '/') continue;
        const auto dash = range.find('-');
        if (dash == std::string::npos) continue;
        std::uintptr_t start = 0, end = 0;
        // Addresses are hexadecimal; a malformed half leaves its value at 0.
        std::from_chars(range.data(), range.data() + dash, start, 16);
        std::from_chars(range.data() + dash + 1, range.data() + range.size(), end, 16);
        const auto found = index.find(path);
        if (found == index.end()) {
            index.emplace(path, mappings.size());
            mappings.push_back({WithoutDeletedMark(path), start, end});
        } else {
            Mapping& m = mappings[found->second];
            m.start = std::min(m.start, start);
            m.end = std::max(m.end, end);
        }
    }
    // A file that opens but fails before yielding any line gives nullopt; a readable empty file
    // gives an empty list.
    if (!any && in.bad()) return std::nullopt;
    return mappings;
}

std::optional<fs::path> CanonicalDriveC() {
    std::error_code ec;
    // Resolves the existing part of the configured drive C: through symbolic links, so it matches
    // the resolved paths read from /proc.
    fs::path root = fs::weakly_canonical(CurrentMachine().DriveC(), ec);
    if (ec) return std::nullopt;
    return root;
}

// WindowsPath is tried first; only when it gives nothing is drive C: resolved, on each call, to
// place the path below it.
std::optional<std::string> MachinePath(const fs::path& hostPath) {
    if (auto path = WindowsPath(hostPath)) return path;
    const auto root = CanonicalDriveC();
    return root ? BelowDriveC(hostPath, *root) : std::nullopt;
}

// The same, with the resolved drive C: passed in, which lets a caller that converts many paths
// resolve it once.
std::optional<std::string> MachinePath(const fs::path& hostPath, const fs::path& canonicalDriveC) {
    if (auto path = WindowsPath(hostPath)) return path;
    return BelowDriveC(hostPath, canonicalDriveC);
}

}  // namespace win::procfs
